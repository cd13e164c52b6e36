#pragma once

// Timed sequences as C++20 coroutines:
//
//   engine::Routine Blink() {
//     co_await engine::WaitRealSeconds(0.5f);
//     co_await engine::NextPhysicsStep();
//     co_await OtherRoutine();  // runs to completion as a part of this one
//   }
//   StartRoutine(Blink());
//
// A started routine runs at once up to its first wait; the engine resumes it on the main
// thread when that wait is over. Its owner component can stop it; disabling or destroying
// the owner stops it too.

#include "engine/routine/Coroutine.h"
#include "engine/routine/RoutineFrames.h"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <utility>

namespace engine {

enum class WaitKind : uint8_t {
  None,
  NextFrame,
  ScaledSeconds,
  RealSeconds,
  EndOfFrame,
  PhysicsStep,
};

class RoutineScheduler;

// The scheduler's record of one started routine: what it waits for and which coroutine of
// its chain to resume.
struct RoutineState {
  RoutineScheduler* scheduler = nullptr;
  std::coroutine_handle<> leaf;
  WaitKind wait = WaitKind::None;
  double wakeAt = 0.0;        // seconds on the scaled or real clock
  uint64_t requestedAt = 0;   // the scheduler's pass count when the wait began
  uint64_t requestFrame = 0;  // the frame count when the wait began
  bool done = false;
};

class [[nodiscard]] Routine {
 public:
  struct promise_type;
  using Handle = std::coroutine_handle<promise_type>;

  struct FinalAwaiter {
    bool await_ready() noexcept { return false; }
    std::coroutine_handle<> await_suspend(Handle finished) noexcept;
    void await_resume() noexcept {}
  };

  struct promise_type {
    RoutineState* state = nullptr;
    std::coroutine_handle<> continuation;
    std::exception_ptr error;

    Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    FinalAwaiter final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { error = std::current_exception(); }

    // Frames come from the routine frame pool (RoutineFrames.h).
    static void* operator new(std::size_t size) { return routine_frames::Allocate(size); }
    static void operator delete(void* frame, std::size_t size) noexcept {
      routine_frames::Release(frame, size);
    }
  };

  Routine() = default;
  Routine(Routine&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
  Routine& operator=(Routine&& other) noexcept {
    if (this != &other) {
      Destroy();
      handle_ = std::exchange(other.handle_, {});
    }
    return *this;
  }
  ~Routine() { Destroy(); }

  // Awaiting a routine inside another runs it as a nested part of the outer one.
  bool await_ready() const noexcept { return !handle_ || handle_.done(); }
  std::coroutine_handle<> await_suspend(Handle outer) noexcept;
  void await_resume();

  Handle handle() const { return handle_; }
  Handle Release() { return std::exchange(handle_, {}); }

 private:
  explicit Routine(Handle handle) : handle_(handle) {}
  void Destroy() {
    if (handle_) handle_.destroy();
    handle_ = {};
  }

  Handle handle_;
};

// An awaitable wait; build it with the functions below.
struct Wait {
  WaitKind kind;
  double seconds;

  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle waiting) const noexcept;
  void await_resume() const noexcept {}
};

// Resumes in the first frame whose scaled time has advanced by `seconds` (never in the
// frame the wait began). With time scale 0 it waits until the game runs again.
inline Wait WaitSeconds(float seconds) {
  return {WaitKind::ScaledSeconds, seconds};
}
// The same on unscaled time: unaffected by the time scale.
inline Wait WaitRealSeconds(float seconds) {
  return {WaitKind::RealSeconds, seconds};
}
// Resumes in the next frame's routine pass.
inline Wait NextFrame() {
  return {WaitKind::NextFrame, 0.0};
}
// Resumes after this frame's rendering, before the frame ends.
inline Wait EndOfFrame() {
  return {WaitKind::EndOfFrame, 0.0};
}
// Resumes right after the next simulated physics step and its contact notifications.
inline Wait NextPhysicsStep() {
  return {WaitKind::PhysicsStep, 0.0};
}

}  // namespace engine
