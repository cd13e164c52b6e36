#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <limits>
#include <sstream>
#include <string>

#include "engine/platform/FrameRecording.h"

using engine::FrameInput;
using engine::InputEvent;
using engine::InputType;
using engine::Key;

namespace {

// Frames with one of every kind of event, and values that only read back exactly when
// every digit is kept.
std::vector<FrameInput> SampleFrames() {
  std::vector<FrameInput> frames(3);
  frames[0].realStep = 1.0f / 60.0f;
  frames[0].drawableSize = {720, 1280};
  frames[0].events.push_back(InputEvent::Pointer(InputType::PointerDown, 0, {360.1f, 1e-7f}, 0.1));
  frames[0].events.push_back(InputEvent::KeyEvent(InputType::KeyDown, Key::Right, 1.0 / 3.0));
  frames[0].events.push_back(InputEvent::ClickOn("UI/Finish Screen/Buttons/Next", 2.5));
  frames[1].realStep = 0.0171234567f;
  frames[1].focus = engine::FocusChange::Lost;
  InputEvent axis;
  axis.type = InputType::Axis;
  axis.id = 1;
  axis.control = 3;
  axis.value = -0.333333343f;
  axis.time = std::numeric_limits<double>::denorm_min();
  frames[1].events.push_back(axis);
  frames[1].events.push_back(InputEvent::Pointer(InputType::Drag, 12, {-5.5f, 3.25e9f}));
  frames[2].quit = true;
  frames[2].focus = engine::FocusChange::Gained;
  return frames;
}

TEST(FrameRecordingTest, ARecordedStreamReadsBackIntoTheSameFrames) {
  std::ostringstream out;
  engine::FrameWriter writer(out);
  for (const FrameInput& frame : SampleFrames()) writer.Write(frame);
  EXPECT_EQ(writer.framesWritten(), 3u);

  std::istringstream in(out.str());
  engine::RecordedFrames recording = engine::RecordedFrames::Read(in, "run.frames");
  EXPECT_EQ(recording.frames(), SampleFrames());

  // As a reader, each frame replaces the one the driver made; past the end nothing changes.
  FrameInput frame;
  frame.realStep = 0.5f;
  frame.events.push_back(InputEvent::Pointer(InputType::PointerUp, 4, {}));
  for (const FrameInput& expected : SampleFrames()) {
    ASSERT_FALSE(recording.atEnd());
    recording.ReadFrame(frame);
    EXPECT_EQ(frame, expected);
  }
  EXPECT_TRUE(recording.atEnd());
  recording.ReadFrame(frame);
  EXPECT_EQ(frame, SampleFrames().back());
}

TEST(FrameRecordingTest, ABadRecordingIsRefusedWithTheLineItStoppedAt) {
  const std::string header = "fallline-frames 1\n";
  const std::string frame = "frame 0.016666668 720 1280 0 none 1\n";
  struct Case {
    std::string text;
    std::string message;
  };
  const Case cases[] = {
      {"", "run.frames:1: not a frame recording"},
      {"fallline-frames 2\n", "run.frames:1: not a frame recording"},
      {header + "frame x 720 1280 0 none 0\n", "run.frames:2: expected the real step"},
      {header + "frame 0.1 720 1280 2 none 0\n", "run.frames:2: quit should be 0 or 1"},
      {header + "frame 0.1 720 1280 0 away 0\n", "run.frames:2: unknown focus change \"away\""},
      {header + "frame 0.1 720 1280 0 none 0 9\n", "run.frames:2: unexpected \"9\""},
      {header + frame, "run.frames:3: the recording ends inside a frame's events"},
      {header + frame + "event hop 0 0 0 0 Unknown 0 0 0 \n", "unknown event type \"hop\""},
      {header + frame + "event keydown 0 0 0 0 Meta 0 0 0 \n", "run.frames:3: unknown key"},
      {header + frame + "event click 0 0 0 0 Unknown 0 0 4 abc\n", "should be 4 characters"},
      {header + frame + "event down 0 0 0\n", "run.frames:3: missing y"},
  };
  for (const Case& c : cases) {
    std::istringstream in(c.text);
    try {
      engine::RecordedFrames::Read(in, "run.frames");
      ADD_FAILURE() << "accepted: " << c.text;
    } catch (const engine::RecordingError& error) {
      EXPECT_THAT(error.what(), testing::HasSubstr(c.message)) << c.text;
    }
  }
}

}  // namespace
