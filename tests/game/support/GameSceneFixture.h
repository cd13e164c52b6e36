/*
 * Builds a game scene that tests drive by touches and time. SetUp fills the data members, a test
 * adjusts them, and Create spawns the objects, wires them to each other and to that data, and
 * attaches the controller last. From then on a test calls Down, Up and Run, and reads the outcome
 * through the protected pointers or, for analytics, through Events. The data, the templates and
 * the animator controller are fixture members that scene objects refer to by address.
 */
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/anim/AnimatorController.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Engine.h"
#include "engine/physics/Rigidbody.h"
#include "engine/store/Store.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/RichTextLabel.h"
#include "game/core/managers/GameManager.h"
#include "game/core/ui/TaskNotificationText.h"
#include "game/sdk/ServiceHub.h"
#include "tests/game/support/CodeTemplate.h"
#include "tests/game/support/GameFixtures.h"

namespace testing_support {

// A whole game scene built in code: rider, touch input, one level, camera rig, task lines,
// both screens, pointer ring, speed read-out, shade and red overlay. The controller is
// created last, once every reference is set, as the content loader would. Call Create()
// after adjusting the data (tasks, stored progress) the test needs.
class GameSceneFixture : public testing::Test {
 protected:
  using GameManager = Kestrel::Core::Managers::GameManager;
  using LevelTask = Kestrel::Core::Data::LevelTask;
  using Type = LevelTask::Type;

  // Touches data only: no scene object exists yet, and the object pointers further down stay null
  // until BuildScene runs.
  void SetUp() override {
    // The store lives in memory and is new for each test, so progress saved by one does not reach
    // the next.
    store = engine::Store::OpenInMemory(engine.log());
    engine.SetStore(store.get());
    // Six types get a row although the default level uses two, so a test can put other tasks into
    // levelTasks without extending this table.
    FillTaskData(taskData, {Type::CollectCheckpoints, Type::AirTime, Type::JumpCount,
                            Type::FinishTime, Type::FinishLevel, Type::JumpDistance});
    cameraData.directionOffsetSinAxis = Kestrel::Core::Data::CameraData::Axis::x;
    cameraData.directionOffsetCosAxis = Kestrel::Core::Data::CameraData::Axis::y;
    cameraData.startScenePoint = {0, 40, 40};
    cameraData.startSceneMoveDuration = 1.0f;
    gameData.finishAnimationSpeedMult = 4.0f;
    gameData.levelResetTime = 2.0f;
    FillMedalColors(colors);
    playerData.maxSpeed = 10.0f;
    playerData.maxAngle = 60.0f;
    playerData.sensitivity = 0.2f;
    playerData.checkpointPointerMaxCount = 2.0f;
    playerData.checkpointDetectionMinRange = 2.0f;
    playerData.checkpointDetectionMaxRange = 10.0f;
    playerData.checkpointPointerRemoveAngle = 170.0f;
    // The animators of the start screen, the finish screen and its buttons share this controller,
    // so a parameter added here exists for all three.
    controller.parameters.push_back({"Game Start", engine::AnimParameterType::Bool, 0.0f, false});
    controller.parameters.push_back({"FadeOut", engine::AnimParameterType::Trigger, 0.0f, false});
    // Two tasks against three goal rows on each screen and three notification lines: the default
    // level has fewer tasks than rows.
    levelData.levelTasks = {{Type::CollectCheckpoints, false, 0, 2},
                            {Type::FinishTime, false, 0, 60}};
  }

  // Builds the scene and brings the controller alive (wiring, first Init, time scale 0).
  void Create() {
    // Must come first, because it sets the pointers that are copied into the controller below.
    BuildScene();
    engine::Scene& scene = engine.scene();
    // CreateObject and not Spawn, so that the object stays detached while its references are
    // filled in. With Spawn the controller would enter the live scene before it had its managers.
    engine::SceneObject& gameObject = scene.CreateObject("Game");
    game = &gameObject.AddComponent<GameManager>();
    game->touchManager = touch;
    game->uiManager = ui;
    game->levelManager = levels;
    game->cameraManager = camera;
    game->taskManager = tasks;
    game->player = rider;
    game->mainData = &gameData;
    game->cameraData = &cameraData;
    game->taskData = &taskData;
    // The wiring and the first Init run inside this call, so a reference set after it would come
    // too late for them.
    scene.Attach(gameObject);
  }

  // Everything but the controller.
  void BuildScene() {
    // A test that needs the scene without a controller can call this on its own; game then stays
    // null.
    engine::Scene& scene = engine.scene();
    engine::SceneObject& riderObject = scene.Spawn("Rider");
    riderObject.transform().SetPosition({0, 0, 0.5f});
    riderObject.AddComponent<engine::Rigidbody>().SetUseGravity(false);
    rider = &riderObject.AddComponent<Kestrel::Core::Entities::Player>();
    // Objects made with Spawn are in the live scene before their references are set, so no frame
    // may run until the whole scene is built.
    rider->_rigidbody = riderObject.GetComponent<engine::Rigidbody>();
    rider->_playerData = &playerData;

    touch = &scene.Spawn("Touch").AddComponent<Kestrel::Core::Managers::TouchInputManager>();
    levels = &scene.Spawn("Levels").AddComponent<Kestrel::Core::Managers::LevelManager>();
    // Hands over the template and not a level: the level object comes into being when the template
    // is built.
    levels->levels.push_back(&levelTemplate);
    camera = &scene.Spawn("Rig").AddComponent<Kestrel::Core::Managers::CameraManager>();
    camera->_camera = &scene.Spawn("Camera");
    camera->_cameraData = &cameraData;
    tasks = &scene.Spawn("Tasks").AddComponent<Kestrel::Core::Managers::TaskManager>();
    // These lines get no parent, so they are roots of the scene, unlike the goal rows, which sit
    // under their screens.
    for (int i = 0; i < 3; ++i) tasks->_taskNotifications.push_back(Row(nullptr));

    BuildScreens(scene);
  }

  // Touch input as the toolkit would deliver it.
  void Down(int id = 0, float x = 360.0f) { touch->PointerDown(id, {x, 600.0f}); }
  // The id tells touches apart, so a test with two fingers must pass the same id here as to the
  // matching Down.
  void Up(int id = 0) { touch->PointerUp(id); }

  // Ticks until `seconds` of unscaled time have passed, in frames of `step`.
  void Run(float seconds, float step = 1.0f / 60.0f) {
    // Measured in unscaled time because Create leaves the time scale at 0, where a wait on game
    // time would never end. The tolerance in the loop absorbs float rounding: 0.5 s in steps of
    // 1/60 s should take 30 frames, not a stray 31st. The step must be above zero, or the loop
    // does not finish.
    const float end = engine.time().unscaledTime() + seconds;
    while (engine.time().unscaledTime() < end - 1e-5f) engine.Tick(step);
  }

  // Turns each analytics event into one string. An event X without an id reads "X 2/1" for level
  // 2, attempt 1; with the id "a" it reads "X:a", and level and attempt are left out. The list is
  // not cleared by reading, so a later call returns the earlier events again.
  std::vector<std::string> Events() {
    std::vector<std::string> names;
    for (const auto& e : engine.RequireSystem<Tarnwick::SDK::ServiceHub>().analyticsEvents())
      names.push_back(e.id.empty() ? e.event + " " + std::to_string(e.level) + "/" +
                                         std::to_string(e.attempt)
                                   : e.event + ":" + e.id);
    return names;
  }

  engine::Engine engine;
  std::unique_ptr<engine::Store> store;
  // Scene objects keep pointers to these data members; the task rows and the controller, for
  // example, share this one table.
  Kestrel::Core::Data::TaskData taskData;
  Kestrel::Core::Data::CameraData cameraData;
  Kestrel::Core::Data::GameData gameData;
  Kestrel::Core::Data::ColorData colors;
  Kestrel::Core::Data::PlayerData playerData;
  Kestrel::Core::Data::LevelData levelData;
  // Adds course objects under each new instance of the level.
  std::function<void(engine::Scene&, engine::SceneObject&)> levelContents;
  engine::AnimatorController controller;
  // The lambda reads levelContents when it runs, so a function assigned after SetUp applies to the
  // instances built from then on.
  CodeTemplate levelTemplate{
      [this](engine::Scene& scene, engine::SceneObject* parent) -> engine::SceneObject& {
        engine::SceneObject& root = scene.CreateObject("Level", parent);
        root.AddComponent<Kestrel::Core::Entities::Level>().levelData = &levelData;
        // Calling an empty std::function throws, so a test that adds no course objects depends on
        // this check.
        if (levelContents) levelContents(scene, root);
        return root;
      }};
  // Used twice in BuildScreens: to build the first pointer, and as the template given to the ring.
  CodeTemplate pointerTemplate{
      [](engine::Scene& scene, engine::SceneObject* parent) -> engine::SceneObject& {
        engine::SceneObject& root = scene.CreateObject("Pointer", parent);
        root.AddComponent<engine::RectTransform>();
        root.AddComponent<engine::UiImage>();
        return root;
      }};

  // Borrowed pointers to parts of the scene. BuildScene and its helper fill them in, except game,
  // which Create sets.
  Kestrel::Core::Entities::Player* rider = nullptr;
  Kestrel::Core::Managers::TouchInputManager* touch = nullptr;
  Kestrel::Core::Managers::LevelManager* levels = nullptr;
  Kestrel::Core::Managers::CameraManager* camera = nullptr;
  Kestrel::Core::Managers::TaskManager* tasks = nullptr;
  Kestrel::Core::UI::UIManager* ui = nullptr;
  Kestrel::Core::UI::StartScreen* startScreen = nullptr;
  Kestrel::Core::UI::FinishScreen* finishScreen = nullptr;
  Kestrel::Core::UI::CheckpointScreen_v2* ring = nullptr;
  engine::Animator* startAnimator = nullptr;
  engine::Animator* buttonsAnimator = nullptr;
  engine::RichTextLabel* speedText = nullptr;
  engine::RectTransform* shade = nullptr;
  engine::SceneObject* redScreen = nullptr;
  GameManager* game = nullptr;

 private:
  // Builds one task line: the label and its rectangle sit on the line object, the crossing line on
  // a child. With a null parent the line becomes a root.
  Kestrel::Core::UI::TaskNotificationText* Row(engine::SceneObject* parent) {
    engine::SceneObject& line = engine.scene().Spawn("Row", parent);
    auto& text = line.AddComponent<Kestrel::Core::UI::TaskNotificationText>();
    text._text = &line.AddComponent<engine::RichTextLabel>();
    text._transform = &line.AddComponent<engine::RectTransform>();
    text._crossingLine = &engine.scene().Spawn("Cross", &line).AddComponent<engine::UiImage>();
    text._tasksData = &taskData;
    return &text;
  }

  // Adds no RectTransform; the finish screen's level text gets one separately.
  engine::RichTextLabel* Label(const char* name, engine::SceneObject* parent) {
    return &engine.scene().Spawn(name, parent).AddComponent<engine::RichTextLabel>();
  }

  void BuildScreens(engine::Scene& scene) {
    engine::SceneObject& start = scene.Spawn("Start Screen");
    startScreen = &start.AddComponent<Kestrel::Core::UI::StartScreen>();
    for (int i = 0; i < 3; ++i) startScreen->goals.push_back(Row(&start));
    startScreen->levelText = Label("Level", &start);
    startScreen->levelBottomText = Label("Bottom", &start);
    startScreen->colorData = &colors;
    startAnimator = &start.AddComponent<engine::Animator>();
    startAnimator->controller = &controller;
    startScreen->animator = startAnimator;
    startScreen->homeButton = &scene.Spawn("Home", &start);
    // Switched off once its children and references are in place; the finish screen is treated the
    // same way, so the scene begins with neither showing.
    start.SetActive(false);

    engine::SceneObject& finish = scene.Spawn("Finish Screen");
    finishScreen = &finish.AddComponent<Kestrel::Core::UI::FinishScreen>();
    for (int i = 0; i < 3; ++i) finishScreen->goals.push_back(Row(&finish));
    finishScreen->levelText = Label("Level", &finish);
    finishScreen->levelText->object().AddComponent<engine::RectTransform>();
    finishScreen->levelBottomText = Label("Bottom", &finish);
    finishScreen->levelTimeText = Label("Time", &finish);
    finishScreen->gameData = &gameData;
    finishScreen->colorData = &colors;
    auto& finishAnimator = finish.AddComponent<engine::Animator>();
    finishAnimator.controller = &controller;
    finishScreen->animator = &finishAnimator;
    engine::SceneObject& buttons = scene.Spawn("Buttons", &finish);
    buttonsAnimator = &buttons.AddComponent<engine::Animator>();
    buttonsAnimator->controller = &controller;
    // Starts disabled, so finding it enabled in a test means that something has switched it on
    // since the build.
    buttonsAnimator->SetEnabled(false);
    finishScreen->buttonsAnimator = buttonsAnimator;
    finishScreen->audioSource = &finish.AddComponent<engine::AudioSource>();
    finish.SetActive(false);

    engine::SceneObject& ringObject = scene.Spawn("Ring");
    engine::SceneObject& pointerParent = scene.Spawn("Pointers", &ringObject);
    // Build returns a detached object, which is why an Attach follows; objects made with Spawn do
    // not need one.
    engine::SceneObject& pointer = pointerTemplate.Build(scene, &pointerParent);
    scene.Attach(pointer);
    ring = &ringObject.AddComponent<Kestrel::Core::UI::CheckpointScreen_v2>();
    // Relies on pointerTemplate putting a UiImage on its root object.
    ring->pointer = pointer.GetComponent<engine::UiImage>();
    ring->pointerTemplate = &pointerTemplate;
    ring->playerData = &playerData;

    // Comes after the screens and the ring, because it copies their pointers, which the lines
    // above have just set.
    ui = &scene.Spawn("UI").AddComponent<Kestrel::Core::UI::UIManager>();
    ui->startScreen = startScreen;
    ui->finishScreen = finishScreen;
    ui->checkpointScreen_v2 = ring;
    speedText = Label("Speed", nullptr);
    ui->speedText = speedText;
    shade = &scene.Spawn("Shade").AddComponent<engine::RectTransform>();
    ui->shade = shade;
    redScreen = &scene.Spawn("Red");
    // Off from the start, so an active red overlay in a test means that it was switched on during
    // play.
    redScreen->SetActive(false);
    ui->redScreenOfDeath = redScreen;
  }
};

}  // namespace testing_support
