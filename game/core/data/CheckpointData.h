#pragma once

#include "engine/core/Asset.h"

namespace Kestrel::Core::Data {

// Tuning of the checkpoints.
class CheckpointData : public engine::Asset {
  FALLLINE_ASSET(CheckpointData)

 public:
  float interactableRadius = 0.0f;  // resting trigger sphere: entering it starts the chase
  float pickableRadius = 0.0f;      // chasing trigger sphere: entering it picks up
  float chasingSpeed = 0.0f;        // world units per second

  static void Describe(engine::TypeBuilder<CheckpointData>& t) {
    t.Field("interactableRadius", &CheckpointData::interactableRadius)
        .Range(0, 100000)
        .Field("pickableRadius", &CheckpointData::pickableRadius)
        .Range(0, 100000)
        .Field("chasingSpeed", &CheckpointData::chasingSpeed)
        .Range(0, 100000);
  }
};

}  // namespace Kestrel::Core::Data
