// Pads polled by what they hold: only changes become events, and a pad that goes away
// lets go of everything.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/platform/GamepadTracker.h"

namespace {

using engine::GamepadAxis;
using engine::GamepadButton;
using engine::GamepadTracker;
using engine::InputEvent;
using engine::InputType;

// A button's enum value is its bit position in the held mask, so it must stay below 32.
uint32_t Bit(GamepadButton button) {
  return 1u << static_cast<int>(button);
}

// Leaves out the pad and the time, which Poll checks itself, so expected lists stay short. Values
// are compared exactly, with no tolerance.
struct Seen {
  InputType type;
  int control;
  float value;
  bool operator==(const Seen&) const = default;
};

// One poll of one pad, returning the events it caused. Axes not given are zero, so leaving them
// out means sticks at rest, not unchanged.
std::vector<Seen> Poll(GamepadTracker& tracker, int pad, uint32_t held,
                       std::array<float, GamepadTracker::kAxes> axes = {}) {
  std::vector<InputEvent> out;
  tracker.Update(pad, {held, axes}, 1.5, out);
  std::vector<Seen> seen;
  for (const InputEvent& e : out) {
    EXPECT_EQ(e.id, pad);
    EXPECT_EQ(e.time, 1.5);
    seen.push_back({e.type, e.control, e.value});
  }
  return seen;
}

constexpr int kSouth = static_cast<int>(GamepadButton::South);
constexpr int kEast = static_cast<int>(GamepadButton::East);
constexpr int kLeftX = static_cast<int>(GamepadAxis::LeftX);

TEST(GamepadTrackerTest, SendsOnlyWhatChangedSinceTheLastPoll) {
  GamepadTracker tracker;
  EXPECT_EQ(Poll(tracker, 0, Bit(GamepadButton::South)),
            (std::vector<Seen>{{InputType::ButtonDown, kSouth, 0.0f}}));
  EXPECT_TRUE(Poll(tracker, 0, Bit(GamepadButton::South)).empty()) << "still held";
  // Both changes fall in one poll, and the order is part of the check: South is released before
  // East is pressed.
  EXPECT_EQ(Poll(tracker, 0, Bit(GamepadButton::East)),
            (std::vector<Seen>{{InputType::ButtonUp, kSouth, 0.0f},
                               {InputType::ButtonDown, kEast, 0.0f}}));
  EXPECT_EQ(Poll(tracker, 0, Bit(GamepadButton::East), {0.5f}),
            (std::vector<Seen>{{InputType::Axis, kLeftX, 0.5f}}));
  EXPECT_TRUE(Poll(tracker, 0, Bit(GamepadButton::East), {0.5f}).empty());
  // Out of range is clamped; a NaN is no move.
  EXPECT_EQ(Poll(tracker, 0, Bit(GamepadButton::East), {7.0f}),
            (std::vector<Seen>{{InputType::Axis, kLeftX, 1.0f}}));
  // The tracker must keep 1.0 through the NaN: the next poll sends 1.0 again and expects no event.
  EXPECT_TRUE(Poll(tracker, 0, Bit(GamepadButton::East), {std::nanf("")}).empty());
  // Bits past the last button are no buttons.
  EXPECT_TRUE(Poll(tracker, 0, Bit(GamepadButton::East) | (1u << 31), {1.0f}).empty());
}

TEST(GamepadTrackerTest, PadsAreApartAndARemovedPadLetsGo) {
  GamepadTracker tracker;
  Poll(tracker, 0, Bit(GamepadButton::South), {-1.0f});
  // One event, not two: pad 1's stick is at zero, where it starts, and pad 0's held South does not
  // hide this press.
  EXPECT_EQ(Poll(tracker, 1, Bit(GamepadButton::South)).size(), 1u) << "pad 1 is its own";
  std::vector<InputEvent> out;
  tracker.Remove(0, 2.0, out);
  // One event for the held button and one bringing the stick from -1 back to 0. Pad 1 still holds
  // its South and adds nothing.
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0].type, InputType::ButtonUp);
  EXPECT_EQ(out[1].type, InputType::Axis);
  EXPECT_EQ(out[1].value, 0.0f);
  out.clear();
  // kPads is the first index past the end and -1 lies before the start. Each call holds a button,
  // which on a fresh valid pad would give an event, so empty output shows the index was turned
  // away.
  tracker.Update(GamepadTracker::kPads, {Bit(GamepadButton::South), {}}, 0.0, out);
  tracker.Update(-1, {Bit(GamepadButton::South), {}}, 0.0, out);
  EXPECT_TRUE(out.empty()) << "pads past the tracker's are ignored";
}

}  // namespace
