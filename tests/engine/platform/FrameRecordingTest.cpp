/*
 * Checks that a recorded run reads back equal to what was written, stays small, and is refused
 * with a useful message when its bytes are bad. SampleStart and SampleFrames supply the round
 * trip: FrameWriter turns them into bytes, and RecordedFrames gives them back both as a whole list
 * and one frame at a time. The frames must be built from the same start the writer gets, because
 * some event times follow the clock that begins there.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>
#include <string>

#include "engine/platform/FrameRecording.h"

using engine::FrameInput;
using engine::InputEvent;
using engine::InputType;
using engine::Key;

namespace {

// The scene name and one store key contain spaces and one store value is negative, so a reader
// that splits fields at blanks or drops signs fails the comparison.
engine::RunStart SampleStart() {
  engine::RunStart start;
  start.version = "0.2.0";
  start.content = "00ff00ff00ff00ff";
  start.seed = 1592651789;
  start.fps = 60;
  start.scene = "Test Level";
  start.unscaledTime = 12.000000447034836;
  start.scaledTime = 3.25;
  start.accumulator = 0.0066666677594184875;
  start.timeScale = 0.0f;
  start.store = {{"currentlevel", 5}, {"level5besttime", -7}, {"key with spaces", 1}};
  return start;
}

// Frames with one of every kind of event, runs of quiet frames, and values that only read
// back exactly when every bit is kept.
std::vector<FrameInput> SampleFrames(const engine::RunStart& start) {
  std::vector<FrameInput> frames(8);
  double clock = start.unscaledTime;
  for (size_t i = 0; i < frames.size(); ++i) {
    frames[i].realStep = 1.0f / 60.0f;
    frames[i].drawableSize = {720, 1280};
  }
  // The clock moves on by a frame's step before that frame's events are stamped, so an event at
  // `clock` carries the time at the end of its own frame. Steps must be set before this, and
  // frames without events still have to be added in, as frame 1 is below.
  clock += frames[0].step();
  frames[0].events.push_back(InputEvent::Pointer(InputType::PointerDown, 0, {360.1f, 1e-7f}, 0.1));
  frames[0].events.push_back(InputEvent::KeyEvent(InputType::KeyDown, Key::Right, 1.0 / 3.0));
  frames[0].events.push_back(InputEvent::ClickOn("UI/Finish Screen/Buttons/Next", clock));
  clock += frames[1].step() + frames[2].step();
  // Drags at the engine's clock that keep their height: the common case, kept short.
  frames[2].events.push_back(InputEvent::Pointer(InputType::Drag, 0, {361.5f, 1e-7f}, clock));
  frames[2].events.push_back(InputEvent::Pointer(InputType::Drag, 3, {-5.5f, 3.25e9f}, clock));
  frames[3].realStep = 0.0171234567f;
  frames[3].focus = engine::FocusChange::Lost;
  InputEvent axis;
  axis.type = InputType::Axis;
  axis.id = 1;
  axis.control = 3;
  axis.value = -0.333333343f;
  // The smallest positive double; it would become zero if the time passed through a float.
  axis.time = std::numeric_limits<double>::denorm_min();
  frames[3].events.push_back(axis);
  frames[4].realStep = frames[3].realStep;
  frames[4].drawableSize = {1080, 1920};
  // Frame 5 repeats the step and size of frame 4 and has no events, which puts a single quiet
  // frame between busy ones.
  frames[5].realStep = frames[3].realStep;
  frames[5].drawableSize = {1080, 1920};
  frames[6].realStep = frames[3].realStep;
  frames[6].drawableSize = {1080, 1920};
  frames[6].events.push_back(InputEvent::Pointer(InputType::PointerUp, 3, {-5.5f, 3.25e9f}, -1.0));
  // Frame 7 still has the step and size from the loop at the top, so both change back in the same
  // frame that quits and regains focus.
  frames[7].quit = true;
  frames[7].focus = engine::FocusChange::Gained;
  FrameInput quiet;
  quiet.realStep = 1.0f / 60.0f;
  quiet.drawableSize = {720, 1280};
  // The recording ends on quiet frames with no busy one after them, so a run of them still open at
  // the end must be written out too.
  frames.insert(frames.end(), 3, quiet);
  return frames;
}

TEST(FrameRecordingTest, ARecordingReadsBackIntoTheSameStartAndFrames) {
  const engine::RunStart start = SampleStart();
  engine::FrameWriter writer(start);
  for (const FrameInput& frame : SampleFrames(start)) writer.Write(frame);
  // Eight frames plus three quiet ones: quiet frames count one by one, however they are stored.
  EXPECT_EQ(writer.framesWritten(), 11u);

  std::istringstream in(writer.bytes());
  engine::RecordedFrames recording = engine::RecordedFrames::Read(in, "run.rec");
  EXPECT_EQ(recording.start(), start);
  EXPECT_EQ(recording.frames(), SampleFrames(start));

  // As a reader, each frame replaces the one the driver made; past the end nothing changes.
  FrameInput frame;
  // The step and the stray event are leftovers on purpose: if ReadFrame added to the frame instead
  // of replacing it, the first comparison would fail.
  frame.realStep = 0.5f;
  frame.events.push_back(InputEvent::Pointer(InputType::PointerUp, 4, {}));
  for (const FrameInput& expected : SampleFrames(start)) {
    ASSERT_FALSE(recording.atEnd());
    recording.ReadFrame(frame);
    EXPECT_EQ(frame, expected);
  }
  EXPECT_TRUE(recording.atEnd());
  recording.ReadFrame(frame);
  EXPECT_EQ(frame, SampleFrames(start).back());
}

TEST(FrameRecordingTest, AMinuteOfSteeringTakesAFewBytesAnEvent) {
  // A finger held for a minute at 60 frames a second, moved every third frame.
  engine::RunStart start;
  engine::FrameWriter writer(start);
  FrameInput frame;
  frame.realStep = 1.0f / 60.0f;
  double clock = 0.0;
  size_t events = 0;
  for (int i = 0; i < 3600; ++i) {
    frame.events.clear();
    clock += frame.step();
    // 3600 frames with an event on every third make 1200 events, one press and 1199 drags. The
    // height stays at 900 throughout.
    if (i % 3 == 0) {
      const InputType type = i == 0 ? InputType::PointerDown : InputType::Drag;
      const float x = 360.0f + 80.0f * std::sin(static_cast<float>(i) / 90.0f);
      frame.events.push_back(InputEvent::Pointer(type, 0, {x, 900}, clock));
      ++events;
    }
    writer.Write(frame);
  }
  const std::string bytes = writer.bytes();
  EXPECT_LE(bytes.size(), 8u * 1024u);
  // Whole-number division lets this pass up to 10799 bytes, so the 8192 above is the tighter
  // limit, about 6.8 bytes an event with the header and quiet frames included.
  EXPECT_LE(bytes.size() / events, 8u);
  EXPECT_EQ(engine::RecordedFrames::Parse(bytes, "run.rec").frames().size(), 3600u);
}

// The bytes of a literal, NULs included.
template <size_t N>
std::string Bytes(const char (&literal)[N]) {
  // N counts the literal's closing NUL, which is dropped. Building the string from the pointer
  // alone would stop at the first NUL inside, leaving one byte of "\x21\x00\x00".
  return std::string(literal, N - 1);
}

TEST(FrameRecordingTest, ABadRecordingIsRefusedWithWhereItStopped) {
  const std::string header = "fallline-run 1\nscene Test Level\n";
  const std::string frames = "frames\n";
  struct Case {
    std::string bytes;
    std::string message;
  };
  // Literals are split before readable text because a hex escape takes in every hex digit that
  // follows: "\x09abc" would be read as one escape, not a byte and three letters.
  const Case cases[] = {
      {"", "run.rec:1: not a recording of a run"},
      {"fallline-frames 1\nframe 0.1 720 1280 0 none 0\n", "run.rec:1: not a recording of a run"},
      {"fallline-run 7\n", "run.rec:1: recorded in format 7; this program reads format 1"},
      {header, "run.rec:3: the recording ends before its frames"},
      {header + "seed -3\n" + frames, "run.rec:3: expected the seed, found \"-3\""},
      {header + "clock 1 2 3\n" + frames, "run.rec:3: expected the time scale, found \"\""},
      {header + "weather fair\n" + frames, "run.rec:3: unknown line \"weather\""},
      // A frame: its flags (0x21: a step and events), the step (1.0f), then the events.
      {header + frames + Bytes("\x81\x05"), "quiet frames before the first frame"},
      {header + frames + Bytes("\x00"), "the first frame has no step"},
      {header + frames + Bytes("\x18"), "focus both lost and gained"},
      {header + frames + Bytes("\x21\x00\x00\x80\x3f\x02\x00"),
       "the recording ends inside a frame"},
      {header + frames + Bytes("\x21\x00\x00\x80\x3f\x01\x7e"), "unknown event type 14"},
      {header + frames + Bytes("\x21\x00\x00\x80\x3f\x01\xf4\x02\x04" "Meta"),
       "unknown key \"Meta\""},
      {header + frames + Bytes("\x21\x00\x00\x80\x3f\x01\xf3\x10\x09" "abc"),
       "the target runs past the end"},
  };
  for (const Case& c : cases) {
    try {
      engine::RecordedFrames::Parse(c.bytes, "run.rec");
      // Reached only when Parse accepts the bytes. The loop goes on, so one run shows every case
      // that is wrong.
      ADD_FAILURE() << "accepted: " << c.bytes;
    } catch (const engine::RecordingError& error) {
      EXPECT_THAT(error.what(), testing::HasSubstr(c.message)) << c.bytes;
    }
  }
}

}  // namespace
