#pragma once

#include <string_view>

namespace Kestrel::Core::Data {

// The fixed strings shared across the game: tags, stored keys and animation parameter
// names. The class name's spelling is kept: content and stored data depend on these names.
struct GameCostants {
  static constexpr std::string_view playerTag = "Player";
  static constexpr std::string_view checkpointTag = "Checkpoint";
  static constexpr std::string_view currentLevel = "currentlevel";
  // Key patterns: {0} is the level index in plain decimal.
  static constexpr std::string_view levelAttempts = "level{0}attempts";
  static constexpr std::string_view levelTasks = "level{0}tasks";
  static constexpr std::string_view levelCompleted = "level{0}completed";
  static constexpr std::string_view playerIsJump = "IsJump";
  static constexpr std::string_view playerJump = "Jump";
  static constexpr std::string_view playerSpeed = "Speed";
  static constexpr std::string_view playerTurn = "Turn";
  static constexpr std::string_view gameStart = "Game Start";
};

}  // namespace Kestrel::Core::Data
