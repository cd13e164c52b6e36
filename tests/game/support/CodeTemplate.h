#pragma once

#include <functional>

#include "engine/core/Asset.h"
#include "engine/core/Scene.h"

namespace testing_support {

// A template made in code: a function that builds the detached hierarchy.
class CodeTemplate : public engine::Template {
 public:
  using Builder = std::function<engine::SceneObject&(engine::Scene&, engine::SceneObject*)>;
  explicit CodeTemplate(Builder builder) : builder_(std::move(builder)) {}
  engine::SceneObject& Build(engine::Scene& scene, engine::SceneObject* parent) const override {
    return builder_(scene, parent);
  }

 private:
  Builder builder_;
};

}  // namespace testing_support
