/*
 * Enabling registers the canvas with the UI system; disabling unregisters it.
 */
#include "engine/ui/Canvas.h"

#include "engine/core/Engine.h"
#include "engine/ui/UiSystem.h"

namespace engine {

EnumInfo DescribeEnum(CanvasMode*) {
  return {"CanvasMode", {{"Screen", 0}, {"World", 1}}};
}

void Canvas::OnEnable() {
  ui_ = &engine().RequireSystem<UiSystem>();
  ui_->Register(*this);
}

void Canvas::OnDisable() {
  // Still null if OnEnable never ran.
  if (ui_) ui_->Unregister(*this);
}

}  // namespace engine
