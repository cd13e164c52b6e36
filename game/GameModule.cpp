/*
 * Connects the game to the engine: it registers the content types, asks for the systems the game
 * runs on, and adds two sections to the run report. The sections are functions that read the live
 * scene and the service hub when they are called, so they hold no state of their own. A scene may
 * have only some of the objects they look for, and a part of the report is left out when its
 * source is absent. Type registration needs only the registry, while the module setup needs the
 * engine as well.
 */
#include "game/GameModule.h"

#include "engine/app/RunReport.h"
#include "engine/content/TypeRegistry.h"
#include "engine/core/Engine.h"
#include "game/core/data/CameraData.h"
#include "game/core/data/CheckpointData.h"
#include "game/core/data/ColorData.h"
#include "game/core/data/GameData.h"
#include "game/core/data/LevelData.h"
#include "game/core/data/LevelPackData.h"
#include "game/core/data/MenuData.h"
#include "game/core/data/PlayerData.h"
#include "game/core/data/RandomSound.h"
#include "game/core/data/TaskData.h"
#include "game/core/entities/ChasingText.h"
#include "game/core/entities/Checkpoint.h"
#include "game/core/entities/DeathObject.h"
#include "game/core/entities/DestroyableObject.h"
#include "game/core/entities/DestroyableObjectDetector.h"
#include "game/core/entities/DestroyableObjectPart.h"
#include "game/core/entities/FinishObject.h"
#include "game/core/entities/GhostRider.h"
#include "game/core/managers/RunRecorder.h"
#include "game/core/managers/RunWatcher.h"
#include "game/core/entities/Level.h"
#include "game/core/entities/Player.h"
#include "game/core/entities/PlayerCollider.h"
#include "game/core/entities/PlayerEvents.h"
#include "game/core/entities/Ridge.h"
#include "game/core/fx/SlideTrail.h"
#include "game/core/fx/Spin.h"
#include "game/core/fx/TrailGenerator.h"
#include "game/core/managers/CameraManager.h"
#include "game/core/managers/GameManager.h"
#include "game/core/managers/LevelManager.h"
#include "game/core/managers/MenuManager.h"
#include "game/core/managers/TaskManager.h"
#include "game/core/managers/TouchInputManager.h"
#include "game/core/sound/BoardSound.h"
#include "game/core/sound/PlayRandomSound.h"
#include "game/core/ui/CheckpointScreen_v2.h"
#include "game/core/ui/DelayedActionButton.h"
#include "game/core/ui/FinishScreen.h"
#include "game/core/ui/LevelText.h"
#include "game/core/ui/SettingRow.h"
#include "game/core/ui/SettingsPanel.h"
#include "game/core/ui/StartScreen.h"
#include "game/core/ui/TaskNotificationText.h"
#include "game/core/ui/UIManager.h"
#include "game/sdk/AdMediationInitializer.h"
#include "game/sdk/AnalyticsInitializer.h"
#include "game/sdk/AnalyticsManager.h"
#include "game/sdk/AttributionInitializer.h"
#include "game/sdk/OrrinInitializer.h"
#include "game/sdk/ServiceHub.h"
#include "game/sdk/SocialInitializer.h"

namespace fallline {

using namespace Kestrel::Core;

namespace {

// Looks the three components up anew on each call, so a scene change between reports leaves no
// stale pointer. With a LevelManager but no Player, for example, levelIndex is there and rider is
// not. With none of the three the result is an empty value.
engine::ReportValue GameSection(engine::Engine& engine) {
  const Managers::LevelManager* levels = engine.scene().FindComponent<Managers::LevelManager>();
  const Entities::Player* player = engine.scene().FindComponent<Entities::Player>();
  const Managers::GameManager* controller = engine.scene().FindComponent<Managers::GameManager>();
  if (!levels && !player && !controller) return {};
  engine::ReportValue game;
  if (controller) {
    game.Set("state", Managers::ToString(controller->state()))
        .Set("raceTime", controller->raceTime());
  }
  if (levels) {
    game.Set("levelIndex", levels->currentLevelIndex())
        .Set("attempt", levels->currentAttempt())
        .Set("levelCompleted", levels->isCurrentLevelCompleted());
  }
  if (player) {
    engine::ReportValue rider;
    rider.Set("position", player->transform().position())
        .Set("speed", player->speed())
        .Set("angle", player->angle())
        .Set("isDead", player->isDead())
        .Set("isFinished", player->isFinished());
    game.Set("rider", std::move(rider));
  }
  // The tracker is reached through the controller, so the tasks are absent when either is null.
  if (controller && controller->taskManager) {
    // A pure read. Once finished, the tracker's array holds what the attempt was scored and
    // saved with, while the lines may still count (the rider rides on past the line).
    const Managers::TaskManager& tracker = *controller->taskManager;
    const std::vector<Data::LevelTask> current =
        controller->state() == Managers::GameManager::State::Finished ? tracker.levelTasks()
                                                                      : tracker.CurrentTasks();
    // Made before the loop, so a tracker without tasks gives an empty array, which a reader can
    // tell from a missing "tasks" key.
    engine::ReportValue tasks = engine::ReportValue::MakeArray();
    for (const Data::LevelTask& task : current) {
      // The isCompleted flag is passed on as the task holds it, not worked out by comparing value
      // with required.
      tasks.Append(engine::ReportValue()
                       .Set("taskType", Data::ToString(task.taskType))
                       .Set("value", task.value)
                       .Set("required", task.required)
                       .Set("isCompleted", task.isCompleted));
    }
    game.Set("tasks", std::move(tasks));
  }
  return game;
}

// Without a hub the result is an empty value; with a hub that has recorded nothing it is an empty
// array. The events keep the hub's order.
engine::ReportValue AnalyticsSection(engine::Engine& engine) {
  const auto* hub = engine.GetSystem<Tarnwick::SDK::ServiceHub>();
  if (!hub) return {};
  engine::ReportValue events = engine::ReportValue::MakeArray();
  for (const Tarnwick::SDK::ServiceEvent& e : hub->analyticsEvents()) {
    engine::ReportValue event;
    event.Set("event", e.event);
    // The keys depend on the event's name: "Design" carries id and value, "GameStart" nothing but
    // its name, and any other event level and attempt. A Design event with value 3 thus has no
    // level key.
    if (e.event == "Design") {
      event.Set("id", e.id).Set("value", e.value);
    } else if (e.event != "GameStart") {
      event.Set("level", e.level).Set("attempt", e.attempt);
    }
    events.Append(std::move(event));
  }
  return events;
}

}  // namespace

// Lists the data types and components by hand, in one chain where each Add is called on the result
// of the last. A new type needs its header above and its own Add here, since nothing in this
// function finds types by itself.
void RegisterGameTypes(engine::TypeRegistry& types) {
  types.Add<Data::CameraData>()
      .Add<Data::CheckpointData>()
      .Add<Data::ColorData>()
      .Add<Data::GameData>()
      .Add<Data::LevelData>()
      .Add<Data::LevelPackData>()
      .Add<Data::MenuData>()
      .Add<Data::PlayerData>()
      .Add<Data::RandomSound>()
      .Add<Data::TaskData>()
      .Add<Entities::ChasingText>()
      .Add<Entities::Checkpoint>()
      .Add<FX::Spin>()
      .Add<FX::TrailGenerator>()
      .Add<FX::SlideTrail>()
      .Add<UI::DelayedActionButton>()
      .Add<Entities::CheckpointDetector>()
      .Add<Entities::DeathObject>()
      .Add<Entities::DestroyableObject>()
      .Add<Entities::DestroyableObjectDetector>()
      .Add<Entities::DestroyableObjectPart>()
      .Add<Entities::FinishObject>()
      .Add<Entities::GhostRider>()
      .Add<Entities::Level>()
      .Add<Entities::Player>()
      .Add<Entities::PlayerCollider>()
      .Add<Entities::PlayerEvents>()
      .Add<Entities::Ridge>()
      .Add<Managers::CameraManager>()
      .Add<Managers::GameManager>()
      .Add<Managers::LevelManager>()
      .Add<Managers::MenuManager>()
      .Add<UI::UIManager>()
      .Add<Managers::TaskManager>()
      .Add<Managers::TouchInputManager>()
      .Add<Sound::BoardSound>()
      .Add<Sound::PlayRandomSound>()
      .Add<UI::FinishScreen>()
      .Add<UI::LevelText>()
      .Add<UI::SettingRow>()
      .Add<UI::SettingsPanel>()
      .Add<UI::StartScreen>()
      .Add<UI::TaskNotificationText>()
      .Add<UI::CheckpointScreen_v2>()
      .Add<Tarnwick::Analytics::Managers::AnalyticsManager>()
      .Add<Tarnwick::SDK::AttributionInitializer>()
      .Add<Tarnwick::SDK::AdMediationInitializer>()
      .Add<Tarnwick::SDK::SocialInitializer>()
      .Add<Tarnwick::SDK::OrrinInitializer>()
      .Add<AnalyticsInitializer>();
}

void RegisterGameModule(engine::Engine& engine, engine::TypeRegistry& types) {
  RegisterGameTypes(types);
  // AnalyticsSection looks for this hub with GetSystem and has no events to report without it.
  engine.RequireSystem<Tarnwick::SDK::ServiceHub>();
  // The watcher swaps the store before the recorder notes what a scene begins with.
  engine.RequireSystem<Managers::RunWatcher>();
  engine.RequireSystem<Managers::RunRecorder>();
  auto& sections = engine.RequireSystem<engine::ReportSections>();
  // Both lambdas hold a reference to the engine, so they must not be called once it is gone. They
  // run the readers at call time, so the report shows the state of that moment, not of
  // registration.
  sections.Add(engine::ReportSection::Game, [&engine] { return GameSection(engine); });
  sections.Add(engine::ReportSection::Analytics, [&engine] { return AnalyticsSection(engine); });
}

}  // namespace fallline
