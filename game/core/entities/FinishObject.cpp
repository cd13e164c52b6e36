/*
 * Turns the rider's entry into a trigger into one call, chosen by the line's kind, on the rider or
 * on the chasing text. Finish and Lose also start a routine that fades caption and line over
 * several frames. Reset() stops that routine before it restores the colours, so a half-run fade
 * cannot overwrite them.
 */
#include "game/core/entities/FinishObject.h"

#include <glm/vec4.hpp>

#include "engine/core/SceneObject.h"
#include "engine/physics/Collider.h"
#include "engine/render/LineRenderer.h"
#include "engine/ui/RichTextLabel.h"
#include "game/core/data/GameCostants.h"
#include "game/core/entities/ChasingText.h"
#include "game/core/entities/Player.h"

namespace Kestrel::Core::Entities {

engine::EnumInfo DescribeEnum(FinishObject::TriggerType*) {
  return {"FinishObject.TriggerType",
          {{"Finish", 0}, {"PreFinish", 1}, {"TextChase", 2}, {"Lose", 3}}};
}

void FinishObject::Describe(engine::TypeBuilder<FinishObject>& t) {
  t.Field("chasingText", &FinishObject::chasingText)
      .Field("chasingTextLabel", &FinishObject::chasingTextLabel)
      .Field("lineRenderer", &FinishObject::lineRenderer)
      .Field("triggerType", &FinishObject::triggerType)
      .Operation("Reset", &FinishObject::Reset);
}

std::string FinishObject::CheckContent() const {
  if (triggerType == TriggerType::TextChase && !chasingText)
    return "FinishObject of kind TextChase needs chasingText";
  // Only these two kinds run FadeEffect(), which uses both references without checking them.
  // PreFinish needs neither.
  if ((triggerType == TriggerType::Finish || triggerType == TriggerType::Lose) &&
      (!chasingTextLabel || !lineRenderer))
    return "FinishObject of kind Finish or Lose needs chasingTextLabel and lineRenderer to fade";
  return {};
}

void FinishObject::OnTriggerBegin(engine::Collider& other) {
  engine::SceneObject& toucher = other.object();
  if (!toucher.CompareTag(Data::GameCostants::playerTag)) return;
  Player* rider = toucher.GetComponent<Player>();
  if (!rider) return;
  switch (triggerType) {
    case TriggerType::Finish:
      rider->Finish();
      StartRoutine(FadeEffect());
      break;
    case TriggerType::PreFinish:
      rider->PreFinish();
      break;
    case TriggerType::TextChase:
      chasingText->StartChasing(*rider);
      break;
    case TriggerType::Lose:
      rider->Lose();
      StartRoutine(FadeEffect());
      break;
  }
}

engine::Routine FinishObject::FadeEffect() {
  glm::vec4 color = chasingTextLabel->color;
  while (color.a > 0.0f) {
    co_await engine::EndOfFrame();
    // Each step keeps 95% of the alpha: 1, 0.95, 0.9025 and so on. From opaque, the 77th step is
    // the first below 0.02, so the length of the fade depends on the frame rate.
    color.a += (0.0f - color.a) * kFadeRate;
    // Shrinking by a share only creeps towards zero; the snap is what ends the loop promptly.
    if (color.a < kFadeCutoff) color.a = 0.0f;
    // The caption and the line share the caption's colour.
    chasingTextLabel->color = color;
    lineRenderer->SetColor(color);
  }
}

void FinishObject::Reset() {
  StopAllRoutines();
  // Both are checked here because PreFinish and TextChase lines may lack them.
  if (engine::WorldText* label = chasingTextLabel.get()) label->color = glm::vec4(1.0f);
  if (engine::LineRenderer* line = lineRenderer.get()) line->SetColor(glm::vec4(1.0f));
}

}  // namespace Kestrel::Core::Entities
