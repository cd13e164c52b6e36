#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/content/Reflection.h"
#include "engine/content/Value.h"
#include "engine/core/Log.h"
#include "engine/core/Ref.h"
#include "engine/routine/Routine.h"

namespace engine {

class Component;
class Time;

// Identifies one started routine; stays safe to use after the routine ends.
struct RoutineHandle {
  uint64_t id = 0;
  explicit operator bool() const { return id != 0; }
  bool operator==(const RoutineHandle&) const = default;
};

// Owns every running routine and pending delayed call of an engine and resumes them at the
// points of the tick their waits name.
class RoutineScheduler {
 public:
  RoutineScheduler(const Time& time, Log& log);
  ~RoutineScheduler();
  RoutineScheduler(const RoutineScheduler&) = delete;
  RoutineScheduler& operator=(const RoutineScheduler&) = delete;

  RoutineHandle Start(Component& owner, Routine routine);
  void Stop(RoutineHandle handle);
  void StopAll(const Component& owner);
  bool IsRunning(RoutineHandle handle) const;
  size_t RunningCount() const;

  void CallLater(Component& owner, std::string_view operation, float seconds);
  void CancelCall(const Component& owner, std::string_view operation);
  bool IsCallPending(const Component& owner, std::string_view operation) const;

  // Resume passes, each resuming the routines whose wait of that kind is over and began
  // before the pass. Frame waits, scaled and real seconds share one pass.
  void ResumeFrameWaits();
  void ResumeEndOfFrame();
  void ResumePhysicsStep();
  void RunDueCalls();

  // Stops every routine and call (an engine shutting down or a scene being replaced).
  void Clear();

  // Used by the awaiters.
  void BeginWait(RoutineState& state, WaitKind kind, double seconds);

 private:
  struct Entry {
    uint64_t id = 0;
    Component* owner = nullptr;
    std::unique_ptr<RoutineState> state;
    Routine::Handle root;
    bool stopped = false;
  };
  struct Call {
    Ref<Component> owner;
    const Component* ownerKey = nullptr;
    // The owner's operation of that name; the name itself only when it has none (a call that
    // will find nothing to run), so that scheduling a call copies no text.
    const OperationInfo* operation = nullptr;
    std::string missingOperation;
    double dueAt = 0.0;
    bool cancelled = false;

    std::string_view name() const {
      return operation ? std::string_view(operation->name) : std::string_view(missingOperation);
    }
  };

  template <typename Due>
  void ResumePass(Due&& due);
  void Resume(Entry& entry);
  void Sweep();
  void DestroyEntry(Entry& entry);

  const Time& time_;
  Log& log_;
  std::vector<Entry> entries_;
  std::vector<Entry> sweepScratch_;  // the finished entries of a sweep; kept for its capacity
  std::vector<std::unique_ptr<RoutineState>> spareStates_;  // of ended routines, for reuse
  std::vector<Call> calls_;
  uint64_t nextId_ = 1;
  uint64_t passCount_ = 1;
  int passDepth_ = 0;  // > 0 while resuming: stops are recorded and swept afterwards
  bool needsSweep_ = false;
};

}  // namespace engine
