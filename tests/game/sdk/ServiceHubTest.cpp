/*
 * Runs the service hub against real store files in a temporary folder and checks that its records
 * in memory stay bounded, that its outbox empties on scene loads and outlives a run, and that an
 * unreadable outbox file is replaced. The store is opened and given to the engine before the hub
 * is first required, because the outbox lives beside the store file.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "engine/core/Engine.h"
#include "engine/store/Store.h"
#include "game/sdk/ServiceHub.h"

using Tarnwick::SDK::ServiceHub;
using testing::HasSubstr;

namespace {

namespace fs = std::filesystem;

std::vector<std::string> Warnings(const engine::Log& log) {
  std::vector<std::string> lines;
  for (const engine::LogLine& line : log.Lines())
    if (line.level == engine::LogLevel::Warning) lines.push_back(line.text);
  return lines;
}

// A store file in a folder of its own: the outbox lives beside it.
class ServiceHubTest : public testing::Test {
 protected:
  void SetUp() override {
    // A random suffix gives each test its own folder, so no outbox is left over from another run.
    dir = fs::temp_directory_path() / ("fallline-hub-" + std::to_string(std::random_device{}()));
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }

  fs::path OutboxFile() const { return dir / "analytics-outbox.db"; }

  fs::path dir;
};

TEST_F(ServiceHubTest, ALongSessionKeepsRecentRecordsAndAnOutboxThatDelivers) {
  {
    // The inner scope ends the first run: store and engine are destroyed before the same files are
    // opened again.
    engine::Engine engine;
    auto store = engine::Store::Open(dir / "progress.db", engine.log());
    engine.SetStore(store.get());
    ServiceHub& hub = engine.RequireSystem<ServiceHub>();
    constexpr int kLevels = 2500;
    for (int level = 1; level <= kLevels; ++level) {
      hub.PublisherLevelStart(level, 1);
      hub.SocialInitialize();
      // Each level start leaves one record in the outbox and the social call leaves none, so 25
      // wait at every load, 100 times over.
      if (level % 25 == 0) {
        EXPECT_EQ(hub.outbox().Count(), 25);
        engine.LoadSceneNow("Menu");  // each scene load delivers what waits
        EXPECT_EQ(hub.outbox().Count(), 0);
      }
    }
    // The history may grow past kKeptEvents but stays under twice that, and the newest record is
    // always at the end.
    EXPECT_GE(hub.analyticsEvents().size(), ServiceHub::kKeptEvents);
    EXPECT_LT(hub.analyticsEvents().size(), 2 * ServiceHub::kKeptEvents);
    EXPECT_EQ(hub.analyticsEvents().back().level, kLevels);
    EXPECT_LT(hub.calls().size(), 2 * ServiceHub::kKeptEvents);
    EXPECT_EQ(hub.calls().back().service, "social");
    hub.PublisherLevelComplete(kLevels, 1);  // still waiting when the run ends
  }
  // The next run finds only what was never delivered.
  engine::Engine engine;
  auto store = engine::Store::Open(dir / "progress.db", engine.log());
  engine.SetStore(store.get());
  EXPECT_EQ(engine.RequireSystem<ServiceHub>().outbox().Count(), 1);
  EXPECT_TRUE(Warnings(engine.log()).empty());
}

TEST_F(ServiceHubTest, AGarbageOutboxIsSetAsideWithOneWarning) {
  std::string garbage(5000, '\0');
  // The fixed seed writes the same 5000 bytes on every run.
  std::mt19937 random(3);
  for (char& c : garbage) c = static_cast<char>(random());
  // The temporary stream closes at the end of this statement, so the bytes are in the file before
  // the hub opens it.
  std::ofstream(OutboxFile(), std::ios::binary) << garbage;

  engine::Engine engine;
  auto store = engine::Store::Open(dir / "progress.db", engine.log());
  engine.SetStore(store.get());
  ServiceHub& hub = engine.RequireSystem<ServiceHub>();
  hub.PublisherGameStart();
  EXPECT_EQ(hub.outbox().Count(), 1);

  const std::vector<std::string> warnings = Warnings(engine.log());
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_THAT(warnings[0], HasSubstr(OutboxFile().string()));
  std::vector<fs::path> aside;
  for (const auto& entry : fs::directory_iterator(dir))
    if (entry.path().filename().string().starts_with("analytics-outbox.db.broken-"))
      aside.push_back(entry.path());
  ASSERT_EQ(aside.size(), 1u);
  EXPECT_THAT(warnings[0], HasSubstr(aside[0].string()));
  std::ifstream in(aside[0], std::ios::binary);
  std::ostringstream kept;
  kept << in.rdbuf();
  // The old file is kept byte for byte under its new name.
  EXPECT_EQ(kept.str(), garbage);
}

}  // namespace
