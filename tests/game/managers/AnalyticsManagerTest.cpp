/*
 * Checks that each of four analytics reports writes one log line and queues one event in the
 * service hub, in call order.
 */
#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "game/sdk/AnalyticsManager.h"
#include "game/sdk/ServiceHub.h"

using Tarnwick::Analytics::Managers::AnalyticsManager;

namespace {

TEST(AnalyticsManagerTest, EachReportLogsItsLineAndReachesTheOutbox) {
  engine::Engine engine;
  AnalyticsManager::LevelStart(engine, 1, 1);
  AnalyticsManager::LevelComplete(engine, 2, 3);
  AnalyticsManager::LevelFail(engine, 4, 5);
  AnalyticsManager::SetTaskCompleted(engine, 3, 1);

  const auto& lines = engine.log().Lines();
  // An exact count also shows that no report logs a second line, and ASSERT guards the indexing
  // below.
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0].text, "Level 1 started. Current attempt: 1");
  EXPECT_EQ(lines[1].text, "Level 2 completed. Current attempt: 3");
  EXPECT_EQ(lines[2].text, "Level 4 failed. Current attempt: 5");
  EXPECT_EQ(lines[3].text, "Level 3 task 1 completed");

  auto& hub = engine.RequireSystem<Tarnwick::SDK::ServiceHub>();
  ASSERT_EQ(hub.analyticsEvents().size(), 4u);
  EXPECT_EQ(hub.analyticsEvents()[0].event, "LevelStart");
  EXPECT_EQ(hub.analyticsEvents()[3].event, "Design");
  // The level and task arguments, 3 and 1, are joined into a single id.
  EXPECT_EQ(hub.analyticsEvents()[3].id, "Level3:Task1");
  EXPECT_EQ(hub.outbox().Count(), 4);
}

}  // namespace
