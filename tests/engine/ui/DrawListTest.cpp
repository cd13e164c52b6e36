/*
 * Builds small UI scenes, ticks the engine and checks the quads that come out on the screen's draw
 * list: their bounds in pixels, order, colours and texture coordinates. A scene change shows up in
 * the list after a tick, so the tests alter an element and then call Drawn() again, which ticks
 * and hands back the list. BoundsOf() reduces a quad to its extent, so checks of place hold for a
 * turned quad too. The last test also sends taps, to compare where an element is hit with where it
 * is drawn.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "UiFixture.h"

using testing::ElementsAre;
using testing::FloatEq;

namespace ui_testing {
namespace {

// Starts inside out, min far above max, so the first corner taken in replaces both.
struct Bounds {
  glm::vec2 min{1e9f};
  glm::vec2 max{-1e9f};
};
Bounds BoundsOf(const engine::Quad& quad) {
  Bounds b;
  for (const auto& corner : quad.corners) {
    b.min = glm::min(b.min, glm::vec2(corner.position));
    b.max = glm::max(b.max, glm::vec2(corner.position));
  }
  return b;
}

class DrawListTest : public UiTest {
 protected:
  // Returns a reference to the UI's own list, not a copy, so read it before the next tick.
  const std::vector<engine::Quad>& Drawn() {
    engine.Tick(kFrame);
    return ui().screenList().quads();
  }
  // The object must have a UiImage: the pointer is dereferenced unchecked.
  engine::UiImage& ImageOf(engine::SceneObject& object) {
    return *object.GetComponent<engine::UiImage>();
  }
};

TEST_F(DrawListTest, TheCanvasScalesTheReferenceToFitTheScreen) {
  struct Case {
    glm::ivec2 screen;
    glm::vec2 anchor;  // of the box in the canvas
    glm::vec2 position;
    Bounds expected;  // pixels
  };
  // Third case worked through: at scale 0.5 a 360x1000 screen gives a 720x2000 canvas. The anchor
  // (0.5, 1) is at (360, 2000), the box's centre 100 below it at (360, 1900), so (180, 950) in
  // pixels. The 50-unit side becomes 25 pixels, 12.5 either way.
  const Case cases[] = {
      // Twice the reference: everything doubles.
      {{1440, 2560}, {0, 0}, {100, 100}, {{150, 150}, {250, 250}}},
      // Wider than the reference: scale 1, and the canvas reaches the right edge.
      {{1080, 1280}, {1, 0}, {-50, 50}, {{1005, 25}, {1055, 75}}},
      // Taller, at half size: scale 0.5 by the width; the top anchor is the screen's top.
      {{360, 1000}, {0.5f, 1}, {0, -100}, {{167.5f, 937.5f}, {192.5f, 962.5f}}},
  };
  engine::SceneObject& box = Box("Box", canvas, {0, 0}, {50, 50});
  auto& rect = *box.GetComponent<engine::RectTransform>();
  for (const Case& c : cases) {
    engine.SetScreenSize(c.screen);
    // With both anchors on one point the box keeps its own size instead of stretching with the
    // canvas.
    rect.anchorMin = rect.anchorMax = c.anchor;
    rect.anchoredPosition = c.position;
    const auto& quads = Drawn();
    ASSERT_EQ(quads.size(), 1u);
    const Bounds b = BoundsOf(quads[0]);
    EXPECT_EQ(b.min, c.expected.min) << c.screen.x << "x" << c.screen.y;
    EXPECT_EQ(b.max, c.expected.max) << c.screen.x << "x" << c.screen.y;
  }
}

TEST_F(DrawListTest, ElementsDrawInHierarchyOrderAndCanvasesBySortOrder) {
  engine::SceneObject& top = MakeCanvas("Top", 5);  // made first, drawn last
  // The red channel serves as a label, read back from the quads below to tell which element each
  // came from.
  auto mark = [&](engine::SceneObject& object, float id) { ImageOf(object).color.r = id; };
  mark(Box("T", top, {10, 10}, {10, 10}), 5);
  engine::SceneObject& a = Box("A", canvas, {10, 10}, {10, 10});
  mark(a, 1);
  mark(Box("A1", a, {10, 10}, {10, 10}), 2);
  engine::SceneObject& hidden = Box("Hidden", canvas, {10, 10}, {10, 10});
  Box("HiddenChild", hidden, {10, 10}, {10, 10});
  hidden.SetActive(false);
  engine::SceneObject& off = Box("Off", canvas, {10, 10}, {10, 10});
  ImageOf(off).SetEnabled(false);
  mark(Box("OffChild", off, {10, 10}, {10, 10}), 3);  // its parent's image is off, not it
  mark(Box("B", canvas, {10, 10}, {10, 10}), 4);

  std::vector<float> order;
  for (const engine::Quad& quad : Drawn()) order.push_back(quad.corners[0].color.r);
  // Hidden and its child were given no id, but a quad from either would still fail this, as the
  // list must have exactly five entries.
  EXPECT_THAT(order, ElementsAre(1, 2, 3, 4, 5));
}

TEST_F(DrawListTest, PanelAlphaMultipliesTheAlphaOfEverythingBelow) {
  engine::SceneObject& screen = Box("Screen", canvas, {100, 100}, {100, 100});
  engine::Panel& panel = screen.AddComponent<engine::Panel>();
  panel.alpha = 0.5f;
  engine::SceneObject& row = Box("Row", screen, {50, 50}, {10, 10});
  ImageOf(row).color.a = 0.8f;
  engine::SceneObject& inner = Box("Inner", row, {5, 5}, {10, 10});
  inner.AddComponent<engine::Panel>().alpha = 0.5f;
  Box("Outside", canvas, {300, 300}, {10, 10});

  std::vector<float> alphas;
  for (const engine::Quad& quad : Drawn()) {
    for (const auto& corner : quad.corners) EXPECT_EQ(corner.color.a, quad.corners[0].color.a);
    alphas.push_back(quad.corners[0].color.a);
  }
  // Row is 0.8 * 0.5 = 0.4. Inner is 0.5 * 0.5 = 0.25 from the two panels; Row's own image alpha
  // does not pass down, or it would be 0.2.
  EXPECT_THAT(alphas, ElementsAre(FloatEq(0.5f), FloatEq(0.4f), FloatEq(0.25f), FloatEq(1.0f)));

  panel.alpha = 0.0f;  // a faded-out screen draws nothing
  // The one quad left is Outside, which is not under the panel.
  EXPECT_EQ(Drawn().size(), 1u);
}

TEST_F(DrawListTest, FillAmountShrinksTheQuadFromItsOrigin) {
  engine::UiImage& line = ImageOf(Box("Line", canvas, {200, 100}, {200, 20}));  // x 100..300
  struct Case {
    engine::FillMethod method;
    engine::FillOrigin origin;
    float amount;
    float left, right;  // pixels
    float uLeft, uRight;
  };
  using M = engine::FillMethod;
  using O = engine::FillOrigin;
  // A quarter of 200 is 50 pixels, kept at the origin's side. The texture range is cut by the same
  // share, so the image is cropped, not squeezed.
  const Case cases[] = {
      {M::Horizontal, O::Left, 0.25f, 100, 150, 0, 0.25f},
      {M::Horizontal, O::Right, 0.25f, 250, 300, 0.75f, 1},
      {M::Horizontal, O::Left, 1.5f, 100, 300, 0, 1},  // clamped
      {M::None, O::Left, 0.25f, 100, 300, 0, 1},       // no fill: the amount is ignored
  };
  for (const Case& c : cases) {
    line.fillMethod = c.method;
    line.fillOrigin = c.origin;
    line.fillAmount = c.amount;
    const auto& quads = Drawn();
    ASSERT_EQ(quads.size(), 1u);
    const engine::Quad& q = quads[0];
    EXPECT_EQ(BoundsOf(q).min, glm::vec2(c.left, 90)) << c.amount;
    EXPECT_EQ(BoundsOf(q).max, glm::vec2(c.right, 110)) << c.amount;
    EXPECT_FLOAT_EQ(q.corners[0].uv.x, c.uLeft);   // bottom-left
    EXPECT_FLOAT_EQ(q.corners[1].uv.x, c.uRight);  // bottom-right
  }
  // The last case left the method at None, which would ignore the zero amount.
  line.fillMethod = M::Horizontal;
  line.fillAmount = 0.0f;
  EXPECT_TRUE(Drawn().empty());
}

TEST_F(DrawListTest, AMoveThroughTheTransformIsKeptWhetherOrNotTheElementWasLaidOut) {
  // One element laid out before it moves, one switched on and moved in the same frame.
  engine::SceneObject& shown = Box("Shown", canvas, {100, 100}, {20, 20});
  engine::SceneObject& hidden = Box("Hidden", canvas, {100, 100}, {20, 20});
  hidden.SetActive(false);
  // Lays out Shown while Hidden is still inactive, which sets up the two situations.
  Drawn();
  for (engine::SceneObject* object : {&shown, &hidden}) {
    object->SetActive(true);
    object->transform().SetLocalPosition(object->transform().localPosition() + glm::vec3(50, 0, 0));
    object->transform().SetLocalScale({2, 2, 1});
  }
  const auto& quads = Drawn();
  ASSERT_EQ(quads.size(), 2u);
  for (const engine::Quad& quad : quads) {
    // The centre moves from 100 to 150 in x, and the half size doubles from 10 to 20: 130..170
    // across, 80..120 up.
    EXPECT_EQ(BoundsOf(quad).min, glm::vec2(130, 80));
    EXPECT_EQ(BoundsOf(quad).max, glm::vec2(170, 120));
  }
}

TEST_F(DrawListTest, ARotatedElementIsHitWhereItIsDrawn) {
  // A tall thin bar turned a quarter turn lies flat.
  engine::SceneObject& bar = Box("Bar", canvas, {300, 300}, {20, 200});
  AddTouch(bar);
  bar.transform().SetLocalEulerAngles({0, 0, 90});
  const Bounds b = BoundsOf(Drawn().at(0));
  // Turned, the bar covers x 200..400 and y 290..310; unturned it would be x 290..310 and y
  // 200..400. The tolerance absorbs rounding in the rotation.
  EXPECT_NEAR(b.min.x, 200, 1e-3);
  EXPECT_NEAR(b.max.y, 310, 1e-3);
  Tap({390, 300});  // inside only once turned
  Tap({300, 390});  // inside only before
  // One down, up and click: the first tap landed and the second reached nothing.
  EXPECT_THAT(events, ElementsAre("Bar:down:0", "Bar:up:0", "Bar:click:0"));
}

}  // namespace
}  // namespace ui_testing
