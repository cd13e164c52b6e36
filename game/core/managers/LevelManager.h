#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "game/core/data/LevelData.h"
#include "game/core/data/LevelPackData.h"
#include "game/core/entities/Level.h"

namespace Kestrel::Core::Managers {

// Picks the level to play from the stored level counter, puts an instance of it in the
// scene, and reads and writes the per-level progress in the store:
//   "currentlevel"        level counter, never wrapped (0 when missing)
//   "level{i}attempts"    attempt number of level index i (1 when missing)
//   "level{i}tasks"       bit k set once task k was completed (0 when missing)
//   "level{i}completed"   present once level i was finished (value 0, never read)
class LevelManager : public engine::Component {
  FALLLINE_COMPONENT(LevelManager)

 public:
  Data::LevelPackData* levelPack = nullptr;  // its levels are used when set
  std::vector<engine::Template*> levels;     // fallback level list

  Entities::Level* currentLevel() const { return currentLevel_.get(); }
  int32_t currentLevelIndex() const { return currentLevelIndex_; }
  int32_t currentAttempt() const { return currentAttempt_; }
  bool isCurrentLevelCompleted() const { return isCurrentLevelCompleted_; }

  void Init();
  std::vector<Data::LevelTask> GetTasksCopy() const;
  void LoadCompletedTasks(std::vector<Data::LevelTask>& tasks);
  void SaveCompletedTasks(const std::vector<Data::LevelTask>& tasks);
  void SetLevelCompleted();
  void SetLevelFailed();
  // Keeps the race time under kBestTimeKey when it beats the stored one (or none is stored).
  void SaveBestTime(float raceTime);
  // The stored best race time of the current level, in hundredths; none before a finish.
  std::optional<int32_t> BestTime() const;
  // A race time in hundredths, as SaveBestTime stores it; none for times it would not keep.
  static std::optional<int32_t> Hundredths(float raceTime);
  // The best race time of a level in hundredths of a second, under its own key.
  static constexpr std::string_view kBestTimeKey = "level{0}besttime";

  // The per-level key for the current level index.
  std::string Key(std::string_view pattern) const;
  static std::string Key(std::string_view pattern, int32_t levelIndex);

  std::string CheckContent() const override {
    if (LevelList().empty())
      return "LevelManager needs at least one level: set levelPack or levels";
    return {};
  }

  static void Describe(engine::TypeBuilder<LevelManager>& t) {
    t.Field("levelPack", &LevelManager::levelPack).Field("levels", &LevelManager::levels);
  }

  // Levels in the list; the last one finishes the pack.
  int32_t levelCount() const { return static_cast<int32_t>(LevelList().size()); }

 private:
  const std::vector<engine::Template*>& LevelList() const {
    return levelPack ? levelPack->levels : levels;
  }

  engine::Ref<Entities::Level> currentLevel_;
  int32_t currentLevelIndex_ = 0;
  int32_t currentAttempt_ = 0;
  bool isCurrentLevelCompleted_ = false;
};

}  // namespace Kestrel::Core::Managers
