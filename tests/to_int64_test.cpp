// to_int64_test.cpp: the inline truncation agrees with the language's own
// Real-to-integer cast on every value in range, whatever the rounding mode.
#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <cstdint>

#include "view/real.h"

namespace {

using surfkit::Real;

// The language's conversion, truncating by definition; volatile keeps the
// compiler from folding it.
std::int64_t cast_int64(Real x) {
  volatile Real v = x;
  return static_cast<std::int64_t>(v);
}

// Values on both sides of integers at every scale up to 2^63: halves (where
// rounding to nearest and truncation part), integers, and their neighbours.
Real sample(std::uint64_t& state) {
  state = state * 6364136223846793005ull + 1442695040888963407ull;
  const int scale = static_cast<int>((state >> 58) % 63);  // 2^0 .. 2^62
  const Real base = std::ldexp(Real((state >> 11) | 1), scale - 53);
  Real x = base;
  switch ((state >> 8) % 5) {
    case 0: x = std::floor(base) + Real(0.5); break;
    case 1: x = std::floor(base); break;
    case 2: x = std::nextafter(std::floor(base), Real(0)); break;
    case 3: x = std::nextafter(std::floor(base) + 1, Real(0)); break;
    default: break;
  }
  return (state & 1) ? -x : x;
}

TEST(ToInt64Test, AgreesWithTheCastInEveryRoundingMode) {
  const int modes[] = {FE_TONEAREST, FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO};
  const int saved = std::fegetround();
  for (int mode : modes) {
    ASSERT_EQ(0, std::fesetround(mode));
    std::uint64_t state = 7;
    for (int i = 0; i < 100000; ++i) {
      const Real x = sample(state);
      ASSERT_EQ(cast_int64(x), surfkit::to_int64(x)) << "mode " << mode << " value " << double(x);
    }
    // The ends of the range, exactly.
    const Real two_63 = std::ldexp(Real(1), 63);
    for (Real x : {-two_63, -two_63 + 1, two_63 - 1, two_63 - 2, Real(-0.5), Real(0.5), -0.0L, Real(0)})
      ASSERT_EQ(cast_int64(x), surfkit::to_int64(x)) << "mode " << mode << " value " << double(x);
  }
  std::fesetround(saved);
}

}  // namespace
