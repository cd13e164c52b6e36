#pragma once

#include <glm/vec2.hpp>

#include <string>
#include <vector>

namespace engine {

enum class PointerAction { Down, Up, Drag, Click };

// One pointer event: a touch finger or the mouse (id 0), or a scripted click of the
// button at a scene path. Positions are screen pixels, origin at the bottom left.
struct PointerEvent {
  PointerAction action = PointerAction::Down;
  int id = 0;
  glm::vec2 position{0.0f};
  std::string target;  // Click: the scene path of the button
};

// Something that produces pointer events for a frame: the window, or a script.
class InputSource {
 public:
  virtual ~InputSource() = default;
  // Appends the events due by `unscaledTime` (seconds since start).
  virtual void Poll(double unscaledTime, std::vector<PointerEvent>& out) = 0;
};

}  // namespace engine
