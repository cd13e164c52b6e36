#pragma once

#include <glm/vec3.hpp>

#include <vector>

#include "engine/anim/Animator.h"
#include "engine/core/Callback.h"
#include "engine/core/Component.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsMaterial.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/ParticleEmitter.h"
#include "game/core/data/PlayerData.h"
#include "game/core/fx/SlideTrail.h"

namespace Kestrel::Core::Entities {

// The rider. A horizontal drag turns the board; every physics step pulls the rigid body's
// planar velocity towards the board's heading, the more slowly the more the board is turned
// from the fall line. The course runs towards -Y, angles turn towards +X, and the rider
// leaves the surface along +Z: its Z speed tells whether it is airborne.
//
// Its code is spread over three files:
//   PlayerMotion.cpp        content fields, steering, the velocity step, jumps and landings
//   PlayerLife.cpp          set-up, death, finish, checkpoints and reset
//   PlayerPresentation.cpp  snow sprays, animation and the outline the snow ribbon follows
class Player : public engine::Component {
  FALLLINE_COMPONENT(Player)

 public:
  // Speed below which the Z velocity counts as resting on the surface.
  static constexpr float kAirborneSpeed = 0.005f;  // world units per second
  static constexpr float kDegToRad = 0.017453292f;
  static constexpr float kRadToDeg = 57.29578f;

  // Content.
  engine::Ref<engine::Rigidbody> _rigidbody;        // required
  engine::Ref<engine::SceneObject> _board;          // optional for steering: shows the angle
  engine::Ref<engine::SceneObject> _boardCollider;  // pinned under its parent every frame
  Data::PlayerData* _playerData = nullptr;          // required
  // Death: the living model's parts, the ragdoll (a hierarchy of bodies under the board,
  // hidden and kinematic while the rider lives) and the board's material once dead.
  std::vector<engine::Ref<engine::SceneObject>> _boardman;
  engine::Ref<engine::SceneObject> _boardmanRagdoll;
  engine::PhysicsMaterial* _boardDeathMaterial = nullptr;
  // The two checkpoint detection spheres; optional.
  engine::Ref<engine::SphereCollider> _checkpointInnerCollider;
  engine::Ref<engine::SphereCollider> _checkpointOuterCollider;
  // Presentation: snow sprays of the board's two edges (may be empty), the rider model's
  // animator (optional) and the outline the snow ribbon follows.
  std::vector<engine::Ref<engine::ParticleEmitter>> _boardParticlesLeft;
  std::vector<engine::Ref<engine::ParticleEmitter>> _boardParticlesRight;
  engine::Ref<engine::Animator> _animator;
  engine::Ref<FX::SlideTrail> slideTrail;

  // Callbacks, raised in subscription order.
  engine::Callback<> onDeathAction;
  engine::Callback<> onPreFinishAction;
  engine::Callback<> onFinishAction;
  engine::Callback<engine::Transform*> onCheckpointDetect;
  engine::Callback<engine::Transform*> onCheckpointUndetect;
  engine::Callback<> onPickupCheckpoint;
  engine::Callback<float> onJump;  // planar distance flown this physics step
  engine::Callback<> onJumpFinished;

  // Steering: `delta` is the drag's horizontal offset in pixels from where it began.
  void ChangeAngle(float delta);
  // The next drag is measured from offset 0; the angle stays.
  void ResetAngle();
  // Requests a jump; ridges call it on entering (true) and leaving (false) their zone.
  void Jump(bool isOnRidge);

  // Death and finish: hazards kill, finish lines finish, pre-finish and lose.
  void Kill();
  void TurnOnRagdollPhysics();
  void Finish();
  // Each physics step once finished: the planar speed falls by runOutDeceleration.
  void RunOut();
  void PreFinish();
  void Lose();

  // Checkpoints: the detection ring offers and withdraws them, a pickup counts one.
  void AddCheckpoint(engine::Transform* checkpoint);
  void RemoveCheckpoint(engine::Transform* checkpoint);
  void PickupCheckpoint(engine::Transform* checkpointTransform);

  // Back at the start, alive, at rest and whole.
  void Reset();

  float speed() const;  // length of the body's full velocity
  float angle() const { return _angle; }
  float velocityAngle() const { return _velocityAngle; }
  glm::vec3 startPosition() const { return startPosition_; }
  bool isDead() const { return _isDead; }
  bool isFinished() const { return isFinished_; }
  bool isJumping() const { return _isJumping; }
  float turnVelocityCoefficient() const { return _turnVelocityCoefficient; }
  float angleChange() const { return _angleChange; }
  glm::vec3 speedVector() const { return _speedVector; }
  float angleChangeAnimated() const { return _angleChangeAnimated; }
  float jumpAnimated() const { return _jumpAnimated; }

  void OnStart() override;
  void OnPhysicsStep() override;
  void OnAfterFrame() override;

  std::string CheckContent() const override;

  static void Describe(engine::TypeBuilder<Player>& t);

 private:
  void TakePendingTurn();
  void UpdateVelocity();
  void CalculateNewVelocity(const glm::vec3& velocity);
  // Presentation, run after every frame (the trail step runs every physics step).
  void SetupParticles();
  void UpdateSlidingEffects();
  void UpdateAnimation();
  void UpdateTrail();
  void UpdateVelocityAngle();
  glm::vec3 BoardPosition() const;
  engine::Collider* BoardCollider() const;  // the board's own collider, if any
  void UpdateBoardPosition();
  void SetSpeedVectorFromAngle();
  engine::Routine AddForceToRagdoll(glm::vec3 direction);
  // Until the ragdoll's first physics step, it is drawn where the rider is drawn.
  void DrawRagdollWithRider();
  std::vector<engine::Rigidbody*> RagdollBodies() const;
  // The nearest detected checkpoint ahead of the rider, dropping those no longer ahead.
  engine::Transform* UpdateDetectedCheckpoints();

  // The emission controls of the sprays, taken once at set-up.
  std::vector<engine::ParticleEmitter*> _boardParticlesLeftEmmision;
  std::vector<engine::ParticleEmitter*> _boardParticlesRightEmmision;
  float _angleChangeAnimated = 0.0f;  // smoothed turn sent to the animator
  float _jumpAnimated = 0.0f;         // smoothed airborne value, 0 to 1
  // The board's own physics material, given back when the rider is reset after a death.
  engine::PhysicsMaterial* boardMaterial_ = nullptr;

  engine::RoutineHandle ragdollPush_;
  // From the crash to the ragdoll's first physics step: its bodies have no two poses to be
  // drawn between yet, and the rider is drawn up to a step behind its pose.
  bool ragdollDrawnWithRider_ = false;
  std::vector<glm::vec3> _ragdollPositions;
  std::vector<glm::quat> _ragdollRotations;
  // Detected checkpoints for the nearest-ahead search; nothing fills it (see the .cpp).
  std::vector<engine::Transform*> detectedCheckpoints_;

  float _angle = 0.0f;
  glm::vec3 _speedVector{0.0f};
  glm::vec3 _currentSpeedVector{0.0f};
  float _prevSqrVelocity = 0.0f;
  float _prevDelta = 0.0f;
  float _angleChange = 0.0f;
  bool _prevJumping = false;
  bool _isJumping = false;
  float _velocityAngle = 0.0f;
  bool _turnOffVelocity = false;
  float _turnVelocityCoefficient = 0.0f;  // degrees: the board-angle change of the last step
  float _pendingTurn = 0.0f;              // degrees asked for by drags since the last physics step
  float turnSign_ = 1.0f;  // the direction of the last turn asked for, for the animation
  bool _isDead = false;
  bool isFinished_ = false;
  glm::vec3 startPosition_{0.0f};
};

}  // namespace Kestrel::Core::Entities
