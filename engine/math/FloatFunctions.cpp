#include "engine/math/FloatFunctions.h"

#include <cmath>
#include <cstdint>
#include <limits>

// Everything below is double arithmetic with +, -, *, / and sqrt, plus the exact floor, fmod,
// frexp and ldexp: no platform library function that might round differently.

namespace engine::math {

namespace {

constexpr double kPi = 3.14159265358979311600e+00;
constexpr double kHalfPi = 1.57079632679489655800e+00;
constexpr double kTwoPi = 6.28318530717958623200e+00;
constexpr double kTwoOverPi = 6.36619772367581382433e-01;
// pi/2 in three parts of 33 significant bits, and what is left: n * part is exact for the
// quadrant counts n < 2^20 that reach here.
constexpr double kHalfPi1 = 1.57079632673412561417e+00;
constexpr double kHalfPi2 = 6.07710050630396597660e-11;
constexpr double kHalfPi3 = 2.02226624871116645580e-21;
constexpr double kHalfPi3Tail = 8.47842766036889956997e-32;
// ln 2 with a head whose products with exponents up to 2^20 are exact.
constexpr double kLn2Hi = 6.93147180369123816490e-01;
constexpr double kLn2Lo = 1.90821492927058770002e-10;
constexpr double kInvLn2 = 1.44269504088896338700e+00;
constexpr double kSqrtHalf = 7.07106781186547572737e-01;
constexpr double kLargestQuadrantArg = 8.0e5;  // below 2^19 * pi/2

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr double kFloatMax = std::numeric_limits<float>::max();

// The float nearest to `value`, with the overflow to infinity spelled out.
float Round(double value) {
  if (value > kFloatMax || value < -kFloatMax) {
    // Past the largest float by half a last place or more rounds to infinity.
    const double limit = kFloatMax + std::ldexp(1.0, 103);
    if (value >= limit) return kInf;
    if (value <= -limit) return -kInf;
    return value > 0 ? std::numeric_limits<float>::max() : -std::numeric_limits<float>::max();
  }
  return static_cast<float>(value);
}

// sin and cos on [-pi/4, pi/4]: Taylor series to the 19th and 20th powers, well under a
// double's last place there.
double SinKernel(double r) {
  const double r2 = r * r;
  double p = -1.0 / 121645100408832000.0;  // -1/19!
  p = p * r2 + 1.0 / 355687428096000.0;
  p = p * r2 - 1.0 / 1307674368000.0;
  p = p * r2 + 1.0 / 6227020800.0;
  p = p * r2 - 1.0 / 39916800.0;
  p = p * r2 + 1.0 / 362880.0;
  p = p * r2 - 1.0 / 5040.0;
  p = p * r2 + 1.0 / 120.0;
  p = p * r2 - 1.0 / 6.0;
  return r + r * r2 * p;
}
double CosKernel(double r) {
  const double r2 = r * r;
  double p = 1.0 / 2432902008176640000.0;  // 1/20!
  p = p * r2 - 1.0 / 6402373705728000.0;
  p = p * r2 + 1.0 / 20922789888000.0;
  p = p * r2 - 1.0 / 87178291200.0;
  p = p * r2 + 1.0 / 479001600.0;
  p = p * r2 - 1.0 / 3628800.0;
  p = p * r2 + 1.0 / 40320.0;
  p = p * r2 - 1.0 / 720.0;
  p = p * r2 + 1.0 / 24.0;
  return 1.0 - 0.5 * r2 + r2 * r2 * p;
}

// x = n * pi/2 + r with |r| <= about pi/4; returns n mod 4.
int ReduceQuadrant(double x, double& r) {
  if (std::fabs(x) > kLargestQuadrantArg) x = std::fmod(x, kTwoPi);
  const double n = std::floor(x * kTwoOverPi + 0.5);
  r = (((x - n * kHalfPi1) - n * kHalfPi2) - n * kHalfPi3) - n * kHalfPi3Tail;
  const int64_t quadrant = static_cast<int64_t>(n) % 4;
  return static_cast<int>(quadrant < 0 ? quadrant + 4 : quadrant);
}

// e^x for |x| below about 750: x = k ln2 + r, |r| <= ln2 / 2, Taylor series to r^14.
double ExpDouble(double x) {
  const double k = std::floor(x * kInvLn2 + 0.5);
  const double r = (x - k * kLn2Hi) - k * kLn2Lo;
  double p = 1.0 / 87178291200.0;  // 1/14!
  p = p * r + 1.0 / 6227020800.0;
  p = p * r + 1.0 / 479001600.0;
  p = p * r + 1.0 / 39916800.0;
  p = p * r + 1.0 / 3628800.0;
  p = p * r + 1.0 / 362880.0;
  p = p * r + 1.0 / 40320.0;
  p = p * r + 1.0 / 5040.0;
  p = p * r + 1.0 / 720.0;
  p = p * r + 1.0 / 120.0;
  p = p * r + 1.0 / 24.0;
  p = p * r + 1.0 / 6.0;
  p = p * r + 0.5;
  p = 1.0 + r + r * r * p;
  return std::ldexp(p, static_cast<int>(k));
}

// ln x for a positive finite x: x = m 2^e with m in [sqrt(1/2), sqrt(2)), and
// ln m = 2 atanh(s), s = (m - 1) / (m + 1), |s| < 0.172, as a series to s^23.
double LogDouble(double x) {
  int e = 0;
  double m = std::frexp(x, &e);
  if (m < kSqrtHalf) {
    m *= 2.0;
    --e;
  }
  const double s = (m - 1.0) / (m + 1.0);
  const double s2 = s * s;
  double p = 1.0 / 23.0;
  for (int odd = 21; odd >= 3; odd -= 2) p = p * s2 + 1.0 / odd;
  const double logM = 2.0 * s + 2.0 * s * s2 * p;
  return e * kLn2Hi + (e * kLn2Lo + logM);
}

// atan t for 0 <= t <= 1: two halvings of the angle, atan t = 2 atan(t / (1 + sqrt(1 + t^2))),
// leave |u| <= tan(pi/16) for a series to u^25.
double AtanUnit(double t) {
  double u = t / (1.0 + std::sqrt(1.0 + t * t));
  u = u / (1.0 + std::sqrt(1.0 + u * u));
  const double u2 = u * u;
  // atan u = u - u^3/3 + u^5/5 - ...: p holds the terms after u, divided by u^3.
  double p = 1.0 / 25.0;
  for (int odd = 23; odd >= 3; odd -= 2) p = p * u2 + (((odd - 3) / 2) % 2 == 0 ? -1.0 : 1.0) / odd;
  return 4.0 * (u + u * u2 * p);
}

// The angle of (x, y) for y >= 0, in [0, pi]; both finite and not both zero.
double AngleOf(double y, double x) {
  const double ax = std::fabs(x);
  const double a = y <= ax ? AtanUnit(y / ax) : kHalfPi - AtanUnit(ax / y);
  return x < 0 ? kPi - a : a;
}

bool IsInteger(float y) {
  return std::floor(y) == y;
}
bool IsOddInteger(float y) {
  // Floats of 2^24 and more are all even.
  return IsInteger(y) && std::fabs(y) < 16777216.0f && static_cast<int64_t>(y) % 2 != 0;
}

}  // namespace

float Sin(float x) {
  if (!std::isfinite(x)) return kNaN;
  if (x == 0.0f) return x;  // keeps the sign of zero
  double r = 0.0;
  switch (ReduceQuadrant(x, r)) {
    case 0:
      return Round(SinKernel(r));
    case 1:
      return Round(CosKernel(r));
    case 2:
      return Round(-SinKernel(r));
    default:
      return Round(-CosKernel(r));
  }
}

float Cos(float x) {
  if (!std::isfinite(x)) return kNaN;
  double r = 0.0;
  switch (ReduceQuadrant(x, r)) {
    case 0:
      return Round(CosKernel(r));
    case 1:
      return Round(-SinKernel(r));
    case 2:
      return Round(-CosKernel(r));
    default:
      return Round(SinKernel(r));
  }
}

float Tan(float x) {
  if (!std::isfinite(x)) return kNaN;
  if (x == 0.0f) return x;  // keeps the sign of zero
  double r = 0.0;
  const int quadrant = ReduceQuadrant(x, r);
  const double s = SinKernel(r);
  const double c = CosKernel(r);
  return Round(quadrant % 2 == 0 ? s / c : -c / s);
}

float Asin(float x) {
  if (std::isnan(x) || std::fabs(x) > 1.0f) return kNaN;
  const double d = std::sqrt((1.0 - x) * (1.0 + x));
  const double a = AngleOf(std::fabs(static_cast<double>(x)), d);
  return Round(std::signbit(x) ? -a : a);
}

float Acos(float x) {
  if (std::isnan(x) || std::fabs(x) > 1.0f) return kNaN;
  if (x == 1.0f) return 0.0f;
  return Round(AngleOf(std::sqrt((1.0 - x) * (1.0 + x)), x));
}

float Atan2(float y, float x) {
  if (std::isnan(x) || std::isnan(y)) return kNaN;
  const bool negative = std::signbit(y);
  double a = 0.0;
  if (y == 0.0f) {
    a = std::signbit(x) ? kPi : 0.0;
  } else if (std::isinf(y)) {
    a = std::isinf(x) ? (x > 0 ? kPi / 4 : 3 * kPi / 4) : kHalfPi;
  } else if (std::isinf(x)) {
    a = x > 0 ? 0.0 : kPi;
  } else if (x == 0.0f) {
    a = kHalfPi;
  } else {
    a = AngleOf(std::fabs(static_cast<double>(y)), x);
  }
  return Round(negative ? -a : a);
}

float Exp(float x) {
  if (std::isnan(x)) return x;
  if (x > 89.0f) return kInf;
  if (x < -104.0f) return 0.0f;
  return Round(ExpDouble(x));
}

float Pow(float x, float y) {
  if (y == 0.0f || x == 1.0f) return 1.0f;
  if (std::isnan(x) || std::isnan(y)) return kNaN;
  const bool oddY = IsOddInteger(y);
  if (std::isinf(y)) {
    const float ax = std::fabs(x);
    if (ax == 1.0f) return 1.0f;
    return (ax < 1.0f) == (y > 0) ? 0.0f : kInf;
  }
  if (x == 0.0f) {
    const float magnitude = y < 0 ? kInf : 0.0f;
    return oddY && std::signbit(x) ? -magnitude : magnitude;
  }
  if (std::isinf(x)) {
    const float magnitude = y < 0 ? 0.0f : kInf;
    return oddY && x < 0 ? -magnitude : magnitude;
  }
  if (x < 0 && !IsInteger(y)) return kNaN;
  const double t = static_cast<double>(y) * LogDouble(std::fabs(static_cast<double>(x)));
  double magnitude = 0.0;
  if (t > 200.0) {
    magnitude = std::numeric_limits<double>::infinity();
  } else if (t >= -200.0) {
    magnitude = ExpDouble(t);
  }
  return Round(x < 0 && oddY ? -magnitude : magnitude);
}

}  // namespace engine::math
