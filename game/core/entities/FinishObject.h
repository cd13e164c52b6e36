#pragma once

#include <cstdint>

#include "engine/core/Component.h"

namespace engine {
class LineRenderer;
class WorldText;
}  // namespace engine

namespace Kestrel::Core::Entities {

class ChasingText;

// A line across the course that acts on the rider crossing its trigger, by kind: finish,
// pre-finish, set a text chasing, or lose. Finish and lose lines then fade their caption
// and drawn line out, one step per rendered frame.
class FinishObject : public engine::Component {
  FALLLINE_COMPONENT(FinishObject)

 public:
  enum class TriggerType : uint8_t { Finish = 0, PreFinish = 1, TextChase = 2, Lose = 3 };

  // Below this alpha the fade snaps to transparent.
  static constexpr float kFadeCutoff = 0.02f;
  // Share of the remaining alpha removed each rendered frame.
  static constexpr float kFadeRate = 0.05f;

  engine::Ref<ChasingText> chasingText;             // required by TextChase lines
  engine::Ref<engine::WorldText> chasingTextLabel;  // the caption; the fade needs it
  engine::Ref<engine::LineRenderer> lineRenderer;   // the drawn line; the fade needs it
  TriggerType triggerType = TriggerType::Finish;

  void OnTriggerBegin(engine::Collider& other) override;
  // Stops a running fade and makes the caption and the line opaque white.
  void Reset();
  engine::Routine FadeEffect();

  std::string CheckContent() const override;

  static void Describe(engine::TypeBuilder<FinishObject>& t);
};

engine::EnumInfo DescribeEnum(FinishObject::TriggerType*);

}  // namespace Kestrel::Core::Entities
