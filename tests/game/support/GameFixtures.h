#pragma once

// Small pieces that many game tests build the same way: the medal colours, a task-data
// table, a silent audio system and a level template made in code.

#include <glm/vec4.hpp>

#include <initializer_list>
#include <memory>
#include <string>

#include "engine/audio/AudioSystem.h"
#include "engine/core/Engine.h"
#include "engine/ui/Font.h"
#include "engine/ui/UiSystem.h"
#include "game/core/data/ColorData.h"
#include "game/core/data/LevelData.h"
#include "game/core/data/TaskData.h"
#include "game/core/entities/Level.h"
#include "tests/game/support/CodeTemplate.h"

namespace testing_support {

// The completion colours: white up to 1 %, then bronze, silver and gold.
inline const glm::vec4 kWhite{1.0f};
inline const glm::vec4 kBronze{0.8f, 0.5f, 0.2f, 1.0f};
inline const glm::vec4 kSilver{0.75f, 0.75f, 0.8f, 1.0f};
inline const glm::vec4 kGold{1.0f, 0.85f, 0.0f, 1.0f};

inline void FillMedalColors(Kestrel::Core::Data::ColorData& colors) {
  colors.bronzeColor = kBronze;
  colors.silverColor = kSilver;
  colors.goldColor = kGold;
}

// "white", "bronze", "silver", "gold", or "other".
inline std::string MedalName(const glm::vec4& color) {
  if (color == kWhite) return "white";
  if (color == kBronze) return "bronze";
  if (color == kSilver) return "silver";
  if (color == kGold) return "gold";
  return "other";
}

// One row per task type, each with the same sprite index 3 and no increase animation.
inline void FillTaskData(Kestrel::Core::Data::TaskData& taskData,
                         std::initializer_list<Kestrel::Core::Data::LevelTask::Type> types) {
  for (Kestrel::Core::Data::LevelTask::Type type : types)
    taskData.data.push_back({type, 3, 0.0f, 0.0f});
}

// An audio system that keeps its bookkeeping and plays nothing.
inline engine::AudioSystem& AddSilentAudio(engine::Engine& engine) {
  engine::AudioSettings silent;
  silent.output = engine::AudioOutput::None;
  return engine.AddSystem<engine::AudioSystem>(engine, silent);
}

// The UI with the game's default font, as the program gives it from the content.
inline engine::UiSystem& AddUiWithContentFont(engine::Engine& engine) {
  static const std::unique_ptr<engine::Font> font =
      engine::Font::LoadFile(FALLLINE_SOURCE_DIR "/content/fonts/DejaVuSans.ttf");
  engine::UiSystem& ui = engine.RequireSystem<engine::UiSystem>();
  ui.SetDefaultFont(font.get());
  return ui;
}

// A level template: an object `name` with a Level component on `levelData`.
inline std::unique_ptr<CodeTemplate> MakeLevelTemplate(Kestrel::Core::Data::LevelData* levelData,
                                                       std::string name = "Level") {
  return std::make_unique<CodeTemplate>(
      [levelData, name](engine::Scene& scene, engine::SceneObject* parent) -> engine::SceneObject& {
        engine::SceneObject& root = scene.CreateObject(name, parent);
        root.AddComponent<Kestrel::Core::Entities::Level>().levelData = levelData;
        return root;
      });
}

}  // namespace testing_support
