#pragma once

// The single-precision elementary functions the simulation uses (ours, the physics
// libraries', the UI's), from one implementation on every platform, so that a ride gives the
// same bits on the desktop and in the browser. Each is evaluated in double precision with
// errors far below a float's last place and rounded once, so it is the correctly rounded
// result but for rare inputs lying within about 2^-40 of a rounding boundary, and the same
// everywhere (it uses only IEEE operations, which every platform rounds alike).
//
// The library also defines the C library's sinf, cosf, sincosf, tanf, asinf, acosf, atan2f,
// expf and powf with these, in every program linked with engine_math: the physics libraries
// call them by those names. The engine links it unless FALLLINE_PORTABLE_MATH is turned off.

namespace engine::math {

float Sin(float x);
float Cos(float x);
float Tan(float x);
float Asin(float x);
float Acos(float x);
float Atan2(float y, float x);
float Exp(float x);
float Pow(float x, float y);

}  // namespace engine::math
