/*
 * Runs controllers written as JSON through the engine's loading path and checks what the animator
 * makes of them. A test hands its text to Load, which writes it to a scratch folder, loads library
 * and scene and sets the animator, panel and fader pointers; these are null before that. It then
 * sets parameters, ticks the engine by chosen steps and reads the state, the panel, the Fader or
 * the log. Broken controllers go through LoadError, which turns the thrown ContentError into text.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "engine/anim/AnimTypes.h"
#include "engine/anim/Animator.h"
#include "engine/content/ContentLibrary.h"
#include "engine/core/Engine.h"

using testing::HasSubstr;

namespace {

// A stand-in for a UI component with a float and a colour field.
class Fader : public engine::Component {
  FALLLINE_COMPONENT(Fader)

 public:
  float alpha = 1.0f;
  glm::vec4 tint{1.0f};
  static void Describe(engine::TypeBuilder<Fader>& t) {
    t.Field("alpha", &Fader::alpha).Field("tint", &Fader::tint);
  }
};

// Counts the calls of its operation "Ping".
class Listener : public engine::Component {
  FALLLINE_COMPONENT(Listener)

 public:
  int pings = 0;
  void Ping() { ++pings; }
  static void Describe(engine::TypeBuilder<Listener>& t) { t.Operation("Ping", &Listener::Ping); }
};

// Content written to a scratch folder and loaded as the game loads it: a scene "Main" with
// an object "Screen" (its Animator plays assets/controller.json) and its child "Panel"
// (with a Fader).
class AnimatorTest : public testing::Test {
 protected:
  void SetUp() override {
    // The folder carries the test's name, so tests of this fixture running at the same time in
    // separate processes do not overwrite each other's files.
    root = std::filesystem::temp_directory_path() /
           ("fallline-anim-" +
            std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
    std::filesystem::create_directories(root / "scenes");
    std::filesystem::create_directories(root / "assets");
    engine::RegisterAnimTypes(types);
    types.Add<Fader>();
    Write("scenes.json", R"({"scenes": ["Main"]})");
    Write("scenes/Main.json", R"({"objects": [{"name": "Screen",
        "components": [{"type": "Animator", "controller": "assets/controller.json"}],
        "children": [{"name": "Panel", "components": [{"type": "Fader"}]}]}]})");
  }
  void TearDown() override { std::filesystem::remove_all(root); }

  // The stream is a temporary, so the file is closed before anything reads it. An existing file is
  // truncated, which lets one test load several controllers in turn.
  void Write(const std::string& relative, const std::string& text) {
    std::ofstream(root / relative) << text;
  }
  // Loads the scene with this controller; the animator and the panel are then at hand.
  void Load(const std::string& controller) {
    Write("assets/controller.json", controller);
    library = engine::ContentLibrary::Load(root, types);
    engine.SetSceneSource(library.get());
    engine.LoadSceneNow("Main");
    animator = engine.scene().Find("Screen")->GetComponent<engine::Animator>();
    panel = engine.scene().Find("Screen/Panel");
    fader = panel->GetComponent<Fader>();
  }
  // Gives the message of the ContentError that loading throws. A controller that loads gives a
  // fixed text that matches no expected message, so the check fails.
  std::string LoadError(const std::string& controller) {
    try {
      Load(controller);
    } catch (const engine::ContentError& error) {
      return error.what();
    }
    return "(loaded without error)";
  }
  float PanelX() const { return panel->transform().localPosition().x; }

  std::filesystem::path root;
  engine::TypeRegistry types;
  // Members are destroyed in reverse order, so the engine goes before the library it was given by
  // plain pointer, and the library before the registry it was loaded with.
  std::unique_ptr<engine::ContentLibrary> library;
  engine::Engine engine;
  engine::Animator* animator = nullptr;
  engine::SceneObject* panel = nullptr;
  Fader* fader = nullptr;
};

// The start and finish screens: a bool slides the panel out and back, a trigger fades it.
constexpr const char* kScreen = R"({"type": "AnimatorController",
  "parameters": [{"name": "Game Start", "type": "Bool"}, {"name": "FadeOut", "type": "Trigger"}],
  "clips": [
    {"name": "Slide Out", "curves": [{"path": "Panel", "field": "localPosition.x",
        "keys": [{"time": 0, "value": 0}, {"time": 0.5, "value": -900}]}]},
    {"name": "Fade", "curves": [{"path": "Panel", "component": "Fader", "field": "alpha",
        "keys": [{"time": 0, "value": 1}, {"time": 0.5, "value": 0}]}]}],
  "states": [{"name": "Shown"}, {"name": "Hidden", "clip": "Slide Out"},
             {"name": "Faded", "clip": "Fade"}],
  "transitions": [
    {"from": "Shown", "to": "Hidden",
     "conditions": [{"parameter": "Game Start", "mode": "IsTrue"}]},
    {"from": "Hidden", "to": "Shown",
     "conditions": [{"parameter": "Game Start", "mode": "IsFalse"}]},
    {"to": "Faded", "conditions": [{"parameter": "FadeOut", "mode": "IsTrue"}]},
    {"from": "Faded", "to": "Shown", "hasExitTime": true, "exitTime": 1}]})";

TEST_F(AnimatorTest, ABoolSwitchesStateAndATriggerFiresOnceAndIsConsumed) {
  Load(kScreen);
  engine.Tick(0.25f);
  EXPECT_EQ(animator->currentState(), "Shown");
  EXPECT_EQ(PanelX(), 0.0f);

  animator->SetBool("Game Start", true);
  // The transition is taken and the new clip advanced within the same tick: 0.25 s of 0.5 s gives
  // half of -900.
  engine.Tick(0.25f);
  EXPECT_EQ(animator->currentState(), "Hidden");
  EXPECT_FLOAT_EQ(PanelX(), -450.0f);
  engine.Tick(0.25f);
  engine.Tick(0.25f);  // a clip played once holds its end
  EXPECT_FLOAT_EQ(PanelX(), -900.0f);
  EXPECT_TRUE(animator->GetBool("Game Start"));  // bools stay as set
  animator->SetBool("Game Start", false);
  engine.Tick(0.25f);
  EXPECT_EQ(animator->currentState(), "Shown");
  EXPECT_FLOAT_EQ(PanelX(), -900.0f);  // not animated by this state: left as it was

  animator->SetTrigger("FadeOut");
  // A trigger reads as true until a transition uses it; the next tick takes the one to Faded,
  // which has no "from", and clears it.
  EXPECT_TRUE(animator->GetBool("FadeOut"));
  engine.Tick(0.25f);
  EXPECT_EQ(animator->currentState(), "Faded");
  EXPECT_FALSE(animator->GetBool("FadeOut"));
  EXPECT_FLOAT_EQ(fader->alpha, 0.5f);
  // Fade reaches 0 before Faded is left, and Shown has no clip to restore alpha. Were the trigger
  // still set, the transition without "from" would lead to Faded again.
  engine.Tick(0.25f);
  engine.Tick(0.25f);  // the exit time is reached: back to the shown state, and it stays
  engine.Tick(0.25f);
  EXPECT_EQ(animator->currentState(), "Shown");
  EXPECT_EQ(fader->alpha, 0.0f);

  // Paused, the bool still switches the state but the clip does not move.
  engine.time().SetTimeScale(0.0f);
  animator->SetBool("Game Start", true);
  // No clip time passes, yet the newly entered clip is still sampled at its start, which moves the
  // panel from -900 to the first key's 0.
  engine.Tick(0.25f);
  EXPECT_EQ(animator->currentState(), "Hidden");
  EXPECT_EQ(PanelX(), 0.0f);
  // A faster animator plays the clip in fewer frames.
  engine.time().SetTimeScale(1.0f);
  animator->speed = 2.0f;
  // 0.125 s at speed 2 is 0.25 s of clip time, half of the slide; the clip still stood at 0 after
  // the paused tick.
  engine.Tick(0.125f);
  EXPECT_FLOAT_EQ(PanelX(), -450.0f);
}

TEST_F(AnimatorTest, AFieldAnimatedThroughReflectionWithCrossFade) {
  Load(R"({"type": "AnimatorController",
    "parameters": [{"name": "Hide", "type": "Trigger"}],
    "clips": [
      {"name": "Glow", "loop": true, "curves": [
        {"path": "Panel", "component": "Fader", "field": "tint.a", "interpolation": "Smooth",
         "keys": [{"time": 0, "value": 0}, {"time": 1, "value": 1}, {"time": 2, "value": 0}]},
        {"path": "Panel", "component": "Fader", "field": "alpha",
         "keys": [{"time": 0, "value": 1}]}]},
      {"name": "Gone", "curves": [{"path": "Panel", "component": "Fader", "field": "alpha",
        "keys": [{"time": 0, "value": 0}]}]}],
    "states": [{"name": "Glowing", "clip": "Glow"}, {"name": "Gone", "clip": "Gone"}],
    "transitions": [{"from": "Glowing", "to": "Gone", "duration": 0.5,
                     "conditions": [{"parameter": "Hide", "mode": "IsTrue"}]}]})");
  // A value neither clip contains: alpha starts at 1, so without this the 1 checked below would
  // not show that the curve wrote it.
  fader->alpha = 0.3f;
  // At t = 0.25 between the keys 0 and 1 a smoothstep gives 3*t*t - 2*t*t*t = 0.1875 - 0.03125 =
  // 0.15625, where a straight line would give 0.25.
  engine.Tick(0.25f);
  // Level at the end keys: the smooth curve eases out of 0 like a smoothstep.
  EXPECT_FLOAT_EQ(fader->tint.a, 0.15625f);
  EXPECT_EQ(fader->alpha, 1.0f);
  EXPECT_EQ(fader->tint.r, 1.0f);  // the other parts of the colour are left alone
  engine.Tick(0.25f);
  EXPECT_FLOAT_EQ(fader->tint.a, 0.5f);
  for (int i = 0; i < 6; ++i) engine.Tick(0.25f);  // 2 s: the loop is back at its start
  EXPECT_NEAR(fader->tint.a, 0.0f, 1e-6f);

  animator->SetTrigger("Hide");
  // The fade starts in the tick that uses the trigger: 0.25 s of its 0.5 s weighs both clips
  // equally, 0.5 * 1 + 0.5 * 0. The next tick completes it.
  engine.Tick(0.25f);
  EXPECT_TRUE(animator->IsInTransition());
  EXPECT_FLOAT_EQ(fader->alpha, 0.5f);  // half way from 1 to 0
  engine.Tick(0.25f);
  EXPECT_FALSE(animator->IsInTransition());
  EXPECT_EQ(fader->alpha, 0.0f);
  // An empty log shows that the curves found their objects and fields, since one that does not
  // leaves a warning.
  EXPECT_TRUE(engine.log().Lines().empty());
}

// The rider: a base pose plus three float-driven bends, and a float-driven state change.
TEST_F(AnimatorTest, FloatParametersBlendAdditivelyAndSwitchStates) {
  // The blends add to the base pose instead of replacing it. A motion's weight comes from where
  // the parameter lies between neighbouring thresholds, and an empty clip name adds nothing. Turn
  // lists its thresholds from high to low, so the file's order need not be ascending.
  Load(R"({"type": "AnimatorController",
    "parameters": [{"name": "Turn", "type": "Float"}, {"name": "Jump", "type": "Float"},
                   {"name": "Speed", "type": "Float"}],
    "clips": [
      {"name": "Stand", "loop": true, "curves": [{"path": "Panel", "field": "localPosition.y",
          "keys": [{"time": 0, "value": 1}]}]},
      {"name": "Lean Left", "curves": [{"path": "Panel", "field": "localEulerAngles.z",
          "keys": [{"time": 0, "value": 30}]}]},
      {"name": "Lean Right", "curves": [{"path": "Panel", "field": "localEulerAngles.z",
          "keys": [{"time": 0, "value": -30}]}]},
      {"name": "Crouch", "curves": [{"path": "Panel", "field": "localPosition.y",
          "keys": [{"time": 0, "value": -0.5}]}]},
      {"name": "Tuck", "curves": [{"path": "Panel", "field": "localScale.y",
          "keys": [{"time": 0, "value": 0.5}]}]}],
    "states": [
      {"name": "Ride", "clip": "Stand", "blends": [
        {"parameter": "Turn", "motions": [{"clip": "Lean Right", "threshold": 1},
                                          {"clip": "", "threshold": 0},
                                          {"clip": "Lean Left", "threshold": -1}]},
        {"parameter": "Jump", "motions": [{"clip": "", "threshold": 0},
                                          {"clip": "Crouch", "threshold": 1}]}]},
      {"name": "Fast", "clip": "Tuck"}],
    "transitions": [
      {"from": "Ride", "to": "Fast",
       "conditions": [{"parameter": "Speed", "mode": "Greater", "threshold": 10}]},
      {"from": "Fast", "to": "Ride",
       "conditions": [{"parameter": "Speed", "mode": "Less", "threshold": 8}]}]})");

  struct Case {
    float turn, jump;
    float y, roll;  // local position y, and roll in degrees
  };
  // Turn 0.25 with jump 0.5 gives a quarter of the right lean, z = -7.5, and half of Crouch, y = 1
  // + 0.5 * -0.5 = 0.75. Turn -4 lies beyond the thresholds and acts as -1. Roll has the opposite
  // sign of the z angle.
  const Case cases[] = {
      {0.0f, 0.0f, 1.0f, 0.0f},    {0.5f, 0.0f, 1.0f, 15.0f},  {-1.0f, 0.0f, 1.0f, -30.0f},
      {-4.0f, 0.0f, 1.0f, -30.0f}, {0.25f, 0.5f, 0.75f, 7.5f}, {0.0f, 1.0f, 0.5f, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "turn " << c.turn << " jump " << c.jump);
    animator->SetFloat("Turn", c.turn);
    animator->SetFloat("Jump", c.jump);
    // The bends are added to the clip's value and not to the last tick's pose: the turns -1 and -4
    // follow one another and both give a roll of -30.
    engine.Tick(0.1f);
    EXPECT_FLOAT_EQ(panel->transform().localPosition().y, c.y);
    const glm::quat expected = engine::Transform::QuatFromEuler({0.0f, 0.0f, -c.roll});
    // A quaternion and its negative are the same rotation, so the absolute dot product is compared
    // with 1.
    EXPECT_NEAR(std::abs(glm::dot(panel->transform().localRotation(), expected)), 1.0f, 1e-5f);
  }
  EXPECT_FLOAT_EQ(animator->GetFloat("Turn"), 0.0f);

  animator->SetFloat("Speed", 10.0f);  // not above the threshold
  engine.Tick(0.1f);
  EXPECT_EQ(animator->currentState(), "Ride");
  animator->SetFloat("Speed", 12.0f);
  engine.Tick(0.1f);
  EXPECT_EQ(animator->currentState(), "Fast");
  EXPECT_EQ(panel->transform().localScale().y, 0.5f);
  animator->SetFloat("Speed", 9.0f);  // between the two thresholds: stays
  engine.Tick(0.1f);
  EXPECT_EQ(animator->currentState(), "Fast");
  animator->SetFloat("Speed", 7.0f);
  engine.Tick(0.1f);
  EXPECT_EQ(animator->currentState(), "Ride");

  // Unknown names and wrong types do nothing but warn, once each.
  animator->SetBool("Turn", true);
  animator->SetFloat("Lean", 1.0f);
  animator->SetFloat("Lean", 2.0f);
  // ASSERT stops the test when lines are missing, as the next checks index the list. Two lines in
  // all also mean that the ticks above logged nothing.
  ASSERT_EQ(engine.log().Lines().size(), 2u);
  EXPECT_EQ(engine.log().Lines()[0].text,
            "Animator on Screen: \"Turn\" is a float parameter, not a bool one");
  EXPECT_EQ(engine.log().Lines()[1].text, "Animator on Screen: no parameter \"Lean\"");
}

TEST_F(AnimatorTest, MissingObjectsAndFieldsAreLeftOutWithAWarning) {
  Load(R"({"type": "AnimatorController", "clips": [{"name": "Show", "curves": [
      {"path": "Nowhere", "field": "localScale.x", "keys": [{"time": 0, "value": 2}]},
      {"path": "Panel", "component": "Fader", "field": "glow", "keys": [{"time": 0, "value": 2}]},
      {"path": "Panel", "component": "Fader", "field": "tint", "keys": [{"time": 0, "value": 2}]},
      {"path": "Panel", "component": "Fader", "field": "alpha",
       "keys": [{"time": 0, "value": 0.25}]}]}],
    "states": [{"name": "Showing", "clip": "Show"}]})");
  engine.Tick(0.1f);
  EXPECT_EQ(fader->alpha, 0.25f);
  std::vector<std::string> lines;
  for (const auto& line : engine.log().Lines()) lines.push_back(line.text);
  // ElementsAre needs exactly these lines in this order, which is that of the curves in the clip.
  // "tint" exists but is a vector, and a curve drives one float.
  EXPECT_THAT(lines, testing::ElementsAre(
                         "Animator on Screen: clip \"Show\": no object \"Nowhere\"",
                         "Animator on Screen: clip \"Show\": Fader has no float field \"glow\" (a "
                         "vector field needs .x, .y, .z or .w)",
                         "Animator on Screen: clip \"Show\": Fader has no float field \"tint\" (a "
                         "vector field needs .x, .y, .z or .w)"));
}

TEST_F(AnimatorTest, ABrokenControllerIsAContentErrorOfTheSceneThatUsesIt) {
  struct Case {
    const char* controller;
    const char* message;
  };
  // The entries hold only the inside of the controller object; the loop adds its type and closing
  // brace. Paths in the messages count from 0, so the second key, 0.5 after 1, is keys/1.
  const Case cases[] = {
      {R"("states": [{"name": "A"}], "transitions": [{"to": "B", "hasExitTime": true}])",
       "/transitions/0/to: no state \"B\""},
      {R"("parameters": [{"name": "On", "type": "Bool"}], "states": [{"name": "A"}],
          "transitions": [{"to": "A", "conditions": [{"parameter": "On", "mode": "Greater"}]}])",
       "/transitions/0/conditions/0/mode: Bool parameters take IsTrue or IsFalse"},
      {R"("states": [{"name": "A"}], "transitions": [{"from": "A", "to": "A"}])",
       "/transitions/0: a transition needs a condition or an exit time"},
      {R"("states": [{"name": "A", "clip": "Spin"}])", "/states/0/clip: no clip \"Spin\""},
      {R"("clips": [{"name": "C", "curves": [{"field": "position.x",
                                              "keys": [{"time": 0, "value": 0}]}]}],
          "states": [{"name": "A"}])",
       "/clips/0/curves/0/field: \"position.x\" is not a transform property"},
      {R"("clips": [{"name": "C", "curves": [{"field": "localScale.x",
          "keys": [{"time": 1, "value": 0}, {"time": 0.5, "value": 1}]}]}],
          "states": [{"name": "A"}])",
       "/clips/0/curves/0/keys/1/time: keys must come in increasing time"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    const std::string error =
        LoadError(std::string(R"({"type": "AnimatorController", )") + c.controller + "}");
    EXPECT_THAT(error, HasSubstr("scenes/Main.json"));
    EXPECT_THAT(error, HasSubstr(std::string("controller assets/controller.json: ") + c.message));
  }
}

// In 2.6 s a looping clip of 1 s passes its event at 0.5, 1.5 and 2.5 s, so three times; a clip
// played once passes it a single time.
TEST_F(AnimatorTest, ClipEventsReachTheObjectOncePerRun) {
  const struct {
    bool loop;
    int pingsAfterTwoAndAHalfSeconds;
  } cases[] = {{false, 1}, {true, 3}};  // an event at 0.5 s of a 1 s clip
  for (const auto& c : cases) {
    SCOPED_TRACE(c.loop);
    Load(std::string(R"({"type": "AnimatorController", "clips": [{"name": "Show", "loop": )") +
         (c.loop ? "true" : "false") + R"(, "length": 1,
        "events": [{"time": 0.5, "operation": "Ping"}]}],
        "states": [{"name": "Shown", "clip": "Show"}]})");
    // Listener is not named in the scene file, so it is added by hand to the object with the
    // Animator. Each round loads the scene anew and counts from 0.
    auto& listener = engine.scene().Find("Screen")->AddComponent<Listener>();
    // Four ticks end near 0.4 s and two more near 0.6 s, so rounding in the sums of 0.1 cannot
    // push the event to the other side of a check.
    for (int i = 0; i < 4; ++i) engine.Tick(0.1f);
    EXPECT_EQ(listener.pings, 0);
    for (int i = 0; i < 2; ++i) engine.Tick(0.1f);
    EXPECT_EQ(listener.pings, 1);
    for (int i = 0; i < 20; ++i) engine.Tick(0.1f);  // 2.6 s in all
    EXPECT_EQ(listener.pings, c.pingsAfterTwoAndAHalfSeconds);
  }
}

}  // namespace
