#pragma once

#include "engine/core/Callback.h"
#include "engine/core/Component.h"
#include "engine/core/ContentHook.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/PointerHandler.h"

namespace engine {

// A clickable element: a pointer that goes down and comes up on it clicks it. It needs a
// raycast target (an Image) on its object or below to be hit. Content fields:
//   interactable  [true]  false: clicks do nothing
//   onClick       [[]]    calls made on each click, before the code's `clicked` listeners
//   cancel        [false] Escape (or a gamepad's Start or B) clicks the topmost button
//                         showing that has it: pause, close, "no"
class Button : public Component, public PointerHandler {
  FALLLINE_COMPONENT(Button)

 public:
  bool interactable = true;
  ContentHook onClick;
  bool cancel = false;
  // Listeners added by code, raised after the content's calls.
  Callback<> clicked;

  // Enabled, active, interactable, and under no Panel that is not interactable.
  bool IsInteractable() const;
  // Raises the click when the button is interactable; does nothing otherwise.
  void Click();
  // A pointer is down on the button.
  bool pressed() const { return pressCount_ > 0; }

  uint8_t pointerEvents() const override {
    return kPointerDownBit | kPointerUpBit | kPointerClickBit;
  }
  void OnPointerDown(const InputEvent& event) override;
  void OnPointerUp(const InputEvent& event) override;
  void OnPointerClick(const InputEvent& event) override;
  void OnDisable() override { pressCount_ = 0; }

  static void Describe(TypeBuilder<Button>& t) {
    t.Field("interactable", &Button::interactable)
        .Field("onClick", &Button::onClick)
        .Field("cancel", &Button::cancel)
        .Operation("Click", &Button::Click);
  }

 private:
  int pressCount_ = 0;
};

}  // namespace engine
