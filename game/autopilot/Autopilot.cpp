#include "game/autopilot/Autopilot.h"

#include <fmt/format.h>
#include <glm/geometric.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "engine/app/RunReport.h"
#include "engine/app/Settings.h"
#include "engine/core/Engine.h"
#include "engine/physics/Collider.h"
#include "engine/ui/Button.h"
#include "game/core/entities/Checkpoint.h"
#include "game/core/entities/DeathObject.h"
#include "game/core/entities/Player.h"
#include "game/core/entities/Ridge.h"
#include "game/core/managers/GameManager.h"
#include "game/core/managers/MenuManager.h"

namespace fallline {

namespace {

using Kestrel::Core::Entities::Checkpoint;
using Kestrel::Core::Entities::DeathObject;
using Kestrel::Core::Entities::Player;
using Kestrel::Core::Entities::Ridge;
using Kestrel::Core::Managers::GameManager;
using State = GameManager::State;

constexpr float kDegToRad = 0.017453292f;
constexpr float kRadToDeg = 57.29578f;

constexpr double kRetapAfter = 0.25;       // seconds without a race start before tapping again
constexpr float kMaxHeading = 50.0f;       // degrees; steeper turns bleed too much speed
constexpr float kCourseHalfWidth = 34.0f;  // world units from the centre line kept clear
// The pilot steers again only a frame later: at a few frames a second the path checked
// against hazards is at least what the rider covers in this many frames.
constexpr float kLookAheadFrames = 8.0f;
constexpr float kRiderRadius = 0.8f;       // world units
// A ride that makes no way down the slope for a while (pressed against a ramp it came at too
// slowly to climb) is steered out sideways, and the targets near there are given up.
constexpr double kStuckAfter = 3.0;        // seconds without kStuckProgress of way down
constexpr float kStuckProgress = 2.0f;     // world units
constexpr double kEscapeFor = 4.0;         // seconds of steering out at most
constexpr float kEscapeRoom = 1.0f;        // world units across: less, and that way was shut
constexpr float kEscapeEdge = 10.0f;       // world units: this near the course edge, out inwards
constexpr float kEscapeLookAhead = 8.0f;   // world units of path checked while steering out
constexpr float kGiveUpTargets = 40.0f;    // world units below the stuck place
// A checkpoint or jump on the way to a crash on an earlier ride of the level, or that led into
// one (the crash from this far above it to this far below, and this near across), is not
// aimed at again.
constexpr float kCrashAboveTarget = 10.0f;  // world units up the slope
constexpr float kCrashBelowTarget = 40.0f;  // world units down the slope
constexpr float kCrashBesideTarget = 15.0f;  // world units across
// The place of such a crash is itself steered round, this wide, on the later rides.
constexpr float kCrashRadius = 2.5f;  // world units
// A crash in the air or this soon after landing was where a jump led: the place the rider
// left the snow is steered round on later rides, as wide as a ramp, centred a little above
// the lip the rider left from.
constexpr double kCrashAfterLanding = 1.0;  // seconds
constexpr float kLaunchRadius = 7.5f;       // world units
constexpr float kLaunchAbove = 3.0f;        // world units up the slope from the take-off
constexpr float kClearance = 1.2f;         // world units kept between the rider and a hazard
constexpr float kScreenMargin = 40.0f;     // pixels: a finger this near an edge is lifted
constexpr float kMinDrag = 0.5f;           // pixels: smaller moves are not worth an event

bool RiderDead(const GameManager& game) {
  const Player* rider = game.player.get();
  return rider && rider->isDead();
}

// The first of `items` whose object is in the active hierarchy: what the scene's
// FindComponent would give.
template <typename T>
T* FirstActive(const std::vector<T*>& items) {
  for (T* item : items)
    if (item->object().activeInHierarchy()) return item;
  return nullptr;
}

float DistanceToSegment(const glm::vec2& point, const glm::vec2& from, const glm::vec2& to) {
  const glm::vec2 span = to - from;
  const float lengthSquared = glm::dot(span, span);
  const float t = lengthSquared > 0.0f
                      ? std::clamp(glm::dot(point - from, span) / lengthSquared, 0.0f, 1.0f)
                      : 0.0f;
  return glm::length(point - (from + t * span));
}

constexpr float kHeadingStep = 2.5f;  // degrees between the headings tried
constexpr float kLineRoom = 0.01f;    // world units, far above the rounding of a distance

// Along a heading in degrees, downhill (-y) at 0.
glm::vec2 Direction(float heading) {
  return {std::sin(heading * kDegToRad), -std::cos(heading * kDegToRad)};
}

// Direction(i * kHeadingStep), made once for the steps any heading limit uses.
glm::vec2 StepDirection(int i) {
  constexpr int kSteps = static_cast<int>(180.0f / kHeadingStep);
  static const std::array<glm::vec2, 2 * kSteps + 1> table = [] {
    std::array<glm::vec2, 2 * kSteps + 1> directions{};
    for (int step = -kSteps; step <= kSteps; ++step)
      directions[static_cast<size_t>(step + kSteps)] =
          Direction(static_cast<float>(step) * kHeadingStep);
    return directions;
  }();
  if (i < -kSteps || i > kSteps) return Direction(static_cast<float>(i) * kHeadingStep);
  return table[static_cast<size_t>(i + kSteps)];
}

}  // namespace

Autopilot::Autopilot(engine::Engine& engine, Style style) : engine_(engine), style_(style) {
  engine.RequireSystem<engine::ReportSections>().Add(engine::ReportSection::Autopilot, [this] {
    engine::ReportValue value = engine::ReportValue::MakeObject();
    value.Set("finished", finished_);
    if (crashes_ > 0) {
      value.Set("crashes", crashes_);
      value.Set("lastCrash", reason_);
    }
    if (std::isfinite(clearance_)) value.Set("clearance", clearance_);
    if (!finished_) value.Set("reason", WhyNotFinished());
    return value;
  });
}

std::string Autopilot::WhyNotFinished() const {
  switch (phase_) {
    case Phase::WaitForStart:
      // Between a crash and the rebuilt start, the crash is the reason.
      return crashes_ > 0 ? reason_ : "the race never started";
    case Phase::Racing:
      return "the run ended before the finish line";
    case Phase::Done:
      // A tapping player's try ends at its first crash or lost line.
      if (style_ == Style::NoSteer) return reason_;
      break;
    case Phase::Finishing:
      break;
  }
  return "the run ended before the finish screen's tally was over";
}

Autopilot& Autopilot::Start(engine::Engine& engine, Style style) {
  Autopilot& pilot = engine.AddSystem<Autopilot>(engine, style);
  engine.AddInputDevice(pilot);
  return pilot;
}

void Autopilot::OnSceneLoaded(engine::Scene& /*scene*/) {
  listsValid_ = false;
  crashCount_ = 0;
  launchCount_ = 0;
  // A new scene starts with no finger on the screen.
  fingerDown_ = false;
  tallyTapped_ = false;
  menuTapped_ = false;
  if (phase_ != Phase::Done) phase_ = Phase::WaitForStart;
}

void Autopilot::Produce(double unscaledTime, std::vector<engine::InputEvent>& out) {
  const size_t first = out.size();
  Act(unscaledTime, out);
  for (size_t i = first; i < out.size(); ++i) out[i].time = unscaledTime;
}

void Autopilot::Act(double unscaledTime, std::vector<engine::InputEvent>& out) {
  if (phase_ == Phase::Done) return;
  RefreshLists();
  GameManager* game = Game();
  if (!game) {
    if (auto* menu = Menu()) ChooseLevel(*menu, out);
    return;
  }
  const State state = game->state();
  Kestrel::Core::UI::UIManager* ui = game->uiManager.get();

  switch (phase_) {
    case Phase::WaitForStart: {
      if ((state == State::Normal || state == State::Finishing) && !RiderDead(*game)) {
        phase_ = Phase::Racing;
        lastRaceTime_ = -1.0;
        wasAirborne_ = false;
        landedAt_ = -1.0;
        progressAt_ = -1.0;
        escapeUntil_ = -1.0;
        escapes_ = 0;
        targetsBelow_ = std::numeric_limits<float>::max();
        clearance_ = std::numeric_limits<float>::infinity();
        ++ride_;
        // The tapping player's finger is off the screen for the whole ride.
        if (style_ == Style::NoSteer) Release(out);
        break;
      }
      const bool startScreenUp =
          ui && ui->startScreen && ui->startScreen->object().activeInHierarchy();
      if (!startScreenUp) break;
      // A tap that came before the game listened did nothing: lift and tap again.
      if (fingerDown_ && unscaledTime - lastTap_ >= kRetapAfter) Release(out);
      if (!fingerDown_) {
        PressSteeringFinger(out);
        lastTap_ = unscaledTime;
      }
      break;
    }
    case Phase::Racing:
      if (state == State::Finished) {
        Release(out);
        phase_ = Phase::Finishing;
        break;
      }
      if (style_ == Style::NoSteer && state == State::Lost && !RiderDead(*game)) {
        // Past the lose line: the finish was missed.
        reason_ = "the rider missed the finish line";
        phase_ = Phase::Done;
        break;
      }
      Race(unscaledTime, out);
      break;
    case Phase::Finishing: {
      Kestrel::Core::UI::FinishScreen* screen = ui ? ui->finishScreen.get() : nullptr;
      if (!screen || !screen->object().activeInHierarchy()) break;
      if (!tallyTapped_) {
        Tap(out);  // hurries the tally along
        tallyTapped_ = true;
      }
      if (screen->buttonsAnimator && screen->buttonsAnimator->enabled()) {
        finished_ = true;
        phase_ = Phase::Done;
        engine_.log().Info("Autopilot: finished the level");
      }
      break;
    }
    case Phase::Done:
      break;
  }
}

void Autopilot::RefreshLists() {
  const engine::Scene& scene = engine_.scene();
  if (listsValid_ && listsVersion_ == scene.hierarchyVersion()) return;
  listsValid_ = true;
  listsVersion_ = scene.hierarchyVersion();
  games_.clear();
  menus_.clear();
  hazardObjects_.clear();
  checkpoints_.clear();
  ridges_.clear();
  // The same walk as the scene's FindComponents, inactive objects included.
  for (const engine::SceneObject* root : scene.roots()) {
    root->VisitDepthFirst(true, [this](const engine::SceneObject& object) {
      for (const auto& component : object.components()) {
        engine::Component* c = component.get();
        if (auto* game = dynamic_cast<GameManager*>(c)) games_.push_back(game);
        if (auto* menu = dynamic_cast<Kestrel::Core::Managers::MenuManager*>(c))
          menus_.push_back(menu);
        if (const auto* hazard = dynamic_cast<const DeathObject*>(c)) {
          hazardObjects_.push_back({.hazard = hazard,
                                    .capsule = object.GetComponent<engine::CapsuleCollider>(),
                                    .sphere = object.GetComponent<engine::SphereCollider>(),
                                    .box = object.GetComponent<engine::BoxCollider>()});
        }
        if (const auto* checkpoint = dynamic_cast<const Checkpoint*>(c))
          checkpoints_.push_back(checkpoint);
        if (const auto* ridge = dynamic_cast<const Ridge*>(c)) ridges_.push_back(ridge);
      }
    });
  }
  // Room for every hazard within reach at once: the ride never grows the list.
  hazards_.reserve(hazardObjects_.size() + crashSpots_.size() + launchSpots_.size());
  wakeKnown_ = false;
  awake_.reserve(hazardObjects_.size());
  sleepers_.reserve(hazardObjects_.size());
  visiting_.reserve(hazardObjects_.size());
}

GameManager* Autopilot::Game() const {
  return FirstActive(games_);
}

Kestrel::Core::Managers::MenuManager* Autopilot::Menu() const {
  return FirstActive(menus_);
}

void Autopilot::Race(double now, std::vector<engine::InputEvent>& out) {
  Player* rider = Game()->player.get();
  if (!rider) return;
  const float frame = lastRaceTime_ >= 0.0 ? static_cast<float>(now - lastRaceTime_) : 0.0f;
  lastRaceTime_ = now;
  const float lookAhead = std::max(kLookAhead, kLookAheadFrames * rider->speed() * frame);
  const glm::vec3 position3 = rider->transform().position();
  const glm::vec2 position{position3.x, position3.y};

  if (rider->isDead()) {
    // The level is rebuilt after a crash: wait for the start screen and try again.
    const DeathObject* nearestHazard = nullptr;
    float nearestDistance = std::numeric_limits<float>::max();
    for (const HazardObject& found : hazardObjects_) {
      if (!found.hazard->object().activeInHierarchy()) continue;
      const glm::vec3 at = found.hazard->transform().position();
      const float distance = glm::length(glm::vec2(at.x, at.y) - position);
      if (distance < nearestDistance) {
        nearestDistance = distance;
        nearestHazard = found.hazard;
      }
    }
    Release(out);
    crashSpots_[static_cast<size_t>(crashCount_) % crashSpots_.size()] = position;
    ++crashCount_;
    if (wasAirborne_ || (landedAt_ >= 0.0 && now - landedAt_ < kCrashAfterLanding)) {
      launchSpots_[static_cast<size_t>(launchCount_) % launchSpots_.size()] =
          takeoff_ + glm::vec2(0.0f, kLaunchAbove);
      ++launchCount_;
    }
    wasAirborne_ = false;
    ++crashes_;
    reason_ = nearestHazard
                  ? fmt::format("the rider crashed into \"{}\" at ({:.1f}, {:.1f})",
                                nearestHazard->object().name(), position.x, position.y)
                  : fmt::format("the rider crashed at ({:.1f}, {:.1f})", position.x, position.y);
    engine_.log().Info("Autopilot: {}", reason_);
    phase_ = style_ == Style::NoSteer ? Phase::Done : Phase::WaitForStart;
    return;
  }

  // Only hazards that some heading's look-ahead can come near weigh in the choice; the
  // others would add nothing to any heading's cost.
  hazards_.clear();
  // Hazards are mostly siblings: their parent's world pose is composed once, not per hazard.
  const engine::SceneObject* lastParent = nullptr;
  glm::vec3 parentPosition{0.0f};
  glm::quat parentRotation{1.0f, 0.0f, 0.0f, 0.0f};
  glm::vec3 parentScale{1.0f};
  // Whether the siblings' parent is in the active hierarchy, likewise asked once.
  const engine::SceneObject* askedParent = nullptr;
  bool parentActive = true;
  const uint64_t watchedChanges = engine::Transform::watchedChanges();
  const uint64_t shapeChanges = engine::Collider::shapeChanges();
  const bool airborne = rider->isJumping();
  if (airborne && !wasAirborne_) takeoff_ = position;
  if (!airborne && wasAirborne_) landedAt_ = now;
  wasAirborne_ = airborne;
  // A little more than the path's length, for the rounding of each step's.
  if (riderSeen_) travelled_ += glm::length(position - riderSeenAt_) * (1.0 + 1e-5) + 1e-6;
  riderSeen_ = true;
  riderSeenAt_ = position;
  auto visit = [&](HazardObject& found) {
    // Still too far to lower the clearance or to be within reach of a heading's look-ahead.
    if (found.placed && found.placedAt == watchedChanges && found.skipShapes == shapeChanges &&
        found.skipRide == ride_ && lookAhead <= found.skipLookAhead &&
        travelled_ < found.skipUntil)
      return;
    const engine::SceneObject& object = found.hazard->object();
    if (!object.activeSelf()) return;
    const engine::SceneObject* parent = object.parent();
    if (parent) {
      if (parent != askedParent) {
        askedParent = parent;
        parentActive = parent->activeInHierarchy();
      }
      if (!parentActive) return;
    }
    glm::vec3 at;
    glm::vec3 scale;
    if (found.placed && found.placedAt == watchedChanges) {
      at = found.at;
      scale = found.scale;
    } else {
      if (parent) {
        if (parent != lastParent) {
          parent->transform().GetWorld(parentPosition, parentRotation, parentScale);
          lastParent = parent;
        }
        // Transform::ApplyLocal's position and scale; the hazard's own rotation is not needed.
        const engine::Transform& local = object.transform();
        at = parentPosition + parentRotation * (parentScale * local.localPosition());
        scale = parentScale * local.localScale();
      } else {
        glm::quat rotation;
        object.transform().GetWorld(at, rotation, scale);
      }
      found.at = at;
      found.scale = scale;
      found.placedAt = watchedChanges;
      found.placed = object.transform().watched();
    }
    const glm::vec2 at2{at.x, at.y};
    const float radius = HazardRadius(found, scale);
    const float distance = glm::length(at2 - position);
    clearance_ = std::min(clearance_, distance - radius - kRiderRadius);
    const float reachable = lookAhead + radius + kRiderRadius + kClearance + 1.0f;
    if (found.placed) {
      // It matters again once nearer than its reach or than the clearance allows (which
      // only shrinks during a ride); rounding is given a generous margin.
      const double needed =
          static_cast<double>(radius) +
          std::max(static_cast<double>(lookAhead + kRiderRadius + kClearance + 1.0f),
                   static_cast<double>(clearance_) + kRiderRadius);
      const double room = static_cast<double>(distance) * (1.0 - 1e-5) - needed * (1.0 + 1e-5) - 1e-3;
      found.skipUntil = room > 0.0 ? travelled_ + room : -1.0;
      found.skipShapes = shapeChanges;
      found.skipRide = ride_;
      found.skipLookAhead = lookAhead;
    }
    if (distance > reachable) return;
    hazards_.push_back({at2, radius});
  };
  // Whether the pass at the next frame skips it for certain while the rider has not gone
  // its skipUntil and the look-ahead is no longer than the shortest a sleeper was skipped
  // for (the test above, with the transforms, shapes and ride of this frame).
  auto sleeps = [&](const HazardObject& found) {
    return found.placed && found.placedAt == watchedChanges && found.skipShapes == shapeChanges &&
           found.skipRide == ride_ && travelled_ < found.skipUntil;
  };
  auto soonest = [](const Sleeper& x, const Sleeper& y) { return x.until > y.until; };
  if (!(wakeKnown_ && wakeWatched_ == watchedChanges && wakeShapes_ == shapeChanges &&
        wakeRide_ == ride_ && lookAhead <= wakeLookAhead_)) {
    visiting_.clear();
    for (uint32_t i = 0; i < hazardObjects_.size(); ++i) visiting_.push_back(i);
    sleepers_.clear();
    wakeLookAhead_ = std::numeric_limits<float>::infinity();
  } else {
    // Every hazard still asleep would be skipped; those awake and those the rider has now
    // gone far enough for are looked at, in the list's order.
    visiting_.assign(awake_.begin(), awake_.end());
    while (!sleepers_.empty() && !(travelled_ < sleepers_.front().until)) {
      visiting_.push_back(sleepers_.front().index);
      std::pop_heap(sleepers_.begin(), sleepers_.end(), soonest);
      sleepers_.pop_back();
    }
    std::sort(visiting_.begin(), visiting_.end());
  }
  awake_.clear();
  for (const uint32_t index : visiting_) {
    HazardObject& found = hazardObjects_[index];
    visit(found);
    if (sleeps(found)) {
      sleepers_.push_back({found.skipUntil, index});
      std::push_heap(sleepers_.begin(), sleepers_.end(), soonest);
      wakeLookAhead_ = std::min(wakeLookAhead_, found.skipLookAhead);
    } else {
      awake_.push_back(index);
    }
  }
  wakeKnown_ = true;
  wakeWatched_ = watchedChanges;
  wakeShapes_ = shapeChanges;
  wakeRide_ = ride_;
  // The places of earlier crashes and the take-offs of jumps that ended in one.
  auto avoid = [&](const glm::vec2& at, float radius) {
    if (glm::length(at - position) <= lookAhead + radius + kRiderRadius + kClearance + 1.0f)
      hazards_.push_back({at, radius});
  };
  const size_t crashSpots = std::min(static_cast<size_t>(crashCount_), crashSpots_.size());
  for (size_t i = 0; i < crashSpots; ++i) avoid(crashSpots_[i], kCrashRadius);
  const size_t launches = std::min(static_cast<size_t>(launchCount_), launchSpots_.size());
  for (size_t i = 0; i < launches; ++i) avoid(launchSpots_[i], kLaunchRadius);
  if (style_ == Style::NoSteer) return;

  if (progressAt_ < 0.0 || position.y <= progressY_ - kStuckProgress) {
    progressY_ = position.y;
    progressAt_ = now;
    escapeUntil_ = -1.0;  // way made: steering out is over
  } else if (now - progressAt_ > kStuckAfter) {
    const float middle = position.x > 0.0f ? -1.0f : 1.0f;
    if (std::abs(position.x) > kCourseHalfWidth - kEscapeEdge) {
      escapeSide_ = middle;  // no way out towards the edge of the course
    } else if (escapes_ == 0) {
      // Away from the hazards near by, towards the middle of the course when there are none.
      float away = 1e-3f * middle;
      for (const Hazard& hazard : hazards_) {
        const glm::vec2 offset = position - hazard.position;
        const float distance2 = glm::dot(offset, offset);
        if (distance2 < 15.0f * 15.0f) away += offset.x / std::max(distance2, 1e-2f);
      }
      escapeSide_ = away > 0.0f ? 1.0f : -1.0f;
    } else if ((position.x - escapeFromX_) * escapeSide_ < kEscapeRoom) {
      escapeSide_ = -escapeSide_;  // the last way out did not get anywhere: the other one
    }
    escapeFromX_ = position.x;
    ++escapes_;
    escapeUntil_ = now + kEscapeFor;
    progressAt_ = now;
    targetsBelow_ = position.y - kGiveUpTargets;
    engine_.log().Info("Autopilot: stuck at ({:.1f}, {:.1f}), steering out", position.x,
                       position.y);
  }

  // The nearest checkpoint or jump ahead that can still be reached; else straight on.
  const float reach = std::tan(kMaxHeading * kDegToRad);
  glm::vec2 target{std::clamp(position.x, -20.0f, 20.0f), position.y - 30.0f};
  if (now < escapeUntil_) target = {position.x + escapeSide_ * 40.0f, position.y - 10.0f};
  float bestAhead = std::numeric_limits<float>::max();
  auto consider = [&](const glm::vec3& at) {
    if (now < escapeUntil_ || at.y > targetsBelow_) return;
    for (size_t i = 0; i < crashSpots; ++i) {
      const glm::vec2 crash = crashSpots_[i];
      if (crash.y <= at.y + kCrashAboveTarget && at.y - crash.y < kCrashBelowTarget &&
          std::abs(crash.x - at.x) < kCrashBesideTarget)
        return;
    }
    const float ahead = position.y - at.y;
    if (ahead < 3.0f || ahead >= bestAhead) return;
    if (std::abs(at.x - position.x) > ahead * reach + 2.0f) return;
    bestAhead = ahead;
    target = {at.x, at.y};
  };
  for (const Checkpoint* checkpoint : checkpoints_) {
    if (!checkpoint->object().activeInHierarchy()) continue;
    const engine::SceneObject* visuals = checkpoint->activeVisuals.get();
    if (checkpoint->isChasing() || (visuals && !visuals->activeSelf())) continue;
    consider(checkpoint->transform().position());
  }
  for (const Ridge* ridge : ridges_)
    if (ridge->object().activeInHierarchy()) consider(ridge->transform().position());

  const Kestrel::Core::Data::PlayerData* data = rider->_playerData;
  const float maxHeading = std::min(kMaxHeading, data ? data->maxAngle : kMaxHeading);
  // Steering out at a walking pace looks only as far as the way out needs.
  const float heading = ChooseHeading(position, target, hazards_, maxHeading, kCourseHalfWidth,
                                      now < escapeUntil_ ? kEscapeLookAhead : lookAhead);

  if (!fingerDown_) PressSteeringFinger(out);
  // The board turns by -sensitivity degrees per pixel the finger moves to the right, the
  // player's own multiplier from the settings included.
  const engine::Settings* settings = engine::Settings::Of(engine_);
  const float turn =
      (data ? data->sensitivity : 1.0f) * (settings ? settings->sensitivity() : 1.0f);
  const float sensitivity = turn != 0.0f ? turn : 1.0f;
  const float move = (rider->angle() - heading) / sensitivity;
  if (std::abs(move) < kMinDrag) return;
  const glm::ivec2 screen = engine_.screenSize();
  const float x = fingerX_ + move;
  if (x < kScreenMargin || x > static_cast<float>(screen.x) - kScreenMargin) {
    // Out of room: lift the finger and put it down again in the middle; the board keeps
    // its angle and the next frame goes on steering from there.
    Release(out);
    PressSteeringFinger(out);
    return;
  }
  fingerX_ = x;
  out.push_back({engine::InputType::Drag, 0, {fingerX_, fingerStart_.y}, {}});
}

float Autopilot::HazardRadius(const HazardObject& found, const glm::vec3& scale) {
  const float planarScale = std::max(std::abs(scale.x), std::abs(scale.y));
  if (found.capsule) return found.capsule->radius() * planarScale;
  if (found.sphere) return found.sphere->radius() * planarScale;
  if (found.box)
    return 0.5f * std::max(found.box->size().x * std::abs(scale.x),
                           found.box->size().y * std::abs(scale.y));
  return 1.0f;
}

float Autopilot::ChooseHeading(const glm::vec2& rider, const glm::vec2& target,
                               const std::vector<Hazard>& hazards, float maxHeading,
                               float courseHalfWidth, float lookAhead) {
  const float wanted =
      std::clamp(std::atan2(target.x - rider.x, std::max(rider.y - target.y, 1.0f)) * kRadToDeg,
                 -maxHeading, maxHeading);
  float best = wanted;
  float bestCost = std::numeric_limits<float>::max();
  // What each heading asks of a hazard that depends on the hazard alone: its offset from the
  // rider and how far off the heading's line it may lie and still matter. The list grows to
  // the most hazards a choice has seen, so choosing does not allocate while riding.
  struct Near {
    glm::vec2 position;
    glm::vec2 offset;
    float radius;
    float line;
  };
  thread_local std::vector<Near> nearby;
  nearby.clear();
  for (const Hazard& hazard : hazards)
    nearby.push_back({hazard.position, hazard.position - rider, hazard.radius,
                      hazard.radius + kRiderRadius + kClearance + kLineRoom});
  const int steps = static_cast<int>(std::floor(maxHeading / kHeadingStep));
  for (int i = -steps; i <= steps + 1; ++i) {
    // The last candidate is the wanted heading itself, so a clear path takes it exactly.
    const float heading = i > steps ? wanted : static_cast<float>(i) * kHeadingStep;
    const glm::vec2 direction = i > steps ? Direction(heading) : StepDirection(i);
    const glm::vec2 end = rider + direction * lookAhead;
    float cost = std::abs(heading - wanted);
    for (const Near& hazard : nearby) {
      // Costs only grow: a heading already no better than the best one is given up.
      if (!(cost < bestCost - 1e-4f)) break;
      // The distance to the heading's line is never more than that to its segment: a hazard
      // clear of the line by more than the clearance (with room for rounding) adds nothing.
      if (std::abs(direction.x * hazard.offset.y - direction.y * hazard.offset.x) > hazard.line)
        continue;
      const float clearance =
          DistanceToSegment(hazard.position, rider, end) - hazard.radius - kRiderRadius;
      if (clearance < kClearance) cost += 1000.0f + (kClearance - clearance) * 100.0f;
    }
    if (std::abs(end.x) > courseHalfWidth) cost += 500.0f + (std::abs(end.x) - courseHalfWidth);
    if (cost < bestCost - 1e-4f) {
      bestCost = cost;
      best = heading;
    }
  }
  return best;
}

void Autopilot::ChooseLevel(const Kestrel::Core::Managers::MenuManager& menu,
                            std::vector<engine::InputEvent>& out) {
  if (menuTapped_) return;
  // Wait until the shade has slid out of view.
  if (const engine::RectTransform* shade = menu.shade.get();
      shade && shade->anchoredPosition.x > -static_cast<float>(engine_.screenSize().x))
    return;
  // The level in the middle of the list is the one a tap starts: the first not yet done.
  for (const engine::Ref<Kestrel::Core::UI::LevelText>& entry : menu.levelTextList()) {
    const Kestrel::Core::UI::LevelText* level = entry.get();
    if (!level || !level->button || !level->button->interactable || !level->rectTransform) continue;
    // A tap on the entry's button, by the button's place in the scene.
    out.push_back({engine::InputType::Click, 0, {}, level->button->object().Path()});
    menuTapped_ = true;
    engine_.log().Info("Autopilot: chose level {}", level->levelIndex + 1);
    return;
  }
}

void Autopilot::PressSteeringFinger(std::vector<engine::InputEvent>& out) {
  const glm::ivec2 screen = engine_.screenSize();
  fingerStart_ = {0.5f * static_cast<float>(screen.x), 0.35f * static_cast<float>(screen.y)};
  fingerX_ = fingerStart_.x;
  fingerDown_ = true;
  out.push_back({engine::InputType::PointerDown, 0, fingerStart_, {}});
}

void Autopilot::Release(std::vector<engine::InputEvent>& out) {
  if (!fingerDown_) return;
  fingerDown_ = false;
  out.push_back({engine::InputType::PointerUp, 0, {fingerX_, fingerStart_.y}, {}});
}

void Autopilot::Tap(std::vector<engine::InputEvent>& out) {
  PressSteeringFinger(out);
  Release(out);
}

}  // namespace fallline
