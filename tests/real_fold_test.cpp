// real_fold_test.cpp: the inline double math wrappers in a file compiled as a
// user's would be (the compiler's built-in sin, cos and sqrt left on, -O2):
// calls on constants still reach the C library at run time, once each.
#include <gtest/gtest.h>

#include <surfkit/view/real.h>

#include "math_call_counter.h"

namespace {

using surfkit::Real;

// The library's own values, on an argument the compiler cannot see.
double library_sin(double x) {
  volatile double v = x;
  return library_function("sin")(v);
}
double library_cos(double x) {
  volatile double v = x;
  return library_function("cos")(v);
}

TEST(RealFoldTest, ConstantArgumentsAreComputedAtRunTime) {
  sin_calls = cos_calls = 0;
  const Real s1 = surfkit::real_sin(Real(1));
  const Real c1 = surfkit::real_cos(Real(1));
  const Real s22 = surfkit::real_sin(Real(1e22));
  const Real c22 = surfkit::real_cos(Real(1e22));
  EXPECT_EQ(2, sin_calls);
  EXPECT_EQ(2, cos_calls);
  EXPECT_EQ(Real(library_sin(1)), s1);
  EXPECT_EQ(Real(library_cos(1)), c1);
  EXPECT_EQ(Real(library_sin(1e22)), s22);
  EXPECT_EQ(Real(library_cos(1e22)), c22);
}

// A sine and a cosine of one argument stay two calls: no merging into sincos,
// whose bits the library does not promise to be the same.
TEST(RealFoldTest, SineAndCosineOfOneArgumentStayApart) {
  volatile double v = 0.7;
  const Real x = v;
  sin_calls = cos_calls = 0;
  const Real s = surfkit::real_sin(x);
  const Real c = surfkit::real_cos(x);
  EXPECT_EQ(1, sin_calls);
  EXPECT_EQ(1, cos_calls);
  EXPECT_EQ(Real(library_sin(0.7)), s);
  EXPECT_EQ(Real(library_cos(0.7)), c);
}

}  // namespace
