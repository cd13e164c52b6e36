// A settings row steps its setting within its range and shows it; an unknown name is a
// switch of the game's own in the store.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/app/Settings.h"
#include "engine/core/Engine.h"
#include "engine/store/Store.h"
#include "engine/ui/RichTextLabel.h"
#include "game/core/ui/SettingRow.h"
#include "tests/game/support/GameFixtures.h"

namespace {

using Kestrel::Core::UI::SettingRow;

class SettingRowTest : public testing::Test {
 protected:
  void SetUp() override {
    store = engine::Store::OpenInMemory(engine.log());
    engine.SetStore(store.get());
    testing_support::AddSilentAudio(engine);
    engine.AddSystem<engine::Settings>(engine, nullptr);
  }
  SettingRow& Row(const std::string& setting) {
    engine::SceneObject& object = engine.scene().Spawn(setting);
    auto& row = object.AddComponent<SettingRow>();
    row.setting = setting;
    row.value = &engine.scene().Spawn("Value", &object).AddComponent<engine::RichTextLabel>();
    return row;
  }

  engine::Engine engine;
  std::unique_ptr<engine::Store> store;
};

TEST_F(SettingRowTest, StepsStayInTheirRangesAndTheLabelFollows) {
  struct Case {
    std::string setting;
    std::vector<int> steps;  // +1 Increase, -1 Decrease
    std::string shown;
  };
  const std::vector<Case> cases = {
      {"MasterVolume", {-1, -1}, "80%"},
      {"MusicVolume", {+1}, "100%"},  // already at the top
      {"EffectsVolume", std::vector<int>(12, -1), "0%"},
      {"Sensitivity", {+1, +1}, "1.50x"},
      {"Sensitivity", std::vector<int>(20, -1), "0.25x"},
      {"Sensitivity", std::vector<int>(20, +1), "3.00x"},
      {"RenderScale", {-1}, "100%"},  // from Auto, down
      {"RenderScale", {-1, -1, -1, -1, -1}, "50%"},
      {"RenderScale", {-1, -1, +1, +1}, "Auto"},
      {"Mute", {+1}, "On"},
      {"Mute", {-1, -1}, "Off"},  // either button toggles
      {"Ghost", {+1}, "On"},      // the game's own switch
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setting);
    store->DeleteAll();
    engine.GetSystem<engine::Settings>()->Reload();
    SettingRow& row = Row(c.setting);
    for (int step : c.steps) step > 0 ? row.Increase() : row.Decrease();
    EXPECT_EQ(row.value->text, c.shown);
  }
  EXPECT_EQ(store->GetInt("settings.ghost"), 1);
}

}  // namespace
