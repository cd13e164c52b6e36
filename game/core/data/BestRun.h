#pragma once

#include <glm/vec3.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Kestrel::Core::Data {

// Where the rider was at the start of one physics step of a race.
struct RiderPathSample {
  glm::vec3 position{0.0f};  // world units, the rider's body
  float angle = 0.0f;        // degrees, the board's turn
};

// A level's best run, as the store keeps it (blob "level{i}bestrun"): its race time, the
// content it was ridden on, the recording of the game scene up to the finish, and the
// rider's path through the race, one sample per physics step from the first touch. The
// ghost rides the path; a replay plays the recording.
struct BestRun {
  static constexpr std::string_view kKey = "level{0}bestrun";

  int32_t raceTime = 0;         // hundredths of a second
  std::string content;          // the content's identity when it was ridden
  float physicsStep = 0.02f;    // seconds between path samples
  std::string recording;        // engine::FrameWriter bytes
  std::vector<RiderPathSample> path;

  // Positions keep 1/1024 of a world unit and angles 1/100 of a degree: a minute of riding
  // at 50 steps a second is some 20 KB.
  std::string Encode() const;
  // Empty for bytes that are not a best run of this version (damaged, or older).
  static std::optional<BestRun> Decode(std::string_view bytes);
};

}  // namespace Kestrel::Core::Data
