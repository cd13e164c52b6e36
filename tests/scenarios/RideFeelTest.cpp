// How the ride feels, measured frame by frame on the game's content with the test courses:
// the rider rests on the snow, and leaves it only where the course throws it.

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "engine/app/App.h"
#include "game/GameProgram.h"
#include "tests/scenarios/TestCourses.h"
#include "tools/RideTrace.h"

namespace {

using fallline::tools::RideSummary;
using fallline::tools::RideTrace;

class RideFeelTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "fallline-ride-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir = pattern;
    content = scenario_test::CopyContentWithTestCourses(dir);
  }
  void TearDown() override { std::filesystem::remove_all(dir); }

  // A headless run of the game scene with the recorder; `extra` are further options.
  RideSummary Ride(RideTrace& trace, const std::string& seconds, std::vector<std::string> extra) {
    const engine::Program program = trace.Instrument(fallline::GameProgram());
    std::vector<std::string> args = {"--headless",
                                     "--content",
                                     content.string(),
                                     "--scene",
                                     "Test Level",
                                     "--seconds",
                                     seconds,
                                     "--save",
                                     (dir / "progress.db").string()};
    args.insert(args.end(), extra.begin(), extra.end());
    std::ostringstream out, err;
    EXPECT_EQ(engine::RunProgram(args, program, out, err), 0) << err.str();
    return trace.summary();
  }
  static std::string Script(const std::string& name) {
    return (std::filesystem::path(FALLLINE_SOURCE_DIR) / "tests/scenarios" / name).string();
  }

  std::filesystem::path dir;
  std::filesystem::path content;
};

TEST_F(RideFeelTest, ASlalomOnAnOpenSlopeNeverLeavesTheSnow) {
  // 10 s of a smooth slalom, the board turning all the time, on the slope with nothing on it.
  RideTrace trace({.bareSlope = true});
  const RideSummary ride = Ride(trace, "12", {"--input", Script("slalom.json")});
  ASSERT_GT(ride.racingSteps, 450);
  EXPECT_EQ(ride.airborneSteps, 0);
  EXPECT_EQ(ride.landings, 0);
  EXPECT_LE(ride.maxHeight - ride.minHeight, 0.001f);  // world units: within a millimetre
  ASSERT_GT(ride.racingFrames, 500);
  EXPECT_EQ(ride.sprayDropFrames, 0);
}

TEST_F(RideFeelTest, OnTheFirstTestCourseEveryRidgeLaunchesAndEveryJumpLandsOnce) {
  // The autopilot crosses both ridges and takes both ramps before 40 s.
  RideTrace trace;
  const RideSummary ride = Ride(trace, "40", {"--autopilot"});
  EXPECT_EQ(ride.ridgeCrossings, 2);
  EXPECT_EQ(ride.ridgeLaunches, ride.ridgeCrossings);
  EXPECT_EQ(ride.jumps, 4);
  EXPECT_EQ(ride.landings, ride.jumps);
  EXPECT_EQ(ride.sprayDropFrames, 0);
}

}  // namespace
