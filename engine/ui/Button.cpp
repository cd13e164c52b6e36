/*
 * Pointer clicks and direct calls share Click, which tests interactability before raising
 * anything; presses are merely counted.
 */
#include "engine/ui/Button.h"

#include "engine/core/SceneObject.h"
#include "engine/ui/Canvas.h"

namespace engine {

bool Button::IsInteractable() const {
  if (!interactable || !isActiveAndEnabled()) return false;
  // A Panel on the button's own object counts too.
  for (const SceneObject* o = &object(); o; o = o->parent()) {
    for (const auto& component : o->components()) {
      const auto* panel = dynamic_cast<const Panel*>(component.get());
      if (panel && panel->isActiveAndEnabled() && !panel->interactable) return false;
    }
  }
  return true;
}

void Button::Click() {
  if (!IsInteractable()) return;
  onClick.Raise();
  clicked.Raise();
}

void Button::OnPointerDown(const InputEvent&) {
  ++pressCount_;
}

void Button::OnPointerUp(const InputEvent&) {
  // OnDisable may have zeroed the count mid-press, so a late up must not make it negative.
  if (pressCount_ > 0) --pressCount_;
}

void Button::OnPointerClick(const InputEvent&) {
  Click();
}

}  // namespace engine
