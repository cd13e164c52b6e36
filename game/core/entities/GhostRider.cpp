#include "game/core/entities/GhostRider.h"

#include <glm/gtc/quaternion.hpp>

#include "engine/core/Engine.h"
#include "engine/render/MeshRenderer.h"
#include "engine/store/Store.h"
#include "game/core/entities/Player.h"
#include "game/core/managers/GameManager.h"
#include "game/core/managers/RunRecorder.h"

namespace Kestrel::Core::Entities {

namespace {

using State = Managers::GameManager::State;

// Before the first touch of an attempt: no race step has run.
bool IsWaiting(State state) {
  return state == State::None || state == State::Start || state == State::Reset;
}

// `object`'s pose relative to `ancestor`, composed down the chain of local transforms.
void PoseUnder(const engine::SceneObject& object, const engine::SceneObject& ancestor,
               glm::vec3& position, glm::quat& rotation, glm::vec3& scale) {
  std::vector<const engine::SceneObject*> chain;
  for (const engine::SceneObject* at = &object; at && at != &ancestor; at = at->parent())
    chain.push_back(at);
  position = glm::vec3(0.0f);
  rotation = glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
  scale = glm::vec3(1.0f);
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    const engine::Transform& local = (*it)->transform();
    position += rotation * (scale * local.localPosition());
    rotation = glm::normalize(rotation * local.localRotation());
    scale *= local.localScale();
  }
}

}  // namespace

std::string GhostRider::CheckContent() const {
  if (!gameManager || !player) return "GhostRider needs gameManager and player";
  if (material && material->blend != engine::BlendMode::Transparent)
    return "GhostRider's material should have \"blend\": \"Transparent\"";
  return {};
}

void GhostRider::OnStart() {
  BuildModel();
  LoadRun();
}

void GhostRider::BuildModel() {
  Player& rider = *player;
  engine::SceneObject* riderBoard = rider._board.get();
  engine::Scene& scene = this->scene();
  model_ = &scene.Spawn("Ghost Model", &object());
  model_->transform().SetRotation(rider.transform().rotation());
  board_ = &scene.Spawn("Board", model_);
  if (!riderBoard) return;
  board_->transform().SetLocalPosition(riderBoard->transform().localPosition());
  // The living model as it is now: the ragdoll is off, so it is not copied.
  for (const engine::MeshRenderer* part :
       riderBoard->GetComponentsInChildren<engine::MeshRenderer>(false)) {
    engine::SceneObject& copy = scene.Spawn(part->object().name(), board_);
    glm::vec3 position, scale;
    glm::quat rotation;
    PoseUnder(part->object(), *riderBoard, position, rotation, scale);
    copy.transform().SetLocalPosition(position);
    copy.transform().SetLocalRotation(rotation);
    copy.transform().SetLocalScale(scale);
    auto& look = copy.AddComponent<engine::MeshRenderer>();
    look.primitive = part->primitive;
    look.mesh = part->mesh;
    look.material = material;
    // Each part's own colour, most of the way to the ghost's, at the ghost's alpha.
    const glm::vec4 own = part->color();
    const glm::vec4 ghost = material ? material->color : glm::vec4(1.0f, 1.0f, 1.0f, 0.4f);
    look.SetColor(glm::vec4(glm::mix(glm::vec3(own), glm::vec3(ghost), 0.65f), ghost.a));
  }
  model_->SetActive(false);
}

void GhostRider::LoadRun() {
  path_.clear();
  const engine::Store* store = engine().store();
  if (store && store->GetInt(kSettingKey, 1) == 0) return;
  const Managers::RunRecorder* recorder = engine().GetSystem<Managers::RunRecorder>();
  const Managers::LevelManager* levels = gameManager->levelManager.get();
  if (!recorder || !levels) return;
  if (std::optional<Data::BestRun> run = recorder->LoadBestRun(levels->currentLevelIndex()))
    path_ = std::move(run->path);
}


void GhostRider::OnPhysicsStep() {
  if (IsWaiting(gameManager->state())) return;
  waiting_ = false;
  if (steps_ <= path_.size()) ++steps_;
}

void GhostRider::OnAfterFrame() {
  if (!model_) return;
  // Every frame, as no physics step runs while the start screen waits.
  if (IsWaiting(gameManager->state())) {
    // A new attempt: a finish since the last one may have left a better run.
    if (!waiting_) LoadRun();
    waiting_ = true;
    steps_ = 0;
  }
  const bool riding = !path_.empty() && steps_ < path_.size();
  if (model_->activeSelf() != riding) model_->SetActive(riding);
  if (!riding) return;
  const Data::RiderPathSample& sample = path_[steps_];
  engine::Transform& placed = model_->transform();
  placed.SetPosition(sample.position);
  // Drawn as the physics draws the rider: between the last two steps' places.
  if (steps_ > 0)
    placed.SetDrawnPosition(glm::mix(path_[steps_ - 1].position, sample.position,
                                     engine().time().physicsStepFraction()));
  board_->transform().SetLocalRotation(
      glm::angleAxis(sample.angle * Player::kDegToRad, glm::vec3(0.0f, 1.0f, 0.0f)));
}

}  // namespace Kestrel::Core::Entities
