#pragma once

#include <string>

#include "engine/core/Asset.h"
#include "engine/core/Component.h"

// Starts the analytics service at creation, then instantiates the service's scene object
// under its own object.
class AnalyticsInitializer : public engine::Component {
  FALLLINE_COMPONENT(AnalyticsInitializer)

 public:
  engine::Template* _analyticsObject = nullptr;

  void OnCreate() override;

  std::string CheckContent() const override {
    return _analyticsObject ? "" : "AnalyticsInitializer needs _analyticsObject";
  }

  static void Describe(engine::TypeBuilder<AnalyticsInitializer>& t) {
    t.Field("_analyticsObject", &AnalyticsInitializer::_analyticsObject);
  }
};
