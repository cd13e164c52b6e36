/*
 * Measures the engine's float math functions in two ways. Over wide ranges, repeatable samples go
 * through each function and its long double counterpart, and the results are compared by how many
 * representable floats lie between them. Separately, a table of special inputs (signed zeros,
 * infinities, NaN, overflow and underflow) is compared bit for bit, with NaN handled apart. The
 * first test bounds the size and the number of rounding misses; the second allows none.
 */
#include "engine/math/FloatFunctions.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

using engine::math::Acos;
using engine::math::Asin;
using engine::math::Atan2;
using engine::math::Cos;
using engine::math::Exp;
using engine::math::Pow;
using engine::math::Sin;
using engine::math::Tan;

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
// Rounds to the float nearest pi. The special value table compares bits, so the halves derived
// from it rely on division by two being exact.
constexpr float kPi = 3.14159265f;

// Distance in representable floats (same-sign finite values).
int64_t UlpDistance(float a, float b) {
  // Maps floats to integers in numerical order, so that neighbours differ by 1. A negative float's
  // bits are INT32_MIN plus its magnitude, which becomes minus the magnitude: -0 gives 0, like +0,
  // and the smallest negative value gives -1. The 64-bit type keeps the later difference from
  // overflowing.
  auto key = [](float f) {
    const int32_t bits = std::bit_cast<int32_t>(f);
    return bits < 0 ? static_cast<int64_t>(INT32_MIN) - bits : static_cast<int64_t>(bits);
  };
  return std::abs(key(a) - key(b));
}

// Deterministic floats spread over [lo, hi].
std::vector<float> Samples(float lo, float hi, int count) {
  std::vector<float> values;
  uint64_t state = 0x9E3779B97F4A7C15ull;
  for (int i = 0; i < count; ++i) {
    // Unsigned arithmetic wraps modulo 2^64, which the generator relies on. The fixed start makes
    // equal arguments give equal samples on each run.
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    // Keeps the upper 53 bits, which a double holds exactly, and divides by 2^53 to get a value in
    // [0, 1). The low bits of such a generator are its least random ones.
    const double unit = static_cast<double>(state >> 11) / 9007199254740992.0;
    values.push_back(static_cast<float>(lo + (hi - lo) * unit));
  }
  return values;
}

struct Accuracy {
  // Holds the largest distance seen, while offByOne counts just the distances of exactly 1; a
  // larger miss shows up here alone.
  int64_t worstUlps = 0;
  int offByOne = 0;
};

// Against the long double functions rounded to float: the correctly rounded value but for
// inputs within 2^-40 or so of a rounding boundary.
Accuracy Measure(const std::vector<float>& xs, const std::vector<float>& ys,
                 const std::function<float(float, float)>& ours,
                 const std::function<long double(long double, long double)>& reference) {
  Accuracy result;
  for (size_t i = 0; i < xs.size(); ++i) {
    // The float inputs widen to long double without loss, so the reference sees the same numbers.
    // ys must be at least as long as xs, as both are read with one index.
    const float expected = static_cast<float>(reference(xs[i], ys[i]));
    const float actual = ours(xs[i], ys[i]);
    const int64_t ulps = UlpDistance(actual, expected);
    if (ulps > result.worstUlps) result.worstUlps = ulps;
    if (ulps == 1) ++result.offByOne;
  }
  return result;
}

TEST(FloatFunctionsTest, AreCorrectlyRoundedAcrossTheirRanges) {
  constexpr int kCount = 200000;
  struct Case {
    std::string name;
    std::vector<float> xs, ys;
    std::function<float(float, float)> ours;
    std::function<long double(long double, long double)> reference;
  };
  // Fills the second argument for the functions that take one, so that they fit the same
  // two-argument signature.
  const std::vector<float> none(kCount, 0.0f);
  const std::vector<Case> cases = {
      {"sin", Samples(-10.0f, 10.0f, kCount), none, [](float x, float) { return Sin(x); },
       [](long double x, long double) { return sinl(x); }},
      {"sin far out", Samples(-6e5f, 6e5f, kCount), none, [](float x, float) { return Sin(x); },
       [](long double x, long double) { return sinl(x); }},
      {"cos", Samples(-10.0f, 10.0f, kCount), none, [](float x, float) { return Cos(x); },
       [](long double x, long double) { return cosl(x); }},
      {"tan", Samples(-1.5f, 1.5f, kCount), none, [](float x, float) { return Tan(x); },
       [](long double x, long double) { return tanl(x); }},
      {"asin", Samples(-1.0f, 1.0f, kCount), none, [](float x, float) { return Asin(x); },
       [](long double x, long double) { return asinl(x); }},
      {"acos", Samples(-1.0f, 1.0f, kCount), none, [](float x, float) { return Acos(x); },
       [](long double x, long double) { return acosl(x); }},
      {"atan2", Samples(-50.0f, 50.0f, kCount), Samples(-3.0f, 40.0f, kCount),
       [](float y, float x) { return Atan2(y, x); },
       [](long double y, long double x) { return atan2l(y, x); }},
      {"exp", Samples(-100.0f, 88.0f, kCount), none, [](float x, float) { return Exp(x); },
       [](long double x, long double) { return expl(x); }},
      {"pow", Samples(0.0f, 30.0f, kCount), Samples(-20.0f, 20.0f, kCount),
       [](float x, float y) { return Pow(x, y); },
       [](long double x, long double y) { return powl(x, y); }},
  };
  for (const Case& c : cases) {
    const Accuracy accuracy = Measure(c.xs, c.ys, c.ours, c.reference);
    // A distance of 1 is tolerated because the reference can itself round the wrong way close to a
    // boundary. The next check keeps that rare: at most 20 of the 200000 samples.
    EXPECT_LE(accuracy.worstUlps, 1) << c.name;
    EXPECT_LE(accuracy.offByOne, kCount / 10000) << c.name;
  }
}

TEST(FloatFunctionsTest, SpecialValuesFollowTheCLibrary) {
  struct Case {
    const char* what;
    float actual;
    float expected;
  };
  // Some entries sit just past a limit: exp(89) is about 4.5e38, above the largest float of about
  // 3.4e38, and exp(-104) is about 6.8e-46, less than half the smallest denormal, so it rounds to
  // 0. 2^-149 is exactly that denormal and must not be flushed to zero.
  const Case cases[] = {
      {"sin -0", Sin(-0.0f), -0.0f},
      {"sin inf", Sin(kInf), kNaN},
      {"cos 0", Cos(0.0f), 1.0f},
      {"cos nan", Cos(kNaN), kNaN},
      {"tan -0", Tan(-0.0f), -0.0f},
      {"asin -0", Asin(-0.0f), -0.0f},
      {"asin 1", Asin(1.0f), kPi / 2},
      {"asin 1.5", Asin(1.5f), kNaN},
      {"acos 1", Acos(1.0f), 0.0f},
      {"acos -1", Acos(-1.0f), kPi},
      {"atan2 +0 -0", Atan2(0.0f, -0.0f), kPi},
      {"atan2 -0 +0", Atan2(-0.0f, 0.0f), -0.0f},
      {"atan2 1 0", Atan2(1.0f, 0.0f), kPi / 2},
      {"atan2 -inf -inf", Atan2(-kInf, -kInf), -3 * kPi / 4},
      {"atan2 1 -inf", Atan2(1.0f, -kInf), kPi},
      {"exp -inf", Exp(-kInf), 0.0f},
      {"exp 89", Exp(89.0f), kInf},
      {"exp -104", Exp(-104.0f), 0.0f},
      {"pow nan 0", Pow(kNaN, 0.0f), 1.0f},
      {"pow 1 nan", Pow(1.0f, kNaN), 1.0f},
      {"pow -2 3", Pow(-2.0f, 3.0f), -8.0f},
      {"pow -2 0.5", Pow(-2.0f, 0.5f), kNaN},
      {"pow -0 -1", Pow(-0.0f, -1.0f), -kInf},
      {"pow 0 2", Pow(0.0f, 2.0f), 0.0f},
      {"pow 0.5 inf", Pow(0.5f, kInf), 0.0f},
      {"pow 2 -inf", Pow(2.0f, -kInf), 0.0f},
      {"pow -1 inf", Pow(-1.0f, kInf), 1.0f},
      {"pow -inf 3", Pow(-kInf, 3.0f), -kInf},
      {"pow 10 39", Pow(10.0f, 39.0f), kInf},
      {"pow 2 -149", Pow(2.0f, -149.0f), std::numeric_limits<float>::denorm_min()},
  };
  for (const Case& c : cases) {
    // NaN has many bit patterns and is unequal even to itself, so neither comparison of values nor
    // of bits would do.
    if (std::isnan(c.expected)) {
      EXPECT_TRUE(std::isnan(c.actual)) << c.what;
    } else {
      // Compares bits because -0.0 == 0.0 holds for floats and would hide a lost sign.
      EXPECT_EQ(std::bit_cast<uint32_t>(c.actual), std::bit_cast<uint32_t>(c.expected))
          << c.what << ": " << c.actual;
    }
  }
}

}  // namespace
