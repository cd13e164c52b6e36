#include "game/core/managers/TouchInputManager.h"

#include <algorithm>

namespace Kestrel::Core::Managers {

void TouchInputManager::PointerDown(int pointerId, glm::vec2 position) {
  lastSeenPosition_[pointerId] = position;
  if (std::find(_activePointerID.begin(), _activePointerID.end(), pointerId) ==
      _activePointerID.end())
    _activePointerID.push_back(pointerId);
  if (_alreadyPointerDown) return;  // a further finger is only listed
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
  auto recorded = _activePointerPosition.find(steering);
  if (recorded == _activePointerPosition.end()) {
    const auto seen = lastSeenPosition_.find(steering);
    recorded =
        _activePointerPosition
            .emplace(steering, seen != lastSeenPosition_.end() ? seen->second : glm::vec2(0.0f))
            .first;
  }
  _firstTouchPosition = recorded->second;
}

void TouchInputManager::Drag(int pointerId, glm::vec2 position) {
  lastSeenPosition_[pointerId] = position;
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
