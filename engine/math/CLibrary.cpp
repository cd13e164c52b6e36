// The C library's names for the functions of FloatFunctions.h. Linked into every program
// (engine_math asks the linker for them), they take the place of the platform's own, also for
// the physics libraries: on the desktop the program's definitions win over the shared math
// library's. No <cmath> here: its declarations would clash with these definitions.

#include "engine/math/FloatFunctions.h"

extern "C" {

float sinf(float x) {
  return engine::math::Sin(x);
}
float cosf(float x) {
  return engine::math::Cos(x);
}
// Compilers merge a sinf and a cosf of the same value into one call of this.
void sincosf(float x, float* sine, float* cosine) {
  *sine = engine::math::Sin(x);
  *cosine = engine::math::Cos(x);
}
float tanf(float x) {
  return engine::math::Tan(x);
}
float asinf(float x) {
  return engine::math::Asin(x);
}
float acosf(float x) {
  return engine::math::Acos(x);
}
float atan2f(float y, float x) {
  return engine::math::Atan2(y, x);
}
float expf(float x) {
  return engine::math::Exp(x);
}
float powf(float x, float y) {
  return engine::math::Pow(x, y);
}

}  // extern "C"
