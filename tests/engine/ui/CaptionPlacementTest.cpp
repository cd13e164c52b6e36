#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>

#include <vector>

#include "UiFixture.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderSystem.h"
#include "engine/ui/CaptionPlacement.h"

namespace ui_testing {
namespace {

engine::CaptionBox Box(glm::vec2 min, glm::vec2 max, float distance, float minHeight = 0.0f,
                       float maxHeight = 0.0f) {
  engine::CaptionBox box;
  box.min = min;
  box.max = max;
  box.distance = distance;
  box.minHeight = minHeight;
  box.maxHeight = maxHeight;
  return box;
}

TEST(PlaceCaptions, TheSizeACaptionIsDrawnAt) {
  struct Case {
    const char* what;
    engine::CaptionBox box;
    float scale;
  };
  const Case cases[] = {
      {"readable", Box({100, 100}, {300, 150}, 20, 30, 80), 1.0f},
      {"no limits", Box({100, 100}, {300, 101}, 200), 1.0f},
      {"behind the camera", Box({100, 100}, {300, 150}, -5), 0.0f},
      {"too small to read", Box({100, 100}, {300, 120}, 80, 30, 80), 0.0f},
      {"too tall: drawn at the limit", Box({0, 0}, {400, 200}, 5, 30, 50), 0.25f},
  };
  for (const Case& c : cases) EXPECT_FLOAT_EQ(engine::CaptionScale(c.box), c.scale) << c.what;
}

TEST(PlaceCaptions, ACaptionShowsWholeInsideTheArea) {
  struct Case {
    const char* what;
    engine::CaptionBox box;
    bool visible;
  };
  const Case cases[] = {
      {"inside", Box({100, 100}, {300, 150}, 20), true},
      {"cut off by the area's top", Box({100, 950}, {300, 1050}, 20), false},
      {"cut off at the side", Box({-20, 100}, {300, 150}, 20), false},
      {"behind the camera", Box({100, 100}, {300, 150}, 0), false},
  };
  for (const Case& c : cases) {
    engine::CaptionBox box = c.box;
    engine::PlaceCaptions({&box, 1}, {0, 0}, {720, 1000});
    EXPECT_EQ(box.visible, c.visible) << c.what;
  }
  engine::CaptionBox hidden = Box({100, 100}, {300, 150}, 20);
  hidden.scale = 0.0f;
  engine::PlaceCaptions({&hidden, 1}, {0, 0}, {720, 1000});
  EXPECT_FALSE(hidden.visible);
}

TEST(PlaceCaptions, TheNearerOfTwoOverlappingCaptionsKeepsItsPlace) {
  // Far to near in the list: the order of the list does not decide, the distance does.
  // C overlaps only B, which gives way to A, so C shows.
  engine::CaptionBox boxes[] = {
      Box({100, 180}, {300, 230}, 60),  // C
      Box({100, 130}, {300, 200}, 40),  // B
      Box({120, 100}, {320, 160}, 20),  // A
      Box({400, 100}, {600, 160}, 20),  // D, beside A
  };
  engine::PlaceCaptions(boxes, {0, 0}, {720, 1000});
  EXPECT_TRUE(boxes[0].visible);
  EXPECT_FALSE(boxes[1].visible);
  EXPECT_TRUE(boxes[2].visible);
  EXPECT_TRUE(boxes[3].visible);

  // A farther caption of higher priority takes the place of the nearer one.
  engine::CaptionBox finish = Box({100, 100}, {300, 160}, 50);
  finish.priority = 1;
  engine::CaptionBox pair[] = {Box({120, 120}, {320, 180}, 10), finish};
  engine::PlaceCaptions(pair, {0, 0}, {720, 1000});
  EXPECT_FALSE(pair[0].visible);
  EXPECT_TRUE(pair[1].visible);
}

// Captions standing across a course as the game lays its lines, seen from a camera that
// rides down past them the way the game's camera follows the rider; the first one, once
// reached, goes along with the rider.
class CourseCaptionsTest : public UiTest {
 protected:
  CourseCaptionsTest() {
    engine.SetScreenSize({720, 1280});
    engine.RequireSystem<engine::RenderSystem>();
    engine::SceneObject& cam = engine.scene().Spawn("Camera");
    camera = &cam.AddComponent<engine::Camera>();
    camera->fieldOfView = 60.0f;
    cam.transform().SetRotation(glm::quat(glm::radians(glm::vec3(115.0f, 0.0f, 0.0f))));
    const char* texts[] = {"GO GO GO", "ALMOST THERE", "FINISH", "TOO FAR"};
    const float lines[] = {-40.0f, -80.0f, -120.0f, -210.0f};
    for (int i = 0; i < 4; ++i) {
      engine::SceneObject& line = engine.scene().Spawn(texts[i]);
      line.transform().SetPosition({0.0f, lines[i], 3.0f});
      line.transform().SetRotation(glm::quat(glm::radians(glm::vec3(90.0f, 0.0f, 0.0f))));
      engine::WorldText& text = line.AddComponent<engine::WorldText>();
      text.text = texts[i];
      text.fontSize = 1.6f;
      text.backingColor = {0.07f, 0.12f, 0.26f, 0.9f};
      text.minScreenHeight = 34.0f;
      text.maxScreenHeight = 78.0f;
      text.slideRange = 24.0f;
      captions.push_back(&text);
    }
    // Below a heads-up bar 230 pixels tall.
    engine::SceneObject& area = Box("Caption Area", canvas, {360, 525}, {720, 1050}, false);
    area.AddComponent<engine::WorldCaptionArea>();
  }

  // The plate of a shown caption on screen, as drawn.
  engine::CaptionBox OnScreen(engine::WorldText& text) {
    glm::vec2 min, max;
    EXPECT_TRUE(text.LocalBounds(min, max));
    const glm::vec2 center = (min + max) * 0.5f;
    const glm::vec2 shift(text.placedShift(), 0.0f);
    min = center + shift + (min - center) * text.placedScale();
    max = center + shift + (max - center) * text.placedScale();
    const glm::vec2 corners[4] = {min, {max.x, min.y}, max, {min.x, max.y}};
    engine::CaptionBox box;
    for (int c = 0; c < 4; ++c) {
      const glm::vec3 world(text.transform().localToWorld() * glm::vec4(corners[c], 0, 1));
      const glm::vec2 p(camera->WorldToScreenPoint(world));
      box.min = c == 0 ? p : glm::min(box.min, p);
      box.max = c == 0 ? p : glm::max(box.max, p);
    }
    return box;
  }

  // The camera rides down the course at `x`; checks every frame and the whole ride.
  void Ride(float x);

  engine::Camera* camera = nullptr;
  std::vector<engine::WorldText*> captions;
};

TEST_F(CourseCaptionsTest, ShownCaptionsAreWholeReadableAndApartAllTheWayDown) {
  // Down the middle of the course, and down its side, where the captions of the lines
  // slide along them to be read.
  for (const float x : {0.0f, 14.0f}) {
    Ride(x);
  }
}

void CourseCaptionsTest::Ride(float x) {
  std::vector<int> framesShown(captions.size(), 0);
  captions[0]->transform().SetPosition({0.0f, -40.0f, 3.0f});
  for (float y = 9.0f; y > -220.0f; y -= 0.5f) {
    camera->transform().SetPosition({x, y, 6.5f});
    // The first caption chases the rider once the rider reaches it.
    if (y - 9.0f < -40.0f) captions[0]->transform().SetPosition({x, y - 9.0f, 3.0f});
    engine.Tick(kFrame);
    std::vector<engine::CaptionBox> shown;
    for (size_t i = 0; i < captions.size(); ++i) {
      if (!captions[i]->placedVisible()) continue;
      ++framesShown[i];
      const engine::CaptionBox box = OnScreen(*captions[i]);
      const float height = box.max.y - box.min.y;
      EXPECT_GE(height, 34.0f - 0.5f) << captions[i]->text << " at camera y " << y;
      EXPECT_LE(height, 78.0f + 0.5f) << captions[i]->text << " at camera y " << y;
      EXPECT_TRUE(box.min.x >= 0.0f && box.max.x <= 720.0f && box.min.y >= 0.0f &&
                  box.max.y <= 1050.0f)
          << captions[i]->text << " cut off at camera y " << y;
      for (const engine::CaptionBox& other : shown) {
        EXPECT_FALSE(box.min.x < other.max.x && other.min.x < box.max.x &&
                     box.min.y < other.max.y && other.min.y < box.max.y)
            << captions[i]->text << " overlaps another at camera y " << y;
      }
      shown.push_back(box);
    }
  }
  // Each one was there to read on the way past.
  for (size_t i = 0; i < captions.size(); ++i) EXPECT_GT(framesShown[i], 20) << captions[i]->text;
}

}  // namespace
}  // namespace ui_testing
