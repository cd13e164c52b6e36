#pragma once

#include <string>

#include <glm/vec3.hpp>

#include "engine/core/Component.h"

namespace fallline::sample {

// Turns its object about one of the object's own axes at a steady rate of scaled time.
// Content fields:
//   axis              local axis to turn about (any length but zero; default up, [0, 1, 0])
//   degreesPerSecond  turning rate, degrees per second (default 90; negative turns back)
// Operations: Reverse (turns the other way from now on).
class Spinner : public engine::Component {
  FALLLINE_COMPONENT(Spinner)

 public:
  static void Describe(engine::TypeBuilder<Spinner>& t) {
    t.Field("axis", &Spinner::axis)
        .Field("degreesPerSecond", &Spinner::degreesPerSecond)
        .Operation("Reverse", &Spinner::Reverse);
  }

  glm::vec3 axis{0.0f, 1.0f, 0.0f};
  float degreesPerSecond = 90.0f;  // degrees per second

  void Reverse() { degreesPerSecond = -degreesPerSecond; }
  // Degrees turned since the scene started, signed by direction.
  float turned() const { return turned_; }

  std::string CheckContent() const override;
  void OnFrame() override;

 private:
  float turned_ = 0.0f;  // degrees
};

}  // namespace fallline::sample
