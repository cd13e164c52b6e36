#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/tween/TweenSystem.h"

using engine::Ease;
using engine::LoopType;
using testing::ElementsAre;
using testing::FloatEq;

namespace {

struct EaseCase {
  Ease ease;
  float t;
  float expected;
};

TEST(EaseTest, EndpointsAndKnownPoints) {
  const EaseCase cases[] = {
      {Ease::Linear, 0.3f, 0.3f},
      {Ease::InQuad, 0.5f, 0.25f},
      {Ease::OutQuad, 0.5f, 0.75f},
      {Ease::InOutQuad, 0.25f, 0.125f},
      {Ease::InOutQuad, 0.75f, 0.875f},
      {Ease::InCubic, 0.5f, 0.125f},
      {Ease::OutCubic, 0.5f, 0.875f},
      {Ease::InOutCubic, 0.25f, 0.0625f},
      {Ease::InOutCubic, 0.75f, 0.9375f},
      {Ease::InSine, 0.5f, 0.29289322f},
      {Ease::OutSine, 0.5f, 0.70710678f},
      {Ease::InOutSine, 0.25f, 0.14644661f},
      {Ease::OutBounce, 1.0f / 2.75f, 1.0f},  // the first hop touches the end
      {Ease::OutBounce, 0.5f, 0.765625f},
      {Ease::InBounce, 0.5f, 0.234375f},
      {Ease::InOutBounce, 0.25f, 0.1171875f},
      {Ease::InOutBounce, 0.5f, 0.5f},
  };
  for (const EaseCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "ease " << static_cast<int>(c.ease) << " at " << c.t);
    EXPECT_NEAR(engine::ApplyEase(c.ease, c.t), c.expected, 1e-6f);
  }
  for (int e = 0; e <= static_cast<int>(Ease::InOutBounce); ++e) {
    const auto ease = static_cast<Ease>(e);
    SCOPED_TRACE(e);
    EXPECT_EQ(engine::ApplyEase(ease, 0.0f), 0.0f);
    EXPECT_EQ(engine::ApplyEase(ease, 1.0f), 1.0f);
    EXPECT_EQ(engine::ApplyEase(ease, -0.5f), 0.0f);
    EXPECT_EQ(engine::ApplyEase(ease, 1.5f), 1.0f);
  }
}

class TweenTest : public testing::Test {
 protected:
  // Getter and setter of one of the test's values.
  auto Get(float& value) {
    return [&value] { return value; };
  }
  auto Set(float& value) {
    return [&value](float v) { value = v; };
  }
  void Frames(int n, float step = 0.25f) {
    for (int i = 0; i < n; ++i) engine.Tick(step);
  }

  engine::Engine engine;
  engine::TweenSystem& tweens = engine.AddSystem<engine::TweenSystem>(engine);
  std::vector<std::string> events;
};

// Out to 10 over 1 s, half a second's rest, a call, back to 0 over half a second.
TEST_F(TweenTest, SequenceTimelineOnScaledAndRealTime) {
  struct Run {
    float value = 0.0f;
    std::vector<float> seen;
  };
  Run scaled, real;
  auto build = [&](Run& run, const std::string& name) {
    return tweens.NewSequence()
        .Append(tweens.To(Get(run.value), Set(run.value), 10.0f, 1.0f).SetEase(Ease::Linear))
        .AppendInterval(0.5f)
        .AppendCallback([this, name] { events.push_back(name + " call"); })
        .Append(tweens.To(Get(run.value), Set(run.value), 0.0f, 0.5f).SetEase(Ease::Linear))
        .OnComplete([this, name] { events.push_back(name + " done"); });
  };
  build(scaled, "scaled");
  build(real, "real").RealTime();
  EXPECT_EQ(tweens.activeCount(), 2);  // the tweens inside belong to their sequences

  for (int i = 0; i < 9; ++i) {
    engine.Tick(0.25f);
    scaled.seen.push_back(scaled.value);
    real.seen.push_back(real.value);
  }
  EXPECT_THAT(real.seen, ElementsAre(2.5f, 5.0f, 7.5f, 10.0f, 10.0f, 10.0f, 5.0f, 0.0f, 0.0f));
  EXPECT_EQ(scaled.seen, real.seen);
  EXPECT_THAT(events, ElementsAre("scaled call", "real call", "scaled done", "real done"));

  // With the game paused only the real-time sequence moves.
  events.clear();
  scaled = {};
  real = {};
  build(scaled, "scaled");
  build(real, "real").RealTime();
  engine.time().SetTimeScale(0.0f);
  Frames(8);
  EXPECT_EQ(scaled.value, 0.0f);
  EXPECT_EQ(real.value, 0.0f);
  EXPECT_THAT(events, ElementsAre("real call", "real done"));
  engine.time().SetTimeScale(1.0f);
  Frames(1);
  EXPECT_EQ(scaled.value, 2.5f);
}

TEST_F(TweenTest, StartValueIsReadWhenTheDelayEnds) {
  float value = 0.0f;
  tweens.To(Get(value), Set(value), 10.0f, 1.0f).SetDelay(0.5f).SetEase(Ease::Linear);
  Frames(1);
  value = 6.0f;  // moved by someone else while the tween waits
  Frames(1);     // the delay ends: the tween starts from 6
  EXPECT_EQ(value, 6.0f);
  Frames(2);
  EXPECT_EQ(value, 8.0f);
}

TEST_F(TweenTest, VectorTweensAndTheDefaultEase) {
  glm::vec4 colour{1.0f, 1.0f, 1.0f, 1.0f};
  tweens.To([&] { return colour; }, [&](const glm::vec4& c) { colour = c; },
            glm::vec4(0.0f, 0.5f, 1.0f, 0.0f), 1.0f);
  Frames(2);
  // OutQuad at half time is three quarters of the way.
  EXPECT_FLOAT_EQ(colour.r, 0.25f);
  EXPECT_FLOAT_EQ(colour.g, 0.625f);
  EXPECT_FLOAT_EQ(colour.b, 1.0f);
  EXPECT_FLOAT_EQ(colour.a, 0.25f);
}

TEST_F(TweenTest, LoopsRestartAndYoyo) {
  float restart = 0.0f;
  float yoyo = 0.0f;
  tweens.To(Get(restart), Set(restart), 4.0f, 0.5f).SetEase(Ease::Linear).SetLoops(2);
  tweens.To(Get(yoyo), Set(yoyo), 4.0f, 0.5f)
      .SetEase(Ease::Linear)
      .SetLoops(2, LoopType::Yoyo)
      .OnComplete([this] { events.push_back("yoyo done"); });
  std::vector<float> restartSeen, yoyoSeen;
  for (int i = 0; i < 5; ++i) {
    engine.Tick(0.25f);
    restartSeen.push_back(restart);
    yoyoSeen.push_back(yoyo);
  }
  // At the turn of a cycle a restarting tween stands at its start again.
  EXPECT_THAT(restartSeen, ElementsAre(2.0f, 0.0f, 2.0f, 4.0f, 4.0f));
  EXPECT_THAT(yoyoSeen, ElementsAre(2.0f, 4.0f, 2.0f, 0.0f, 0.0f));
  EXPECT_THAT(events, ElementsAre("yoyo done"));
  EXPECT_EQ(tweens.activeCount(), 0);
}

// A bounce up and back down, twice: the second run starts from the first tween's start.
TEST_F(TweenTest, LoopingSequenceRewindsToTheEarliestStart) {
  float scale = 1.0f;
  tweens.NewSequence()
      .Append(tweens.To(Get(scale), Set(scale), 1.2f, 0.5f).SetEase(Ease::Linear))
      .Append(tweens.To(Get(scale), Set(scale), 1.0f, 0.5f).SetEase(Ease::Linear))
      .SetLoops(2);
  std::vector<float> seen;
  for (int i = 0; i < 5; ++i) {
    engine.Tick(0.25f);
    seen.push_back(scale);
  }
  EXPECT_THAT(
      seen, ElementsAre(FloatEq(1.1f), FloatEq(1.2f), FloatEq(1.1f), FloatEq(1.0f), FloatEq(1.1f)));
}

TEST_F(TweenTest, CompleteAllJumpsATargetsTweensToTheirEndsWithoutCallbacks) {
  int a = 0, b = 0;  // two animated objects, as target keys
  float a1 = 0.0f, a2 = 0.0f, a3 = 0.0f, b1 = 0.0f;
  tweens.To(Get(a1), Set(a1), 1.0f, 2.0f).SetTarget(&a).OnComplete([this] {
    events.push_back("a1");
  });
  tweens.To(Get(a2), Set(a2), 5.0f, 2.0f).SetTarget(&a).SetDelay(10.0f);  // not started yet
  tweens.NewSequence()
      .AppendInterval(1.0f)
      .AppendCallback([this] { events.push_back("a3 call"); })
      .Append(tweens.To(Get(a3), Set(a3), 3.0f, 1.0f).SetTarget(&a))
      .OnComplete([this] { events.push_back("a3"); });
  const engine::TweenHandle other = tweens.To(Get(b1), Set(b1), 2.0f, 1.0f)
                                        .SetTarget(&b)
                                        .SetEase(Ease::Linear)
                                        .OnComplete([this] { events.push_back("b1"); });
  Frames(2);

  EXPECT_EQ(tweens.CompleteAll(&a), 3);
  EXPECT_EQ(a1, 1.0f);
  EXPECT_EQ(a2, 5.0f);
  EXPECT_EQ(a3, 3.0f);
  EXPECT_EQ(b1, 1.0f);
  EXPECT_TRUE(events.empty());
  EXPECT_TRUE(tweens.IsActive(other));
  EXPECT_EQ(tweens.activeCount(), 1);

  a1 = -1.0f;  // nothing writes to a completed tween's value any more
  Frames(4);
  EXPECT_EQ(a1, -1.0f);
  EXPECT_EQ(b1, 2.0f);
  EXPECT_THAT(events, ElementsAre("b1"));
  EXPECT_EQ(tweens.CompleteAll(&a), 0);
}

TEST_F(TweenTest, KilledTweensStayWhereTheyAreAndStaleHandlesAreHarmless) {
  int target = 0;
  float x = 0.0f, y = 0.0f, z = 0.0f;
  const engine::TweenHandle first =
      tweens.To(Get(x), Set(x), 4.0f, 1.0f).SetEase(Ease::Linear).OnComplete([this] {
        events.push_back("x");
      });
  tweens.To(Get(y), Set(y), 4.0f, 1.0f).SetEase(Ease::Linear).SetTarget(&target);
  Frames(1);
  tweens.Kill(first);
  EXPECT_EQ(tweens.KillAll(&target), 1);
  EXPECT_FALSE(tweens.IsActive(first));
  Frames(1);  // the killed slots are reused from here on

  // A new tween may take the killed one's slot: the old handle must not reach it.
  const engine::TweenHandle second = tweens.To(Get(z), Set(z), 4.0f, 1.0f).SetEase(Ease::Linear);
  tweens.Kill(first);
  tweens.Complete(first);
  engine::Tween(tweens, first).SetDelay(5.0f).OnComplete([this] { events.push_back("stale"); });
  Frames(4);
  EXPECT_EQ(x, 1.0f);
  EXPECT_EQ(y, 1.0f);
  EXPECT_EQ(z, 4.0f);
  EXPECT_TRUE(events.empty());
  EXPECT_FALSE(tweens.IsActive(second));
}

// A component whose value tweens write.
class Fader : public engine::Component {
  FALLLINE_COMPONENT(Fader)

 public:
  float alpha = 1.0f;
};

TEST_F(TweenTest, TweensLinkedToADestroyedObjectStop) {
  engine::SceneObject& panel = engine.scene().Spawn("Panel");
  panel.transform().SetLocalPosition({5.0f, 2.0f, 3.0f});
  auto& fader = panel.AddComponent<Fader>();
  tweens.MoveLocalXTo(panel.transform(), 9.0f, 1.0f).SetEase(Ease::Linear);
  tweens.To([&fader] { return fader.alpha; }, [&fader](float a) { fader.alpha = a; }, 0.0f, 10.0f)
      .SetLink(fader);
  tweens.To([&fader] { return fader.alpha; }, [&fader](float a) { fader.alpha = a; }, 0.0f, 10.0f)
      .SetLink(engine::Ref<engine::SceneObject>(&panel));
  Frames(1);
  EXPECT_EQ(panel.transform().localPosition(), glm::vec3(6.0f, 2.0f, 3.0f));
  EXPECT_EQ(tweens.CompleteAll(&panel.transform()), 1);
  EXPECT_EQ(panel.transform().localPosition(), glm::vec3(9.0f, 2.0f, 3.0f));
  EXPECT_EQ(tweens.activeCount(), 2);

  engine.scene().Destroy(panel);
  Frames(1);  // destroyed at the end of this frame
  // Under the address sanitizer a write through the dead component would be caught here.
  Frames(3);
  EXPECT_EQ(tweens.activeCount(), 0);
}

}  // namespace
