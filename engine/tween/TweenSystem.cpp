/*
 * Runs tweens and sequences out of reusable slots, which callers reach through handles carrying a
 * generation number. AdvanceTimers adds the step to each top-level item's elapsed time, and Seek
 * turns that time into a loop cycle and either a value to apply or a position on a sequence's
 * timeline. Sequences seek their children themselves, so a nested tween is not in the active list.
 * Ending an item happens in two stages: MarkDead invalidates its handle at once, and Reap later
 * resets and frees the slot, so that callbacks may kill or create tweens in the middle of a pass.
 */
#include "engine/tween/TweenSystem.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/Engine.h"
#include "engine/core/Transform.h"

namespace engine {

namespace {

template <typename T>
T Lerp(const T& from, const T& to, float p) {
  // The ends are exact, whatever the rounding of the blend in between.
  if (p == 0.0f) return from;
  if (p == 1.0f) return to;
  return from + (to - from) * p;
}

}  // namespace

// ---- builders ------------------------------------------------------------------------------

Tween& Tween::SetEase(Ease ease) {
  // A handle whose tween has ended finds nothing; the call then changes nothing and chaining goes
  // on.
  if (auto* item = system_->Find(handle_)) item->ease = ease;
  return *this;
}

Tween& Tween::SetLoops(int count, LoopType type) {
  if (auto* item = system_->Find(handle_)) {
    // Any negative count is stored as -1, endless; zero becomes one play.
    item->loops = count < 0 ? -1 : std::max(count, 1);
    item->loopType = type;
  }
  return *this;
}

Sequence& Sequence::Append(TweenHandle tween) {
  system_->AddToSequence(handle_, 0.0, tween, true);
  return *this;
}

Sequence& Sequence::AppendInterval(float seconds) {
  // Only the length grows, so the next append starts later, and a gap at the end still counts as
  // playing time.
  if (auto* item = system_->Find(handle_)) item->duration += std::max(seconds, 0.0f);
  return *this;
}

Sequence& Sequence::AppendCallback(std::function<void()> callback) {
  system_->AddCallback(handle_, 0.0, std::move(callback), true);
  return *this;
}

Sequence& Sequence::Insert(float seconds, TweenHandle tween) {
  system_->AddToSequence(handle_, std::max(seconds, 0.0f), tween, false);
  return *this;
}

Sequence& Sequence::InsertCallback(float seconds, std::function<void()> callback) {
  system_->AddCallback(handle_, std::max(seconds, 0.0f), std::move(callback), false);
  return *this;
}

Sequence& Sequence::SetLoops(int count) {
  if (auto* item = system_->Find(handle_)) item->loops = count < 0 ? -1 : std::max(count, 1);
  return *this;
}

// ---- the system ----------------------------------------------------------------------------

TweenSystem::TweenSystem(Engine& /*engine*/) {
  active_.reserve(kReservedSlots);
  free_.reserve(kReservedSlots);
  dead_.reserve(kReservedSlots);
  // Slots made ahead, handed out lowest first as if they were added one by one, each with
  // room for a short sequence, so that starting tweens while playing allocates nothing.
  for (uint32_t slot = 0; slot < kReservedSlots; ++slot) NewSlot();
  // Slots are taken from the back, so the highest goes in first and slot 0 is handed out first.
  for (uint32_t slot = kReservedSlots; slot > 0; --slot) free_.push_back(slot - 1);
}

void TweenSystem::NewSlot() {
  items_.emplace_back();
  items_.back().entries.reserve(kReservedEntries);
}

TweenSystem::~TweenSystem() = default;

TweenHandle TweenSystem::Allocate() {
  uint32_t slot;
  if (!free_.empty()) {
    slot = free_.back();
    free_.pop_back();
  } else {
    slot = static_cast<uint32_t>(items_.size());
    NewSlot();
  }
  // The slot needs no clearing here, because Reap already reset it and kept only its generation
  // and entry capacity.
  Item& item = items_[slot];
  item.state = State::Running;
  return {slot, item.generation};
}

Tween TweenSystem::Create(Access access, float duration) {
  const TweenHandle handle = Allocate();
  Item& item = items_[handle.slot];
  item.access = std::move(access);
  // A zero duration is allowed: Seek then jumps to the end value on the first pass after the
  // delay.
  item.duration = std::max(duration, 0.0f);
  active_.push_back(handle.slot);
  return Tween(*this, handle);
}

Sequence TweenSystem::NewSequence() {
  const TweenHandle handle = Allocate();
  items_[handle.slot].isSequence = true;
  active_.push_back(handle.slot);
  return Sequence(*this, handle);
}

Tween TweenSystem::MoveTo(Transform& transform, const glm::vec3& position, float duration) {
  Transform* t = &transform;
  // The lambdas hold a bare pointer to the transform. The link to its object lets AdvanceTimers
  // and SeekEntries drop the tween before they call into it, and the target is what KillAll and
  // CompleteAll match.
  return To([t] { return t->position(); }, [t](const glm::vec3& p) { t->SetPosition(p); }, position,
            duration)
      .SetTarget(t)
      .SetLink(t->object());
}

Tween TweenSystem::MoveLocalTo(Transform& transform, const glm::vec3& position, float duration) {
  Transform* t = &transform;
  return To([t] { return t->localPosition(); }, [t](const glm::vec3& p) { t->SetLocalPosition(p); },
            position, duration)
      .SetTarget(t)
      .SetLink(t->object());
}

Tween TweenSystem::MoveLocalXTo(Transform& transform, float x, float duration) {
  Transform* t = &transform;
  return To([t] { return t->localPosition().x; },
            [t](float value) {
              // The position is read again for each write, so changes made to y and z by others
              // during the tween are kept.
              glm::vec3 p = t->localPosition();
              p.x = value;
              t->SetLocalPosition(p);
            },
            x, duration)
      .SetTarget(t)
      .SetLink(t->object());
}

Tween TweenSystem::ScaleTo(Transform& transform, const glm::vec3& scale, float duration) {
  Transform* t = &transform;
  return To([t] { return t->localScale(); }, [t](const glm::vec3& s) { t->SetLocalScale(s); },
            scale, duration)
      .SetTarget(t)
      .SetLink(t->object());
}

Tween TweenSystem::ScaleTo(Transform& transform, float uniformScale, float duration) {
  return ScaleTo(transform, glm::vec3(uniformScale), duration);
}

TweenSystem::Item* TweenSystem::Find(TweenHandle handle) {
  // Generation 0 stands for no tween, as in the entries that hold a callback. A handle from an
  // earlier use of the slot fails the generation check below.
  if (handle.generation == 0 || handle.slot >= items_.size()) return nullptr;
  Item& item = items_[handle.slot];
  return item.generation == handle.generation && item.state == State::Running ? &item : nullptr;
}

const TweenSystem::Item* TweenSystem::Find(TweenHandle handle) const {
  return const_cast<TweenSystem*>(this)->Find(handle);
}

bool TweenSystem::IsActive(TweenHandle handle) const {
  return Find(handle) != nullptr;
}

int TweenSystem::activeCount() const {
  int count = 0;
  // Dead slots stay in the list until Reap, so they are left out here. A sequence counts as one,
  // whatever it holds.
  for (uint32_t slot : active_)
    if (items_[slot].state == State::Running) ++count;
  return count;
}

void TweenSystem::AddToSequence(TweenHandle sequence, double at, TweenHandle child, bool append) {
  Item* seq = Find(sequence);
  Item* tween = Find(child);
  // A tween belongs to one sequence at most, and a sequence cannot hold itself.
  if (!seq || !tween || !seq->isSequence || tween == seq || tween->nested) return;
  tween->nested = true;
  // An endless child would leave the sequence without a length, so it plays once.
  if (tween->loops < 0) tween->loops = 1;
  // The child leaves the active list, or it would be advanced both by the pass and by its
  // sequence. The search runs from the back, where newly made tweens sit.
  const auto it = std::find(active_.rbegin(), active_.rend(), child.slot);
  if (it != active_.rend()) active_.erase(std::next(it).base());
  const double start = append ? seq->duration : at;
  // The span is measured once, so set the child's delay and loops before adding it. Appending a
  // child of delay 0.5, duration 1 and 2 loops to a sequence of length 1.5 starts it at 1.5 and
  // makes the length 4.
  const double span = tween->delay + tween->duration * tween->loops;
  seq->entries.push_back({start, child, {}, false});
  seq->duration = std::max(seq->duration, start + span);
}

void TweenSystem::AddCallback(TweenHandle sequence, double at, std::function<void()> callback,
                              bool append) {
  Item* seq = Find(sequence);
  if (!seq || !seq->isSequence) return;
  const double start = append ? seq->duration : at;
  // The empty child handle, with generation 0, is how SeekEntries tells a callback from a tween.
  seq->entries.push_back({start, {}, std::move(callback), false});
  seq->duration = std::max(seq->duration, start);
}

// Runs at the first seek past the delay, not at creation, so a tween appended after another one
// starts from where that one left the value.
void TweenSystem::CaptureStart(Item& item) {
  item.started = true;
  std::visit(
      [](auto& channel) {
        if constexpr (!std::is_same_v<std::decay_t<decltype(channel)>, std::monostate>)
          channel.from = channel.get();
      },
      item.access);
}

void TweenSystem::Apply(Item& item, float progress) {
  std::visit(
      [progress](auto& channel) {
        if constexpr (!std::is_same_v<std::decay_t<decltype(channel)>, std::monostate>)
          channel.set(Lerp(channel.from, channel.to, progress));
      },
      item.access);
}

// Puts the item at an absolute time and returns whether it has played out; the caller decides what
// ending means. With delay 0.5, duration 2 and 3 loops, time 3 gives t = 2.5, cycle 1 and local
// 0.5, so progress is 0.25, or 0.75 in a Yoyo tween.
bool TweenSystem::Seek(Item& item, double time, bool callbacks) {
  const double t = time - item.delay;
  if (t < 0.0) return false;
  if (!item.started) {
    if (item.isSequence) {
      item.started = true;
    } else {
      CaptureStart(item);
    }
  }

  const bool forever = item.loops < 0;
  const double cycleLength = item.duration;
  bool done = false;
  int cycle = 0;
  double local = 0.0;
  if (cycleLength <= 0.0) {
    done = true;
  } else if (!forever && t >= cycleLength * item.loops) {
    // The end counts as the end of the last cycle, not the start of one more; otherwise the final
    // value would be that of progress 0.
    done = true;
    cycle = item.loops - 1;
    local = cycleLength;
  } else {
    cycle = static_cast<int>(std::floor(t / cycleLength));
    local = t - cycle * cycleLength;
  }

  if (!item.isSequence) {
    float p = cycleLength <= 0.0 ? 1.0f : static_cast<float>(local / cycleLength);
    if (done) p = 1.0f;
    // Odd cycles run backwards, so a Yoyo tween with an even loop count ends at its start value.
    if (item.loopType == LoopType::Yoyo && cycle % 2 == 1) p = 1.0f - p;
    Apply(item, ApplyEase(item.ease, p));
    return done;
  }

  if (cycleLength <= 0.0) local = 0.0;
  // A step longer than a whole cycle finishes the current one and moves straight to the new one;
  // the cycles between are not played.
  if (cycle != item.cycle) {
    // Finish the cycle that ran out (its calls included), then start the timeline again.
    SeekEntries(item, cycleLength, callbacks);
    Rewind(item);
    item.cycle = cycle;
  }
  SeekEntries(item, local, callbacks);
  return done;
}

void TweenSystem::SeekEntries(Item& sequence, double to, bool callbacks) {
  sequence.cycleTime = to;
  // Entries are read by index: a callback may add tweens, which can grow the slot list.
  for (size_t i = 0; i < sequence.entries.size(); ++i) {
    Entry& entry = sequence.entries[i];
    // Entries are visited in the order they were added, not by time. One placed exactly at the end
    // of the timeline still runs, since the comparison is strict.
    if (entry.done || to < entry.at) continue;
    if (!entry.child.generation) {
      // Marked before the call, so that a callback which seeks or completes this sequence does not
      // run it again.
      entry.done = true;
      if (callbacks && entry.callback) entry.callback();
      if (sequence.state != State::Running) return;  // the callback killed the sequence
      continue;
    }
    Item* child = Find(entry.child);
    if (!child || LinkBroken(*child)) {
      if (child) MarkDead(*child, entry.child.slot);
      entry.done = true;
      continue;
    }
    // The child gets its time from the sequence, not from its own elapsed time. A finished child
    // is not marked dead, because the next cycle may need to rewind it.
    if (Seek(*child, to - entry.at, callbacks)) {
      sequence.entries[i].done = true;  // by index: a nested call may have grown the list
      if (callbacks && child->onComplete) child->onComplete();
      if (sequence.state != State::Running) return;
    }
  }
}

void TweenSystem::Rewind(Item& sequence) {
  // Backwards, so that of several tweens of one value the earliest start value wins.
  for (auto it = sequence.entries.rbegin(); it != sequence.entries.rend(); ++it) {
    it->done = false;
    Item* child = it->child.generation ? Find(it->child) : nullptr;
    // A child that never started has no captured value to return to. A started one keeps its flag,
    // so each cycle replays from the values captured the first time.
    if (!child || !child->started) continue;
    if (child->isSequence) {
      Rewind(*child);
      child->cycle = 0;
    } else {
      Apply(*child, 0.0f);
    }
  }
  sequence.cycleTime = 0.0;
}

// Jumps to the final state without running callbacks. A sequence plays out the rest of its current
// cycle only, and further loops are skipped.
void TweenSystem::FinishNow(Item& item) {
  if (item.isSequence) {
    item.started = true;
    SeekEntries(item, item.duration, false);
    return;
  }
  if (!item.started) CaptureStart(item);
  // An even count of Yoyo loops ends on a backward cycle, at the start value. An endless tween has
  // no last cycle and goes to its end value.
  const bool backwards = item.loopType == LoopType::Yoyo && item.loops > 0 && item.loops % 2 == 0;
  Apply(item, backwards ? 0.0f : 1.0f);
}

void TweenSystem::MarkDead(Item& item, uint32_t slot) {
  // A second entry in the dead list would free the slot twice and hand it to two tweens.
  if (item.state != State::Running) return;
  item.state = State::Dead;
  // Existing handles stop matching from here on, while the item's data stays in place until Reap.
  ++item.generation;
  dead_.push_back(slot);
  for (Entry& entry : item.entries) {
    if (Item* child = Find(entry.child)) MarkDead(*child, entry.child.slot);
  }
}

// A sequence matches when any tween inside it does, at any depth, so one matching child ends the
// whole sequence.
bool TweenSystem::Matches(const Item& item, const void* target) const {
  if (item.target == target) return true;
  for (const Entry& entry : item.entries) {
    const Item* child = Find(entry.child);
    if (child && Matches(*child, target)) return true;
  }
  return false;
}

void TweenSystem::Kill(TweenHandle handle) {
  if (Item* item = Find(handle)) MarkDead(*item, handle.slot);
}

// The completion callback is not called, neither for the item nor for tweens nested in it.
void TweenSystem::Complete(TweenHandle handle) {
  Item* item = Find(handle);
  if (!item) return;
  FinishNow(*item);
  MarkDead(*item, handle.slot);
}

int TweenSystem::KillAll(const void* target) {
  int count = 0;
  for (size_t i = 0; i < active_.size(); ++i) {
    Item& item = items_[active_[i]];
    if (item.state != State::Running || !Matches(item, target)) continue;
    MarkDead(item, active_[i]);
    ++count;
  }
  return count;
}

int TweenSystem::CompleteAll(const void* target) {
  int count = 0;
  for (size_t i = 0; i < active_.size(); ++i) {
    const uint32_t slot = active_[i];
    Item& item = items_[slot];
    if (item.state != State::Running || !Matches(item, target)) continue;
    // With a broken link there is no object left to bring to its end value, so the item just dies.
    if (!LinkBroken(item)) FinishNow(item);
    MarkDead(item, slot);
    ++count;
  }
  return count;
}

void TweenSystem::KillEverything() {
  // Nested tweens are reached through their sequences. MarkDead leaves the active list alone, so
  // it can be walked directly.
  for (uint32_t slot : active_) MarkDead(items_[slot], slot);
}

void TweenSystem::OnSceneUnloading(Scene& /*scene*/) {
  KillEverything();
  // Reaping inside a pass would reset the item being advanced and shrink the list under the loop.
  if (!advancing_) Reap();  // a scene loaded from a tween's callback: the pass reaps
}

void TweenSystem::AdvanceTimers(float scaledStep, float unscaledStep) {
  advancing_ = true;
  // Tweens made during the pass start moving in the next one.
  const size_t count = active_.size();
  for (size_t i = 0; i < count; ++i) {
    const uint32_t slot = active_[i];
    Item& item = items_[slot];
    if (item.state != State::Running) continue;
    if (LinkBroken(item)) {
      MarkDead(item, slot);
      continue;
    }
    item.elapsed += item.realTime ? unscaledStep : scaledStep;
    const bool done = Seek(item, item.elapsed, true);
    // A callback inside Seek may already have killed the item, and then it does not count as
    // completed.
    if (done && item.state == State::Running) {
      // Dead before the callback, so that the callback sees the tween as inactive. The slot is not
      // free yet, so tweens created there cannot overwrite this item.
      MarkDead(item, slot);
      if (item.onComplete) item.onComplete();
    }
  }
  advancing_ = false;
  Reap();
}

void TweenSystem::Reap() {
  if (dead_.empty()) return;
  for (uint32_t slot : dead_) {
    Item& item = items_[slot];
    // The generation must outlive the reset, or old handles could match the slot's next tween.
    const uint32_t generation = item.generation;
    std::vector<Entry> entries = std::move(item.entries);
    entries.clear();
    item = Item();
    item.generation = generation;
    item.entries = std::move(entries);  // keeps its capacity for the slot's next sequence
    free_.push_back(slot);
  }
  dead_.clear();
  // Filtered before any freed slot is handed out again; a reused slot would be Running and stay in
  // the list twice. Nested tweens are freed through the dead list alone.
  std::erase_if(active_, [this](uint32_t slot) { return items_[slot].state != State::Running; });
}

}  // namespace engine
