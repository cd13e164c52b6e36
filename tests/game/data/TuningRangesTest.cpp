/*
 * Loads a throwaway content folder once per bad asset and compares the whole ContentError text, so
 * the file path, the JSON path and the wording must all match. The cases share one folder and one
 * type registry, each overwriting the same asset file.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "engine/content/ContentLibrary.h"
#include "game/core/data/LevelData.h"
#include "game/core/data/MenuData.h"
#include "game/core/data/PlayerData.h"

namespace {

namespace fs = std::filesystem;

// Tuning values that once took all memory, made a level unfinishable or divided by zero.
TEST(TuningRangesTest, HostileTuningIsRefusedAtLoadWithTheFieldAndTheRange) {
  const fs::path root =
      fs::temp_directory_path() / ("fallline-tuning-" + std::to_string(std::random_device{}()));
  fs::create_directories(root / "assets");
  std::ofstream(root / "scenes.json") << R"({"scenes": []})";
  engine::TypeRegistry types;
  types.Add<Kestrel::Core::Data::PlayerData>()
      .Add<Kestrel::Core::Data::MenuData>()
      .Add<Kestrel::Core::Data::LevelData>();

  // 1e39 exceeds the largest 32-bit float, about 3.4e38, so it gets the float message, while 5000
  // fits a float and fails the 0 to 1000 range.
  const struct {
    const char* asset;
    const char* problem;
  } cases[] = {
      {R"({"type": "PlayerData", "checkpointPointerMaxCount": 99999999999})",
       "/checkpointPointerMaxCount: expected a number from 0 to 100"},
      {R"({"type": "PlayerData", "maxSpeed": 1e39})",
       "/maxSpeed: expected a number within the range of a 32-bit float"},
      {R"({"type": "PlayerData", "maxSpeed": 5000})",
       "/maxSpeed: expected a number from 0 to 1000"},
      {R"({"type": "MenuData", "levelsOnScreenAmmount": 0})",
       "/levelsOnScreenAmmount: expected an integer from 1 to 100"},
      {R"({"type": "LevelData", "levelTasks": [{"taskType": "JumpCount"}]})",
       "/levelTasks/0: LevelTask needs \"required\""},
  };
  for (const auto& c : cases) {
    // The temporary stream closes when this statement ends, so the text is on disk before Load
    // reads it.
    std::ofstream(root / "assets" / "tuning.json", std::ios::trunc) << c.asset;
    // Remains if Load throws nothing, making the comparison below fail readably.
    std::string message = "(loaded without error)";
    try {
      engine::ContentLibrary::Load(root, types);
    } catch (const engine::ContentError& error) {
      message = error.what();
    }
    EXPECT_EQ(message, (root / "assets" / "tuning.json").generic_string() + ": " + c.problem);
  }
  fs::remove_all(root);
}

}  // namespace
