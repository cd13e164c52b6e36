#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "game/core/data/BestRun.h"

using Kestrel::Core::Data::BestRun;
using Kestrel::Core::Data::RiderPathSample;

namespace {

BestRun SampleRun() {
  BestRun run;
  run.raceTime = 2708;
  run.content = "8aae94769dbd607c";
  run.physicsStep = 0.02f;
  constexpr char kRecording[] = "fallline-run 1\n\0\xff frames";
  run.recording = std::string(kRecording, sizeof kRecording - 1);
  // Down a course and back up a ridge, the board swinging both ways.
  for (int i = 0; i < 1500; ++i) {
    const float t = static_cast<float>(i) * 0.02f;
    run.path.push_back({{12.0f * std::sin(t), -18.5f * t, 0.5f + std::fabs(std::sin(t * 3.0f))},
                        42.0f * std::cos(t * 0.7f)});
  }
  return run;
}

TEST(BestRunTest, ARunReadsBackWithItsPathCloseAndEverythingElseExact) {
  const BestRun run = SampleRun();
  const std::string bytes = run.Encode();
  // Half a minute of riding stays far below the 64 KB a level may take.
  EXPECT_LT(bytes.size(), 16u * 1024u);
  const std::optional<BestRun> back = BestRun::Decode(bytes);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->raceTime, run.raceTime);
  EXPECT_EQ(back->content, run.content);
  EXPECT_EQ(back->physicsStep, run.physicsStep);
  EXPECT_EQ(back->recording, run.recording);
  ASSERT_EQ(back->path.size(), run.path.size());
  for (size_t i = 0; i < run.path.size(); ++i) {
    // Rounded once per sample, never accumulated along the path.
    for (int axis = 0; axis < 3; ++axis)
      ASSERT_NEAR(back->path[i].position[axis], run.path[i].position[axis], 0.5f / 1024.0f) << i;
    ASSERT_NEAR(back->path[i].angle, run.path[i].angle, 0.005f) << i;
  }
}

TEST(BestRunTest, DamagedOrForeignBytesAreNoRun) {
  const std::string bytes = SampleRun().Encode();
  // Every cut short, and a few others.
  for (size_t length = 0; length < bytes.size(); length += 1 + length / 8)
    EXPECT_FALSE(BestRun::Decode(bytes.substr(0, length))) << length;
  EXPECT_FALSE(BestRun::Decode(bytes + "x"));
  EXPECT_FALSE(BestRun::Decode("fallline-best 2\n" + bytes.substr(16)));
  EXPECT_FALSE(BestRun::Decode(std::string(200, '\xff')));
  BestRun noStep = SampleRun();
  noStep.physicsStep = 0.0f;
  EXPECT_FALSE(BestRun::Decode(noStep.Encode()));
}

}  // namespace
