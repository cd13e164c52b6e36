#include "engine/routine/RoutineScheduler.h"

#include <algorithm>

#include "engine/core/Component.h"
#include "engine/time/Time.h"

namespace engine {

namespace {
// Seconds-based waits count as over within this margin, so that a wait of 0.5 s at 60
// frames per second ends after 30 frames despite the rounding of summed frame steps.
constexpr double kTimeEpsilon = 1e-9;
}  // namespace

namespace {
// Room made at the start for the routines and delayed calls a level keeps going at once, so
// that starting one while it plays does not grow the lists.
constexpr size_t kReservedRoutines = 64;
constexpr size_t kReservedCalls = 64;
}  // namespace

RoutineScheduler::RoutineScheduler(const Time& time, Log& log) : time_(time), log_(log) {
  entries_.reserve(kReservedRoutines);
  sweepScratch_.reserve(kReservedRoutines);
  spareStates_.reserve(kReservedRoutines);
  for (size_t i = 0; i < kReservedRoutines / 4; ++i)
    spareStates_.push_back(std::make_unique<RoutineState>());
  calls_.reserve(kReservedCalls);
}

RoutineScheduler::~RoutineScheduler() {
  Clear();
}

RoutineHandle RoutineScheduler::Start(Component& owner, Routine routine) {
  Routine::Handle root = routine.Release();
  if (!root) return {};
  Entry entry;
  entry.id = nextId_++;
  entry.owner = &owner;
  if (spareStates_.empty()) {
    entry.state = std::make_unique<RoutineState>();
  } else {
    entry.state = std::move(spareStates_.back());
    spareStates_.pop_back();
    *entry.state = RoutineState{};
  }
  entry.state->scheduler = this;
  entry.state->leaf = root;
  entry.root = root;
  root.promise().state = entry.state.get();
  const uint64_t id = entry.id;
  entries_.push_back(std::move(entry));
  // Runs at once up to its first wait.
  Resume(entries_.back());
  if (!passDepth_) Sweep();
  return {id};
}

void RoutineScheduler::Stop(RoutineHandle handle) {
  for (Entry& entry : entries_) {
    if (entry.id == handle.id && !entry.stopped) {
      entry.stopped = true;
      needsSweep_ = true;
    }
  }
  if (!passDepth_) Sweep();
}

void RoutineScheduler::StopAll(const Component& owner) {
  for (Entry& entry : entries_) {
    if (entry.owner == &owner && !entry.stopped) {
      entry.stopped = true;
      needsSweep_ = true;
    }
  }
  for (Call& call : calls_) {
    if (call.ownerKey == &owner) call.cancelled = true;
  }
  if (!passDepth_) Sweep();
}

bool RoutineScheduler::IsRunning(RoutineHandle handle) const {
  return std::any_of(entries_.begin(), entries_.end(), [&](const Entry& e) {
    return e.id == handle.id && !e.stopped && !e.state->done;
  });
}

size_t RoutineScheduler::RunningCount() const {
  return static_cast<size_t>(std::count_if(entries_.begin(), entries_.end(), [](const Entry& e) {
    return !e.stopped && !e.state->done;
  }));
}

void RoutineScheduler::CallLater(Component& owner, std::string_view operation, float seconds) {
  Call call{Ref<Component>(&owner),
            &owner,
            owner.GetType().FindOperation(operation),
            {},
            time_.time() + static_cast<double>(seconds),
            false};
  if (!call.operation) call.missingOperation = std::string(operation);
  calls_.push_back(std::move(call));
}

void RoutineScheduler::CancelCall(const Component& owner, std::string_view operation) {
  for (Call& call : calls_) {
    if (call.ownerKey == &owner && call.name() == operation) call.cancelled = true;
  }
}

bool RoutineScheduler::IsCallPending(const Component& owner, std::string_view operation) const {
  return std::any_of(calls_.begin(), calls_.end(), [&](const Call& c) {
    return !c.cancelled && c.ownerKey == &owner && c.name() == operation && c.owner;
  });
}

void RoutineScheduler::BeginWait(RoutineState& state, WaitKind kind, double seconds) {
  state.wait = kind;
  state.requestedAt = passCount_;
  state.requestFrame = time_.frameCount();
  if (kind == WaitKind::ScaledSeconds) state.wakeAt = time_.time() + seconds;
  if (kind == WaitKind::RealSeconds) state.wakeAt = time_.unscaledTime() + seconds;
}

void RoutineScheduler::Resume(Entry& entry) {
  // Resuming may start routines and so move `entries_`: keep only the state pointer.
  RoutineState* state = entry.state.get();
  Routine::Handle root = entry.root;
  const uint64_t id = entry.id;
  const Component* owner = entry.owner;
  state->wait = WaitKind::None;
  ++passDepth_;
  state->leaf.resume();
  --passDepth_;
  if (state->done && root.promise().error) {
    try {
      std::rethrow_exception(root.promise().error);
    } catch (const std::exception& error) {
      log_.Error("Routine {} of {} stopped by an error: {}", id,
                 owner ? std::string(owner->GetType().name) : std::string("?"), error.what());
    } catch (...) {
      log_.Error("Routine {} stopped by an unknown error", id);
    }
  }
  if (state->done) needsSweep_ = true;
}

template <typename Due>
void RoutineScheduler::ResumePass(Due&& due) {
  const uint64_t pass = ++passCount_;
  ++passDepth_;
  // Routines started during the pass are appended and, having begun their wait in this
  // pass, are not resumed by it.
  for (size_t i = 0; i < entries_.size(); ++i) {
    Entry& entry = entries_[i];
    if (entry.stopped || entry.state->done) continue;
    RoutineState& state = *entry.state;
    if (state.wait == WaitKind::None || state.requestedAt >= pass) continue;
    if (!due(state)) continue;
    Resume(entries_[i]);
  }
  --passDepth_;
  if (!passDepth_) Sweep();
}

void RoutineScheduler::ResumeFrameWaits() {
  const uint64_t frame = time_.frameCount();
  const double now = time_.time();
  const double realNow = time_.unscaledTime();
  ResumePass([&](const RoutineState& s) {
    if (s.requestFrame >= frame) return false;
    switch (s.wait) {
      case WaitKind::NextFrame:
        return true;
      case WaitKind::ScaledSeconds:
        return now + kTimeEpsilon >= s.wakeAt;
      case WaitKind::RealSeconds:
        return realNow + kTimeEpsilon >= s.wakeAt;
      default:
        return false;
    }
  });
}

void RoutineScheduler::ResumeEndOfFrame() {
  ResumePass([](const RoutineState& s) { return s.wait == WaitKind::EndOfFrame; });
}

void RoutineScheduler::ResumePhysicsStep() {
  ResumePass([](const RoutineState& s) { return s.wait == WaitKind::PhysicsStep; });
}

void RoutineScheduler::RunDueCalls() {
  const double now = time_.time();
  // Calls scheduled by a call that runs now wait for a later pass.
  const size_t count = calls_.size();
  for (size_t i = 0; i < count; ++i) {
    if (calls_[i].cancelled || now + kTimeEpsilon < calls_[i].dueAt) continue;
    calls_[i].cancelled = true;
    Component* owner = calls_[i].owner.get();
    if (!owner) continue;
    // The operation is the owner's own (its type's, found when the call was made); the
    // list may grow while it runs.
    if (const OperationInfo* operation = calls_[i].operation) {
      operation->invoke(owner, Value{});
    } else {
      log_.Warning("Delayed call {} found no such operation on {}", calls_[i].missingOperation,
                   owner->GetType().name);
    }
  }
  std::erase_if(calls_, [](const Call& c) { return c.cancelled; });
}

void RoutineScheduler::DestroyEntry(Entry& entry) {
  if (entry.root) entry.root.destroy();
  entry.root = {};
  if (entry.state) spareStates_.push_back(std::move(entry.state));
}

void RoutineScheduler::Sweep() {
  if (!needsSweep_) return;
  needsSweep_ = false;
  // Destroying a coroutine frame runs its destructors, which may stop further routines:
  // take the finished entries out first.
  // Kept entries move up in order; the finished go to a list reused from sweep to sweep.
  std::vector<Entry> finished = std::move(sweepScratch_);
  finished.clear();
  size_t kept = 0;
  for (size_t i = 0; i < entries_.size(); ++i) {
    if (!entries_[i].stopped && !entries_[i].state->done) {
      if (kept != i) entries_[kept] = std::move(entries_[i]);
      ++kept;
    } else {
      finished.push_back(std::move(entries_[i]));
    }
  }
  entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(kept), entries_.end());
  ++passDepth_;
  for (Entry& entry : finished) DestroyEntry(entry);
  --passDepth_;
  finished.clear();
  sweepScratch_ = std::move(finished);
  if (needsSweep_) Sweep();
}

void RoutineScheduler::Clear() {
  for (Entry& entry : entries_) entry.stopped = true;
  needsSweep_ = true;
  Sweep();
  calls_.clear();
}

}  // namespace engine
