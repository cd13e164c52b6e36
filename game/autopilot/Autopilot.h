#pragma once

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include <array>
#include <cstdint>
#include <limits>

#include <string>
#include <vector>

#include "engine/core/System.h"
#include "engine/platform/InputDevice.h"

namespace engine {
class CapsuleCollider;
class Engine;
class Scene;
class SphereCollider;
class BoxCollider;
}  // namespace engine
namespace Kestrel::Core::Entities {
class Checkpoint;
class DeathObject;
class Ridge;
}  // namespace Kestrel::Core::Entities
namespace Kestrel::Core::Managers {
class GameManager;
class MenuManager;
}  // namespace Kestrel::Core::Managers

namespace fallline {

// A built-in player. It looks at the scene as a player looks at the screen (the screens
// that are up, the rider, the checkpoints, ramps and hazards ahead) and acts only through
// the input events a finger would make, as an input device of the engine: a tap to start, one
// finger held down and dragged sideways to steer, a tap on the finish screen. After a crash it
// waits for the rebuilt start and rides again. Its result goes into the run report under
// "autopilot": whether the level was finished, how many crashes it took, the tightest
// clearance it kept to a hazard on its last ride, and if it was not finished, why.
//
// Riding `Style::NoSteer` it is the player who only taps: one tap starts the race, no finger
// ever drags, and the first crash or lost line ends its try.
class Autopilot : public engine::System, public engine::InputDevice {
 public:
  enum class Style { Steer, NoSteer };

  // Lives as long as the engine, like its report provider, which is never removed.
  explicit Autopilot(engine::Engine& engine, Style style = Style::Steer);
  Autopilot(const Autopilot&) = delete;
  Autopilot& operator=(const Autopilot&) = delete;

  // Adds the player to the engine: its input and its report section.
  static Autopilot& Start(engine::Engine& engine, Style style = Style::Steer);

  void Produce(double unscaledTime, std::vector<engine::InputEvent>& out) override;
  void OnSceneLoaded(engine::Scene& scene) override;

  enum class Phase { WaitForStart, Racing, Finishing, Done };
  Phase phase() const { return phase_; }
  bool finished() const { return finished_; }
  int crashes() const { return crashes_; }
  // The last crash, if any.
  const std::string& reason() const { return reason_; }
  // World units between the rider and the nearest hazard's edge at the closest it came on
  // the last ride; infinity before any ride.
  float clearance() const { return clearance_; }

  // World units of path checked against hazards, at the usual frame rates.
  static constexpr float kLookAhead = 24.0f;

  // The heading (degrees from the fall line, towards +x positive) that reaches `target`
  // while keeping clear of `hazards` along `lookAhead` of path; exposed for tests.
  struct Hazard {
    glm::vec2 position;
    float radius;
  };
  static float ChooseHeading(const glm::vec2& rider, const glm::vec2& target,
                             const std::vector<Hazard>& hazards, float maxHeading,
                             float courseHalfWidth, float lookAhead = kLookAhead);

 private:
  void Act(double unscaledTime, std::vector<engine::InputEvent>& out);
  void Race(double now, std::vector<engine::InputEvent>& out);
  void EndWithoutSteering(std::vector<engine::InputEvent>& out);
  void ChooseLevel(const Kestrel::Core::Managers::MenuManager& menu,
                   std::vector<engine::InputEvent>& out);
  void PressSteeringFinger(std::vector<engine::InputEvent>& out);
  void Release(std::vector<engine::InputEvent>& out);
  std::string WhyNotFinished() const;
  void Tap(std::vector<engine::InputEvent>& out);
  // Finds what the pilot looks at again when the scene's hierarchy changed since the last
  // look (a scene load, a rebuilt level, broken objects), not every frame.
  void RefreshLists();
  Kestrel::Core::Managers::GameManager* Game() const;
  Kestrel::Core::Managers::MenuManager* Menu() const;

  // A hazard found in the scene, with the collider that gives its size.
  struct HazardObject {
    const Kestrel::Core::Entities::DeathObject* hazard;
    const engine::CapsuleCollider* capsule;
    const engine::SphereCollider* sphere;
    const engine::BoxCollider* box;
    // Its world position and scale as last composed, and engine::Transform::watchedChanges()
    // then; kept while that count stands, for a hazard whose transform is watched (so are
    // all its parents'): none of them has moved since.
    glm::vec3 at{0.0f};
    glm::vec3 scale{1.0f};
    uint64_t placedAt = 0;
    bool placed = false;
    // A placed hazard found too far to matter stays so until the rider has gone `skipUntil`
    // on `travelled_` (the nearest it can have come by then), with the same shapes and ride.
    double skipUntil = -1.0;
    uint64_t skipShapes = 0;
    uint64_t skipRide = 0;
    float skipLookAhead = 0.0f;  // the look-ahead that skip was found with
  };
  // Half the hazard's planar size, in world units, at its world scale.
  static float HazardRadius(const HazardObject& found, const glm::vec3& scale);

  engine::Engine& engine_;
  Style style_;
  Phase phase_ = Phase::WaitForStart;
  bool finished_ = false;
  std::string reason_;
  int crashes_ = 0;
  float clearance_ = std::numeric_limits<float>::infinity();

  // The steering finger: where it went down and where it is now, in screen pixels.
  bool fingerDown_ = false;
  glm::vec2 fingerStart_{0.0f};
  float fingerX_ = 0.0f;
  double lastTap_ = -1.0;
  bool tallyTapped_ = false;
  bool menuTapped_ = false;
  std::vector<Hazard> hazards_;  // reused every frame
  // At least the length of the rider's path over the frames raced so far (world units), for
  // the hazards' skipUntil; `ride_` counts the rides (each starts its clearance again).
  double travelled_ = 0.0;
  bool riderSeen_ = false;
  glm::vec2 riderSeenAt_{0.0f};
  uint64_t ride_ = 0;
  double lastRaceTime_ = -1.0;  // the last racing frame's time, for the frame's length
  // Way made down the slope: the place and time of the last kStuckProgress of it. A ride
  // that stands still is steered out to `escapeSide_` (-1 or 1) until it makes way again or
  // `escapeUntil_`, and gives up the targets above `targetsBelow_`.
  float progressY_ = 0.0f;
  double progressAt_ = -1.0;
  double escapeUntil_ = -1.0;
  float escapeSide_ = 1.0f;
  float escapeFromX_ = 0.0f;  // where the last steering out began, across the slope
  int escapes_ = 0;
  float targetsBelow_ = std::numeric_limits<float>::max();
  // Where the rides of this scene crashed (the last few), for the targets not to aim at.
  std::array<glm::vec2, 8> crashSpots_{};
  int crashCount_ = 0;
  // Where jumps that ended in a crash left the snow (the last few), steered round; and the
  // rider's take-off and landing on this ride.
  std::array<glm::vec2, 8> launchSpots_{};
  int launchCount_ = 0;
  bool wasAirborne_ = false;
  glm::vec2 takeoff_{0.0f};
  double landedAt_ = -1.0;

  // Everything of these kinds in the scene, active or not, in hierarchy order; each frame
  // skips what is inactive then. Valid while the scene's hierarchy version holds.
  bool listsValid_ = false;
  uint64_t listsVersion_ = 0;
  std::vector<Kestrel::Core::Managers::GameManager*> games_;
  std::vector<Kestrel::Core::Managers::MenuManager*> menus_;
  std::vector<HazardObject> hazardObjects_;
  std::vector<const Kestrel::Core::Entities::Checkpoint*> checkpoints_;
  std::vector<const Kestrel::Core::Entities::Ridge*> ridges_;

  // The hazards a frame's pass needs to look at, kept from the pass before while the
  // transforms, shapes and ride it saw stand: a hazard it skips stays skipped until the rider
  // has gone its skipUntil, so those asleep wait in order of that, the others stay awake.
  struct Sleeper {
    double until;
    uint32_t index;  // in hazardObjects_
  };
  bool wakeKnown_ = false;
  uint64_t wakeWatched_ = 0;
  uint64_t wakeShapes_ = 0;
  uint64_t wakeRide_ = 0;
  float wakeLookAhead_ = 0.0f;  // the shortest look-ahead a sleeper was skipped for
  std::vector<uint32_t> awake_;
  std::vector<Sleeper> sleepers_;  // a heap, soonest first
  std::vector<uint32_t> visiting_;
};

}  // namespace fallline
