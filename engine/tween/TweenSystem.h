#pragma once

// Tweens: values eased from where they are to an end value over a duration, and sequences
// that place tweens, pauses and calls on one timeline.
//
//   auto& tweens = engine().RequireSystem<TweenSystem>();
//   tweens.To([this] { return alpha; }, [this](float a) { alpha = a; }, 0.0f, 0.3f)
//       .SetEase(Ease::OutCubic).SetTarget(this).SetLink(*this).OnComplete([this] { Hide(); });
//
// A tween reads its start value through the getter when it starts (after its delay) and
// writes through the setter on every update, in creation order, during the engine's timer
// pass. All calls are for the main thread; they may be made from inside a tween's own
// setter or completion callback.

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/core/Ref.h"
#include "engine/core/SceneObject.h"
#include "engine/core/System.h"
#include "engine/tween/Ease.h"

namespace engine {

class Engine;
class Transform;
class TweenSystem;

// The values a tween can animate: numbers, 2D and 3D vectors, and colours (r, g, b, a).
template <typename T>
concept TweenValue = std::is_same_v<T, float> || std::is_same_v<T, glm::vec2> ||
    std::is_same_v<T, glm::vec3> || std::is_same_v<T, glm::vec4>;

enum class LoopType : uint8_t {
  Restart,  // every cycle runs from the start value to the end value
  Yoyo,     // cycles alternate forwards and backwards
};

// Names one tween or sequence. It stays safe to keep and use after the tween has ended or
// been killed (it is an id, not a pointer): it then reads inactive and calls through it do
// nothing.
struct TweenHandle {
  uint32_t slot = 0;
  uint32_t generation = 0;  // 0: names no tween

  bool operator==(const TweenHandle&) const = default;
};

namespace detail {

// The settings every tween and sequence shares, as chained calls on the value returned by
// the system's factory functions.
template <typename Self>
class TweenSettings {
 public:
  TweenHandle handle() const { return handle_; }
  operator TweenHandle() const { return handle_; }  // NOLINT: a builder reads as its handle

  // Seconds of waiting before it starts; its start value is read when the wait is over.
  Self& SetDelay(float seconds);
  // The key that CompleteAll and KillAll find it by (for example the animated object).
  Self& SetTarget(const void* target);
  // Kills it, without touching its value again, once `owner` is destroyed.
  Self& SetLink(const Tracked& owner);
  Self& SetLink(const Ref<SceneObject>& owner);
  // Real time ignores the engine's time scale (a paused game); scaled time is the default.
  Self& SetUpdateOnRealTime(bool realTime);
  Self& RealTime() { return SetUpdateOnRealTime(true); }
  // Runs once when it has played all its loops; never when it is killed or completed by
  // CompleteAll.
  Self& OnComplete(std::function<void()> callback);

 protected:
  TweenSettings(TweenSystem& system, TweenHandle handle) : system_(&system), handle_(handle) {}
  Self& self() { return static_cast<Self&>(*this); }

  TweenSystem* system_;
  TweenHandle handle_;
};

}  // namespace detail

// A tween just made, to be configured by chained calls.
class Tween : public detail::TweenSettings<Tween> {
 public:
  Tween(TweenSystem& system, TweenHandle handle) : TweenSettings(system, handle) {}

  // The default is Ease::OutQuad.
  Tween& SetEase(Ease ease);
  // `count` cycles in all; -1 repeats for ever (such a tween never completes by itself).
  Tween& SetLoops(int count, LoopType type = LoopType::Restart);
};

// A timeline of tweens, pauses and calls. Tweens placed in it leave the system's own list:
// the sequence moves them by its clock and their own delay, ease and loops (a tween that
// would loop for ever plays once). Calls run when the timeline reaches their time.
class Sequence : public detail::TweenSettings<Sequence> {
 public:
  Sequence(TweenSystem& system, TweenHandle handle) : TweenSettings(system, handle) {}

  // At the current end of the timeline.
  Sequence& Append(TweenHandle tween);
  Sequence& AppendInterval(float seconds);
  Sequence& AppendCallback(std::function<void()> callback);
  // At `seconds` from the timeline's start; the timeline grows to hold it.
  Sequence& Insert(float seconds, TweenHandle tween);
  Sequence& InsertCallback(float seconds, std::function<void()> callback);
  // `count` runs of the whole timeline, each from its start; -1 repeats for ever.
  Sequence& SetLoops(int count);
};

// Advances every tween once per frame in the engine's timer pass: scaled ones by the scaled
// frame time, real-time ones by the unscaled frame time. Tweens left when a scene unloads
// are killed with it.
class TweenSystem : public System {
 public:
  explicit TweenSystem(Engine& engine);
  ~TweenSystem() override;

  // A tween of any value through a getter and a setter, both kept for the tween's life:
  //   To([&] { return colour; }, [&](const glm::vec4& c) { colour = c; }, red, 0.5f)
  // The end value's type picks the value type.
  template <TweenValue T, typename Get, typename Set>
  Tween To(Get&& get, Set&& set, T end, float duration) {
    return Create(Channel<T>{std::function<T()>(std::forward<Get>(get)),
                             std::function<void(const T&)>(std::forward<Set>(set)), T{}, end},
                  duration);
  }

  // Tweens of a transform, with the transform as target and its object as link.
  Tween MoveTo(Transform& transform, const glm::vec3& position, float duration);  // world
  Tween MoveLocalTo(Transform& transform, const glm::vec3& position, float duration);
  Tween MoveLocalXTo(Transform& transform, float x, float duration);
  Tween ScaleTo(Transform& transform, const glm::vec3& scale, float duration);
  Tween ScaleTo(Transform& transform, float uniformScale, float duration);

  Sequence NewSequence();

  // Whether it is still running (waiting out its delay counts as running).
  bool IsActive(TweenHandle handle) const;
  // Stops it where it is; its completion callback does not run.
  void Kill(TweenHandle handle);
  // Jumps it to its end value (the end of its last loop) without its callbacks.
  void Complete(TweenHandle handle);
  // Every running tween or sequence whose target is `target`, or that holds a tween with
  // that target. Both return how many were found.
  int KillAll(const void* target);
  int CompleteAll(const void* target);
  void KillEverything();

  // Running tweens and sequences, not counting the tweens held in sequences.
  int activeCount() const;

  void AdvanceTimers(float scaledStep, float unscaledStep) override;
  void OnSceneUnloading(Scene& scene) override;

 private:
  template <typename Self>
  friend class detail::TweenSettings;
  friend class Tween;
  friend class Sequence;

  template <typename T>
  struct Channel {
    std::function<T()> get;
    std::function<void(const T&)> set;
    T from;
    T to;
  };
  using Access = std::variant<std::monostate, Channel<float>, Channel<glm::vec2>,
                              Channel<glm::vec3>, Channel<glm::vec4>>;

  enum class State : uint8_t { Free, Running, Dead };

  // One place on a sequence's timeline.
  struct Entry {
    double at = 0.0;  // seconds from the timeline's start
    TweenHandle child;
    std::function<void()> callback;
    bool done = false;  // the child has ended, or the callback has run, in this cycle
  };

  struct Item {
    uint32_t generation = 1;
    State state = State::Free;
    bool isSequence = false;
    bool realTime = false;
    bool started = false;  // past its delay: the start value has been read
    bool linked = false;
    bool nested = false;  // held by a sequence
    Ease ease = Ease::OutQuad;
    LoopType loopType = LoopType::Restart;
    int loops = 1;
    float delay = 0.0f;
    double duration = 0.0;  // one cycle, seconds
    double elapsed = 0.0;   // since creation (top level only), seconds
    const void* target = nullptr;
    std::weak_ptr<const void> link;
    std::function<void()> onComplete;
    Access access;
    // Sequences.
    std::vector<Entry> entries;
    int cycle = 0;
    double cycleTime = 0.0;  // where the timeline stands in the current cycle, seconds
  };

  Tween Create(Access access, float duration);
  Item* Find(TweenHandle handle);
  const Item* Find(TweenHandle handle) const;
  static constexpr uint32_t kReservedSlots = 64;
  static constexpr size_t kReservedEntries = 4;
  void NewSlot();
  TweenHandle Allocate();
  // Moves an item to `time` seconds since it began, its delay included; true once it has
  // played all its loops.
  bool Seek(Item& item, double time, bool callbacks);
  void SeekEntries(Item& sequence, double to, bool callbacks);
  void Rewind(Item& sequence);
  void Apply(Item& item, float progress);
  void CaptureStart(Item& item);
  void FinishNow(Item& item);
  void MarkDead(Item& item, uint32_t slot);
  bool Matches(const Item& item, const void* target) const;
  bool LinkBroken(const Item& item) const { return item.linked && item.link.expired(); }
  void Reap();
  void AddToSequence(TweenHandle sequence, double at, TweenHandle child, bool append);
  void AddCallback(TweenHandle sequence, double at, std::function<void()> callback, bool append);

  std::deque<Item> items_;        // slots; a reference stays valid while others are added
  std::vector<uint32_t> active_;  // top-level slots in creation order
  std::vector<uint32_t> free_;    // slots ready for reuse
  std::vector<uint32_t> dead_;    // killed or ended, freed after the pass
  bool advancing_ = false;
};

// ---- chained settings ---------------------------------------------------------------------

namespace detail {

template <typename Self>
Self& TweenSettings<Self>::SetDelay(float seconds) {
  if (auto* item = system_->Find(handle_)) item->delay = seconds > 0.0f ? seconds : 0.0f;
  return self();
}

template <typename Self>
Self& TweenSettings<Self>::SetTarget(const void* target) {
  if (auto* item = system_->Find(handle_)) item->target = target;
  return self();
}

template <typename Self>
Self& TweenSettings<Self>::SetLink(const Tracked& owner) {
  if (auto* item = system_->Find(handle_)) {
    item->linked = true;
    item->link = owner.lifeToken();
  }
  return self();
}

template <typename Self>
Self& TweenSettings<Self>::SetLink(const Ref<SceneObject>& owner) {
  if (auto* item = system_->Find(handle_)) {
    item->linked = true;
    // An empty reference links to an owner that is already gone.
    item->link = owner ? owner->lifeToken() : std::weak_ptr<const void>();
  }
  return self();
}

template <typename Self>
Self& TweenSettings<Self>::SetUpdateOnRealTime(bool realTime) {
  if (auto* item = system_->Find(handle_)) item->realTime = realTime;
  return self();
}

template <typename Self>
Self& TweenSettings<Self>::OnComplete(std::function<void()> callback) {
  if (auto* item = system_->Find(handle_)) item->onComplete = std::move(callback);
  return self();
}

}  // namespace detail

}  // namespace engine
