#include "engine/routine/Routine.h"

#include "engine/routine/RoutineScheduler.h"

namespace engine {

std::coroutine_handle<> Routine::FinalAwaiter::await_suspend(Handle finished) noexcept {
  promise_type& promise = finished.promise();
  if (promise.continuation) {
    // Back to the routine that awaited this one; it becomes the one to resume.
    if (promise.state) promise.state->leaf = promise.continuation;
    return promise.continuation;
  }
  if (promise.state) promise.state->done = true;
  return std::noop_coroutine();
}

std::coroutine_handle<> Routine::await_suspend(Handle outer) noexcept {
  promise_type& inner = handle_.promise();
  inner.state = outer.promise().state;
  inner.continuation = outer;
  if (inner.state) inner.state->leaf = handle_;
  return handle_;
}

void Routine::await_resume() {
  if (handle_ && handle_.promise().error) std::rethrow_exception(handle_.promise().error);
}

void Wait::await_suspend(Routine::Handle waiting) const noexcept {
  RoutineState* state = waiting.promise().state;
  if (!state) return;  // a routine never started: it simply stays suspended
  state->leaf = waiting;
  state->scheduler->BeginWait(*state, kind, seconds);
}

}  // namespace engine
