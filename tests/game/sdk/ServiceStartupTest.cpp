/*
 * Checks how the SDK start-up components behave on a real engine, with the calls, events and log
 * lines they leave behind as the evidence. Part of the start happens when the Services object is
 * attached to the scene and the rest in the first frame, so the main test looks at the hub after
 * Attach and again after Tick. The scene test loads scenes through a SceneSource to show that the
 * start happens once per engine, not once per scene. The smaller tests cover token masking, the
 * shared ad handler and a missing analytics template.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/core/Engine.h"
#include "game/sdk/AdMediationInitializer.h"
#include "game/sdk/AnalyticsInitializer.h"
#include "game/sdk/AttributionAgent.h"
#include "game/sdk/AttributionInitializer.h"
#include "game/sdk/OrrinInitializer.h"
#include "game/sdk/ServiceHub.h"
#include "game/sdk/SocialInitializer.h"
#include "tests/game/support/CodeTemplate.h"

using namespace Tarnwick::SDK;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::Not;

namespace {

// The log test below expects this value masked as its length and last two characters: 26
// characters ending in "en". A different token here needs a matching change there.
constexpr const char* kAndroidToken = "fallline-dev-android-token";
constexpr const char* kIosToken = "fallline-dev-ios-token";

// Reduces the hub's records to (service, event) pairs, so that one ElementsAre compares content,
// order and count at once. The ids are dropped and need checks of their own.
std::vector<std::pair<std::string, std::string>> CallNames(const ServiceHub& hub) {
  std::vector<std::pair<std::string, std::string>> names;
  for (const ServiceEvent& call : hub.calls()) names.emplace_back(call.service, call.event);
  return names;
}

// A "Services" object with the five start-up components, as the game scene has it.
class ServiceStartupTest : public testing::Test {
 protected:
  // Leaves the object detached: nothing has started when SetUp returns, and a test must call
  // Attach itself. The tokens and the template are set here because attaching already starts
  // services.
  void SetUp() override {
    hub = &engine.RequireSystem<ServiceHub>();
    services = &engine.scene().CreateObject("Services");
    auto& attribution = services->AddComponent<AttributionInitializer>();
    attribution._androidToken = kAndroidToken;
    attribution._iosToken = kIosToken;
    services->AddComponent<AdMediationInitializer>();
    services->AddComponent<SocialInitializer>();
    services->AddComponent<OrrinInitializer>();
    services->AddComponent<AnalyticsInitializer>()._analyticsObject = &analyticsTemplate;
  }

  engine::Engine engine;
  ServiceHub* hub = nullptr;
  engine::SceneObject* services = nullptr;
  // Number of hub calls at the moment the template runs, which places the build in the call order:
  // 4 means that the analytics Init was already recorded, 3 would mean that the object was built
  // ahead of it.
  size_t callsWhenAnalyticsBuilt = 0;
  testing_support::CodeTemplate analyticsTemplate{
      [this](engine::Scene& scene, engine::SceneObject* parent) -> engine::SceneObject& {
        callsWhenAnalyticsBuilt = hub->calls().size();
        return scene.CreateObject("Analytics Service", parent);
      }};
};

TEST_F(ServiceStartupTest, CreationAndTheFirstFrameStartEachServiceInOrder) {
  engine.scene().Attach(*services);
  using Call = std::pair<std::string, std::string>;
  // No frame has run yet, so these four calls come from Attach alone. ElementsAre fails on an
  // extra, missing or reordered call.
  EXPECT_THAT(CallNames(*hub),
              ElementsAre(Call{"adMediation", "AddInitEndHandler"}, Call{"adMediation", "Init"},
                          Call{"social", "Init"}, Call{"analytics", "Init"}));
  EXPECT_FALSE(hub->adMediationAdUnitIds().has_value());

  // The analytics object is built once its service has started, under the initializer.
  EXPECT_EQ(callsWhenAnalyticsBuilt, 4u);
  engine::SceneObject* analytics = services->Find("Analytics Service");
  ASSERT_NE(analytics, nullptr);
  EXPECT_EQ(analytics->parent(), services);

  // The first frame adds three calls: two for attribution, then one for the publisher. The list is
  // cumulative, so the four from Attach are expected again.
  engine.Tick(1.0f / 60.0f);
  EXPECT_THAT(CallNames(*hub),
              ElementsAre(Call{"adMediation", "AddInitEndHandler"}, Call{"adMediation", "Init"},
                          Call{"social", "Init"}, Call{"analytics", "Init"},
                          Call{"attribution", "AddCallbackParameter"}, Call{"attribution", "Start"},
                          Call{"publisher", "GameStart"}));
  ASSERT_EQ(hub->analyticsEvents().size(), 1u);
  EXPECT_EQ(hub->analyticsEvents()[0].event, "GameStart");

  // ASSERT ends the test when there is no config, because dereferencing an empty optional on the
  // next line would be undefined.
  ASSERT_TRUE(hub->attributionConfig().has_value());
  const AttributionConfig& config = *hub->attributionConfig();
  // SetUp filled in both tokens, so this also fixes which of the two is chosen.
  EXPECT_EQ(config.appToken(), kAndroidToken);
  EXPECT_EQ(config.environment(), AttributionEnvironment::Production);
  EXPECT_TRUE(config.allowSuppressLogLevel());
  EXPECT_EQ(config.logLevel(), AttributionLogLevel::Info);
  // Pins the number as well as the name, so that a reordered enum is noticed.
  EXPECT_EQ(static_cast<int>(config.logLevel()), 3);
  EXPECT_TRUE(config.sendInBackground());
  EXPECT_THAT(hub->attributionCallbackParameters(),
              ElementsAre(std::pair<std::string, std::string>{"foo", "bar"}));

  // The service's own object is a new root of the scene.
  engine::SceneObject* agent = engine.scene().Find(std::string(AttributionAgent::kProductName));
  ASSERT_NE(agent, nullptr);
  EXPECT_EQ(agent->parent(), nullptr);
  EXPECT_NE(agent->GetComponent<AttributionAgent>(), nullptr);

  // Each acts once.
  for (int i = 0; i < 10; ++i) engine.Tick(1.0f / 60.0f);
  // Four calls from Attach plus three from the first frame; ten more frames leave the total at 7.
  EXPECT_EQ(hub->calls().size(), 7u);
}

// A menu without services, then a game scene that holds the five start-up components.
class ServiceScenes : public engine::SceneSource {
 public:
  std::vector<std::string> SceneNames() const override { return {"Menu", "Game"}; }
  std::vector<engine::SceneObject*> BuildScene(std::string_view name,
                                               engine::Scene& scene) override {
    // The menu has no root objects, so loading it starts no service.
    if (name != "Game") return {};
    engine::SceneObject& services = scene.CreateObject("Services");
    services.AddComponent<AttributionInitializer>()._androidToken = kAndroidToken;
    services.AddComponent<AdMediationInitializer>();
    services.AddComponent<SocialInitializer>();
    services.AddComponent<OrrinInitializer>();
    services.AddComponent<AnalyticsInitializer>()._analyticsObject = &analytics;
    // The object is returned without an Attach call; bringing it alive is left to the scene load.
    return {&services};
  }
  // A member and not a local of BuildScene, because the initializer is given its address and is
  // still in use after BuildScene returns.
  testing_support::CodeTemplate analytics{
      [](engine::Scene& scene, engine::SceneObject* parent) -> engine::SceneObject& {
        return scene.CreateObject("Analytics Service", parent);
      }};
};

TEST(ServiceStartupScenesTest, TheServicesStartOnceInTheFirstSceneThatHoldsThem) {
  engine::Engine engine;
  ServiceScenes scenes;
  engine.SetSceneSource(&scenes);
  // The hub belongs to the engine, so this reference and its records carry over from scene to
  // scene.
  const ServiceHub& hub = engine.RequireSystem<ServiceHub>();
  // A load and one frame, because the start is split between the two: without the Tick, the calls
  // of the first frame would be missing from the count.
  const auto load = [&](const char* name) {
    engine.LoadSceneNow(name);
    engine.Tick(1.0f / 60.0f);
  };

  load("Menu");
  EXPECT_TRUE(hub.calls().empty());
  load("Game");
  EXPECT_EQ(hub.calls().size(), 7u);
  EXPECT_NE(engine.scene().Find("Services/Analytics Service"), nullptr);

  // Reloads of the game scene, with the menu between them, start nothing again.
  load("Game");
  load("Menu");
  load("Game");
  EXPECT_EQ(hub.calls().size(), 7u);
  ASSERT_EQ(hub.analyticsEvents().size(), 1u);
  EXPECT_EQ(hub.analyticsEvents()[0].event, "GameStart");
  // Null shows two things: the scene change removed the earlier object, and the reloaded
  // components built no new one.
  EXPECT_EQ(engine.scene().Find("Services/Analytics Service"), nullptr);
  EXPECT_EQ(engine.scene().Find(std::string(AttributionAgent::kProductName)), nullptr);
  // The log spans all the loads, so a second start in a later scene would raise this to 2.
  int startLines = 0;
  for (const engine::LogLine& line : engine.log().Lines())
    if (line.text.starts_with("Attribution started")) ++startLines;
  EXPECT_EQ(startLines, 1);
}

TEST_F(ServiceStartupTest, NoLogLineOrCallRecordCarriesAnAppToken) {
  engine.scene().Attach(*services);
  engine.Tick(1.0f / 60.0f);

  const auto& lines = engine.log().Lines();
  // Guards against an empty pass: the Not checks below would also hold if the attribution start
  // had logged nothing.
  bool startLogged = false;
  for (const engine::LogLine& line : lines) {
    EXPECT_THAT(line.text, Not(HasSubstr(kAndroidToken)));
    EXPECT_THAT(line.text, Not(HasSubstr(kIosToken)));
    // A fragment, to catch a token that was cut short but is still readable.
    EXPECT_THAT(line.text, Not(HasSubstr("android-token")));
    if (line.text.find("***en (26 characters)") != std::string::npos) startLogged = true;
  }
  EXPECT_TRUE(startLogged) << "the attribution start names its token only masked";
  for (const ServiceEvent& call : hub->calls()) {
    EXPECT_THAT(call.id, Not(HasSubstr(kAndroidToken)));
    EXPECT_THAT(call.id, Not(HasSubstr(kIosToken)));
  }
}

TEST(MaskSecretTest, ShowsOnlyTheLengthAndTheLastTwoCharactersOfLongSecrets) {
  struct Case {
    const char* secret;
    const char* masked;
  };
  // Lengths 7 and 8 sit on either side of the limit: "abcdefg" shows none of its characters,
  // "abcdefgh" shows its last two, "gh".
  for (const Case& c : {Case{"", "*** (0 characters)"}, Case{"abcdefg", "*** (7 characters)"},
                        Case{"abcdefgh", "***gh (8 characters)"}}) {
    EXPECT_EQ(MaskSecret(c.secret), c.masked) << c.secret;
  }
}

TEST(AdMediationInitializerTest, EveryCreationRegistersTheOneSharedHandler) {
  engine::Engine engine;
  engine.scene().Spawn("First").AddComponent<AdMediationInitializer>();
  engine.scene().Spawn("Second").AddComponent<AdMediationInitializer>();

  const auto& handlers = engine.RequireSystem<ServiceHub>().adMediationInitEndHandlers();
  // Two components give two entries before any frame, so registration happens on creation and
  // repeats are kept. ASSERT also guards the indexing below.
  ASSERT_EQ(handlers.size(), 2u);
  ASSERT_NE(handlers[0], nullptr);
  EXPECT_EQ(handlers[0], handlers[1]);
  EXPECT_EQ(handlers[0], AdMediationInitializer::InitEndHandler());
  (*handlers[0])();  // does nothing, and does not fail
}

TEST(AnalyticsInitializerTest, WithoutATemplateTheServiceStillStarts) {
  engine::Engine engine;
  engine::SceneObject& object = engine.scene().CreateObject("Services");
  auto& initializer = object.AddComponent<AnalyticsInitializer>();
  // The missing template is reported as a non-empty message, but it does not stop the service from
  // starting on Attach.
  EXPECT_NE(initializer.CheckContent(), "");
  engine.scene().Attach(object);

  EXPECT_THAT(CallNames(engine.RequireSystem<ServiceHub>()),
              ElementsAre(std::pair<std::string, std::string>{"analytics", "Init"}));
  EXPECT_TRUE(object.children().empty());
}

}  // namespace
