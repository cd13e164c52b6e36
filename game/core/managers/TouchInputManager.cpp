#include "game/core/managers/TouchInputManager.h"

#include <algorithm>

namespace Kestrel::Core::Managers {

void TouchInputManager::PointerDown(int pointerId, glm::vec2 position) {
  const bool listed = std::find(_activePointerID.begin(), _activePointerID.end(), pointerId) !=
                      _activePointerID.end();
  if (!listed) _activePointerID.push_back(pointerId);
  // A further finger is only listed, with where it went down: should it take over steering
  // before it moves, it steers from there. (The window hands a lifted finger's id to the
  // next new one, so an entry left from an earlier press would be far from this finger.)
  // A repeated down of the steering finger changes nothing: it keeps its reference.
  if (_alreadyPointerDown) {
    if (_activePointerID.front() != pointerId) _activePointerPosition[pointerId] = position;
    return;
  }
  _activePointerPosition[pointerId] = position;
  _firstTouchPosition = position;
  onPointerDown.Raise();
  onDragFloat.Raise(0.0f);
  _alreadyPointerDown = true;
}

void TouchInputManager::PointerUp(int pointerId) {
  const auto it = std::find(_activePointerID.begin(), _activePointerID.end(), pointerId);
  if (it != _activePointerID.end()) _activePointerID.erase(it);
  _alreadyPointerDown = !_activePointerID.empty();
  if (_activePointerID.empty()) return;
  // The steering role passes to the pointer now first (it may be the one that steered).
  const int steering = _activePointerID.front();
  onPointerDown.Raise();
  onDragFloat.Raise(0.0f);
  // Every listed finger has a position from its down (or a later drag).
  _firstTouchPosition = _activePointerPosition[steering];
}

void TouchInputManager::Drag(int pointerId, glm::vec2 position) {
  if (_activePointerID.empty()) return;
  if (_activePointerID.front() != pointerId) {
    _activePointerPosition[pointerId] = position;
    return;
  }
  onDragFloat.Raise(position.x - _firstTouchPosition.x);
}

void TouchInputManager::Reset() {
  _firstTouchPosition = glm::vec2(0.0f);
  _alreadyPointerDown = false;
  _activePointerID.clear();
  _activePointerPosition.clear();
}

}  // namespace Kestrel::Core::Managers
