#pragma once

#include <glm/vec2.hpp>

#include "engine/core/Component.h"

namespace engine {

class UiSystem;

enum class CanvasMode : uint8_t { Screen, World };
EnumInfo DescribeEnum(CanvasMode*);

// The root of a UI hierarchy: every element below it is laid out and drawn by the UI
// system. Content fields:
//   mode           Screen: drawn over the view in screen pixels; World: placed by the
//                  object's Transform in the 3D world (one canvas unit = one local unit),
//                  drawn into the world list and not hit by pointers
//   referenceSize  [720, 1280]  the canvas units that a screen canvas must show
//   sortOrder      [0]  canvases draw in increasing order; higher ones are hit first
// A screen canvas is scaled by the smaller of screen width / reference width and screen
// height / reference height, so the whole reference area is on screen whatever the
// aspect; the canvas rectangle then covers the full screen (wider or taller than the
// reference). Its own RectTransform, when it has one, is sized to that rectangle.
// A canvas below another canvas is only a part of that one's hierarchy.
class Canvas : public Component {
  FALLLINE_COMPONENT(Canvas)

 public:
  CanvasMode mode = CanvasMode::Screen;
  glm::vec2 referenceSize{720.0f, 1280.0f};
  int32_t sortOrder = 0;

  // Screen pixels per canvas unit at the last layout (1 for world canvases).
  float scaleFactor() const { return scaleFactor_; }

  void OnEnable() override;
  void OnDisable() override;

  static void Describe(TypeBuilder<Canvas>& t) {
    t.Field("mode", &Canvas::mode)
        .Field("referenceSize", &Canvas::referenceSize)
        .Field("sortOrder", &Canvas::sortOrder);
  }

 private:
  friend class UiSystem;
  UiSystem* ui_ = nullptr;
  float scaleFactor_ = 1.0f;
};

// Group settings for an element and everything below it. Content fields:
//   alpha           [1]  multiplies the alpha of everything drawn below
//   blocksRaycasts  [true]  false: nothing below catches pointer events (they fall
//                   through to what lies underneath)
//   interactable    [true]  false: buttons below do not click
class Panel final : public Component {
  FALLLINE_COMPONENT(Panel)

 public:
  float alpha = 1.0f;
  bool blocksRaycasts = true;
  bool interactable = true;

  void SetAlpha(float value) { alpha = value; }

  static void Describe(TypeBuilder<Panel>& t) {
    t.Field("alpha", &Panel::alpha)
        .Field("blocksRaycasts", &Panel::blocksRaycasts)
        .Field("interactable", &Panel::interactable)
        .Operation("SetAlpha", &Panel::SetAlpha);
  }
};

}  // namespace engine
