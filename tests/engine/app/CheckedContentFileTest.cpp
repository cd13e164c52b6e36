/*
 * Checks the file that remembers which content has already passed its check. One test calls
 * Remember and Knows directly; another goes through ContentLibrary::Load, which receives the
 * memory and throws ContentError for bad content. Both work in a temporary folder that the fixture
 * creates with a small valid content root and a registry holding one component type. The last test
 * looks at the form of the program's build id.
 */
#include "engine/app/CheckedContentFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "engine/content/Reflection.h"
#include "engine/core/Component.h"

namespace {

namespace fs = std::filesystem;

class Probe : public engine::Component {
  FALLLINE_COMPONENT(Probe)

 public:
  float speed = 1.0f;
  static void Describe(engine::TypeBuilder<Probe>& t) { t.Field("speed", &Probe::speed); }
};

class CheckedContentFileTest : public testing::Test {
 protected:
  void SetUp() override {
    // The random number keeps test processes that run side by side out of each other's folders.
    dir = fs::temp_directory_path() / ("fallline-checked-" + std::to_string(std::random_device{}()));
    fs::create_directories(dir / "content");
    types.Add<Probe>();
    Write("scenes.json", R"({"scenes": ["Main"]})");
    Write("scenes/Main.json", R"({"objects": [{"name": "P", "components": [{"type": "Probe"}]}]})");
  }
  void TearDown() override { fs::remove_all(dir); }
  void Write(const std::string& relative, const std::string& text) {
    fs::create_directories((dir / "content" / relative).parent_path());
    // The temporary stream closes at the end of the statement, so the text is in the file before
    // the next load reads it.
    std::ofstream(dir / "content" / relative) << text;
  }
  // Only ContentError counts as a refusal; another exception escapes and fails the test.
  bool Loads(engine::ContentCheckMemory& memory) {
    try {
      engine::ContentLibrary::Load(dir / "content", types, &memory);
      return true;
    } catch (const engine::ContentError&) {
      return false;
    }
  }

  fs::path dir;
  engine::TypeRegistry types;
};

// Remembers a fingerprint for its own build only, across instances (runs), and keeps the
// newest few.
TEST_F(CheckedContentFileTest, RemembersFingerprintsOfOneBuildAcrossRuns) {
  const fs::path file = dir / "cache" / "checked-content";
  engine::CheckedContentFile first(file, "build1");
  EXPECT_FALSE(first.Knows(7));
  first.Remember(7);
  // A new instance can know 7 only from the file, whose parent folder "cache" did not exist at the
  // start.
  EXPECT_TRUE(engine::CheckedContentFile(file, "build1").Knows(7));
  EXPECT_FALSE(engine::CheckedContentFile(file, "build1").Knows(8));
  EXPECT_FALSE(engine::CheckedContentFile(file, "build2").Knows(7));

  engine::CheckedContentFile later(file, "build1");
  // Stores 40 values, 100 to 139, after the 7. The newest must survive and the oldest must be
  // gone, so the file may keep at most 40.
  for (uint64_t f = 100; f < 140; ++f) later.Remember(f);
  EXPECT_TRUE(later.Knows(139));
  EXPECT_FALSE(later.Knows(7));  // pushed out by newer ones
}

// Only content that passed the check is remembered; content the memory knows loads without
// being built, and a changed file is checked again (and refused when it is bad).
TEST_F(CheckedContentFileTest, OnlyContentThatPassedIsRememberedAndAChangeIsCheckedAgain) {
  engine::CheckedContentFile memory(dir / "checked-content", "build1");
  Write("scenes/Main.json",
        R"({"objects": [{"name": "P", "components": [{"type": "Probe", "speed": "x"}]}]})");
  EXPECT_FALSE(Loads(memory));
  EXPECT_FALSE(fs::exists(dir / "checked-content"));

  Write("scenes/Main.json",
        R"({"objects": [{"name": "P", "components": [{"type": "Probe", "speed": 2}]}]})");
  EXPECT_TRUE(Loads(memory));
  EXPECT_TRUE(fs::exists(dir / "checked-content"));
  EXPECT_TRUE(Loads(memory));

  Write("scenes/Main.json",
        R"({"objects": [{"name": "P", "components": [{"type": "Probe", "speed": "y"}]}]})");
  // The fingerprint of the good version is still remembered here, so the refusal shows that it
  // does not cover the changed text.
  EXPECT_FALSE(Loads(memory));
}

TEST(CheckedContentFileBuildTest, TheProgramHasABuildId) {
  const std::string id = engine::CheckedContentFile::ProgramBuildId();
  // Also rules out an empty id, which would pass the search for characters that are not lowercase
  // hex digits.
  EXPECT_GE(id.size(), 16u);
  EXPECT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos);
}

}  // namespace
