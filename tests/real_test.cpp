// real_test.cpp: the Real-to-word conversion, the double math wrappers and the
// decimal constants.
#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include <surfkit/intersect/intersection.h>
#include <surfkit/intersect/newton.h>
#include <surfkit/render/shading.h>
#include <surfkit/view/real.h>
#include <surfkit/view/real_memo.h>
#include <surfkit/view/view_state.h>

namespace {

using surfkit::Real;
using surfkit::Word;

constexpr Real two_63 = 9223372036854775808.0L;  // 2^63, exact in the 64-bit significand
constexpr Real inf = std::numeric_limits<Real>::infinity();

struct WordCase {
  const char* name;
  Real in;
  Word want;
};

// Expected words worked out by hand: trunc toward zero, then the low 16 bits of
// the 64-bit two's complement integer read as signed.
const WordCase kWordCases[] = {
    {"zero", 0, 0},
    {"negative_zero", -0.0L, 0},
    {"positive_fraction_truncates_down", Real(1.9), 1},
    {"negative_fraction_truncates_up", Real(-1.9), -1},
    {"just_below_one", Real(0.999999), 0},
    {"just_above_minus_one", Real(-0.999999), 0},
    {"no_rounding_to_nearest", Real(239.5), 239},
    {"no_rounding_to_nearest_negative", Real(-239.5), -239},
    {"largest_word", 32767, 32767},
    {"wraps_past_largest_word", 32768, -32768},
    {"wraps_to_minus_one", 65535, -1},
    {"wraps_to_zero", 65536, 0},
    {"wraps_then_truncates", Real(65537.75), 1},
    {"smallest_word", -32768, -32768},
    {"wraps_below_smallest_word", -32769, 32767},
    {"wrap_positive_70000", Real(70000.7), 4464},    // 70000 = 0x11170
    {"wrap_negative_70000", Real(-70000.7), -4464},  // -70000 = ...0xEE90
    {"top_of_64_bit_range", two_63 - 1, -1},         // 0x7FFF...FFFF
    {"half_step_below_2_63", two_63 - 1.5L, -2},     // truncates to 2^63 - 2
    {"bottom_of_64_bit_range", -two_63, 0},          // 0x8000...0000
    {"just_above_bottom", -two_63 + 1, 1},           // 0x8000...0001
    {"at_2_63_out_of_range", two_63, 0},
    {"just_below_bottom_out_of_range", -two_63 - 1, 0},
    {"far_out_of_range", Real(1e30), 0},
    {"far_out_of_range_negative", Real(-1e30), 0},
    {"largest_real", std::numeric_limits<Real>::max(), 0},
    {"plus_infinity", inf, 0},
    {"minus_infinity", -inf, 0},
    {"quiet_nan", std::numeric_limits<Real>::quiet_NaN(), 0},
    {"negative_nan", -std::numeric_limits<Real>::quiet_NaN(), 0},
    {"smallest_subnormal", std::numeric_limits<Real>::denorm_min(), 0},
};

TEST(RealToWordTest, TruncatesWrapsAndRejects) {
  for (const WordCase& c : kWordCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.want, surfkit::to_word(c.in));
  }
}

TEST(RealToInt64Test, TruncatesTowardZeroInRangeOnly) {
  EXPECT_EQ(INT64_C(70000), surfkit::to_int64(Real(70000.7)));
  EXPECT_EQ(INT64_C(-70000), surfkit::to_int64(Real(-70000.7)));
  EXPECT_EQ(INT64_MAX, surfkit::to_int64(two_63 - 1));
  EXPECT_EQ(INT64_MAX - 1, surfkit::to_int64(two_63 - 1.5L));
  EXPECT_EQ(INT64_MIN + 1, surfkit::to_int64(-two_63 + 1));
  // Out of range, NaN and the infinities give the "integer indefinite" value.
  EXPECT_EQ(INT64_MIN, surfkit::to_int64(two_63));
  EXPECT_EQ(INT64_MIN, surfkit::to_int64(-two_63 - 1));
  EXPECT_EQ(INT64_MIN, surfkit::to_int64(inf));
  EXPECT_EQ(INT64_MIN, surfkit::to_int64(-inf));
  EXPECT_EQ(INT64_MIN, surfkit::to_int64(std::numeric_limits<Real>::quiet_NaN()));
}

// Truncation whatever the rounding mode: the conversion must not depend on the
// x87 control word (it stores with fisttp where the processor has it). Checked
// against truncl on halves, values next to integers and random values of every
// magnitude that fits.
TEST(RealToInt64Test, TruncatesInEveryRoundingMode) {
  std::vector<Real> values = {0.5L, 1.5L, 2.5L, 0.999999L, 4611686018427387904.5L, two_63 - 1, 1e-4000L};
  std::uint64_t state = 99;
  for (int k = 0; k < 2000; ++k) {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    const Real mantissa = Real(state | 1) / two_63 / 2;  // in [0.5, 1)
    values.push_back(std::ldexp(mantissa, static_cast<int>(state % 64)));
  }
  const int modes[] = {FE_TONEAREST, FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO};
  for (int mode : modes) {
    ASSERT_EQ(0, std::fesetround(mode));
    for (Real v : values) {
      for (Real x : {v, -v}) {
        const std::int64_t got = surfkit::to_int64(x);
        if (static_cast<Real>(got) != std::trunc(x)) {
          std::fesetround(FE_TONEAREST);
          FAIL() << "mode " << mode << ": " << static_cast<double>(x);
        }
      }
    }
  }
  std::fesetround(FE_TONEAREST);
}

// The double functions called at run time on a value the compiler cannot see.
double runtime(double (*fn)(double), double x) {
  volatile double v = x;
  return fn(v);
}

TEST(RealMathTest, GoesThroughTheDoubleFunctions) {
  // Arguments include large ones, where a long double sine or a compiler-folded
  // one would give a different last bit than the C library's double sine.
  const Real args[] = {0, Real(0.005), Real(1), Real(-3.14), Real(3.14), 7, Real(-7), Real(1e22), Real(123456.789),
                       Real(1e-300), Real(2.5e10)};
  for (Real x : args) {
    SCOPED_TRACE(static_cast<double>(x));
    const double d = static_cast<double>(x);
    EXPECT_EQ(Real(runtime(std::sin, d)), surfkit::real_sin(x));
    EXPECT_EQ(Real(runtime(std::cos, d)), surfkit::real_cos(x));
    EXPECT_EQ(Real(runtime(std::sin, d)), surfkit::memo_sin(x));
    EXPECT_EQ(Real(runtime(std::cos, d)), surfkit::memo_cos(x));
    EXPECT_EQ(Real(runtime(std::fabs, d)), surfkit::real_abs(x));
    EXPECT_EQ(Real(runtime(std::fabs, -d)), surfkit::real_abs(-x));
    if (x >= 0) {
      EXPECT_EQ(Real(runtime(std::sqrt, d)), surfkit::real_sqrt(x));
    }
  }
}

TEST(RealMathTest, RoundsTheArgumentToDouble) {
  // 1 + 2^-60 is a Real but no double: its square root in Real would exceed 1.
  const Real x = 1 + std::ldexp(Real(1), -60);
  EXPECT_EQ(Real(1), surfkit::real_sqrt(x));
  EXPECT_EQ(Real(1), surfkit::real_abs(x));
  EXPECT_EQ(Real(-1), -surfkit::real_abs(-x));
  // The square root of 2 is the double root widened, not the 64-bit one.
  EXPECT_EQ(Real(runtime(std::sqrt, 2.0)), surfkit::real_sqrt(2));
  EXPECT_NE(std::sqrt(Real(2)), surfkit::real_sqrt(2));
  // Beyond the double range the argument becomes an infinity on the way in.
  EXPECT_EQ(inf, surfkit::real_sqrt(Real(1e300) * Real(1e300)));
  EXPECT_EQ(inf, surfkit::real_abs(-Real(1e300) * Real(1e300)));
}

// The toolkit's sine and cosine remember recent arguments: whatever came before, each call
// gives the library's value for its own argument's bits. Grid values repeated
// in a shuffled order (many share a remembered slot), then signed zeros and NaN.
TEST(RealMathTest, RepeatedArgumentsGiveTheLibrarysValue) {
  std::vector<Real> args;
  for (int k = 0; k < 300; ++k) args.push_back(Real(k) * Real(0.0213) - 3);
  std::uint64_t state = 7;
  for (int k = 0; k < 20000; ++k) {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    const Real x = args[(state >> 33) % args.size()];
    const double d = static_cast<double>(x);
    ASSERT_EQ(Real(runtime(std::sin, d)), surfkit::memo_sin(x)) << d;
    ASSERT_EQ(Real(runtime(std::cos, d)), surfkit::memo_cos(x)) << d;
  }
  // +0 and -0 are equal numbers whose sines differ in sign.
  for (int k = 0; k < 2; ++k) {
    EXPECT_FALSE(std::signbit(surfkit::memo_sin(0.0L)));
    EXPECT_TRUE(std::signbit(surfkit::memo_sin(-0.0L)));
    EXPECT_EQ(1, surfkit::memo_cos(-0.0L));
  }
  for (int k = 0; k < 2; ++k) {
    EXPECT_TRUE(std::isnan(surfkit::memo_sin(std::numeric_limits<Real>::quiet_NaN())));
    EXPECT_TRUE(std::isnan(surfkit::memo_cos(inf)));
    EXPECT_EQ(Real(runtime(std::sin, 1e22)), surfkit::memo_sin(Real(1e22)));
  }
}

TEST(RealMathTest, ResultsAreWidenedDoubles) {
  for (Real x : {Real(0.3), Real(2), Real(5.5), Real(-1.25)}) {
    SCOPED_TRACE(static_cast<double>(x));
    for (Real r : {surfkit::real_sin(x), surfkit::real_cos(x), surfkit::real_sqrt(surfkit::real_abs(x))})
      EXPECT_EQ(r, Real(static_cast<double>(r)));
  }
}

struct DecimalConstant {
  const char* name;
  Real value;
  double decimal;      // the same decimal as a double literal
  Real long_decimal;   // the same decimal as a long double literal: a different number
};

// A decimal written 1e-6L instead of Real(1e-6) is off by about 1e-17 relative
// and changes the last bits of every result that uses it.
const DecimalConstant kDecimalConstants[] = {
    {"start_sample_step", surfkit::start_sample_step, 0.02, 0.02L},
    {"normal_step", surfkit::normal_step, 1e-6, 1e-6L},
    {"jacobian_step", surfkit::jacobian_step, 1e-6, 1e-6L},
    {"singular_threshold", surfkit::singular_threshold, 1e-10, 1e-10L},
    {"newton_tolerance", surfkit::newton_tolerance, 1e-8, 1e-8L},
    {"meet_tolerance", surfkit::meet_tolerance, 1e-5, 1e-5L},
};

TEST(RealConstantsTest, DecimalsAreDoubleValues) {
  for (const DecimalConstant& c : kDecimalConstants) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Real(c.decimal), c.value);
    EXPECT_NE(c.long_decimal, c.value);
  }
  EXPECT_EQ(Real(0.5), surfkit::start_view_dir_z);
  EXPECT_EQ(Real(10.0f), surfkit::axis_probe_length);
}

}  // namespace
