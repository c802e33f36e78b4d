// newton_test.cpp: the Newton solver: its result codes, where it leaves x and
// x_new, the central-difference Jacobian and the closed-form inverse.
#include <surfkit/intersect/intersection.h>
#include <surfkit/intersect/newton.h>
#include <surfkit/intersect/newton_steps.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>


namespace {

using surfkit::Matrix3;
using surfkit::Real;
using surfkit::ResidualFn;
using surfkit::Vector3;
using surfkit::Word;

// ---- Residual systems -------------------------------------------------------
int residual_calls = 0;  // calls of every residual below
Real counted(Real value) {
  ++residual_calls;
  return value;
}

Real linear_a(Real a, Real, Real) { return counted(a - 1); }
Real linear_b(Real, Real b, Real) { return counted(b - 2); }
Real linear_c(Real, Real, Real c) { return counted(c - 3); }
Real sum_ab(Real a, Real b, Real) { return counted(a + b); }
Real exp_a(Real a, Real, Real) { return counted(std::exp(a)); }
Real plain_b(Real, Real b, Real) { return counted(b); }
Real plain_c(Real, Real, Real c) { return counted(c); }
Real nan_residual(Real, Real, Real) { return counted(std::numeric_limits<Real>::quiet_NaN()); }

constexpr Real sentinel = -12345;
const Vector3 untouched = {sentinel, sentinel, sentinel};

// ---- newton_solve -----------------------------------------------------------
struct SolveCase {
  const char* name;
  ResidualFn f1, f2, f3;
  Vector3 start;
  Word max_steps;
  Word want;
  int want_calls;  // 21 a step: 3 for F, 18 for the Jacobian
};

// From the worked cases of the solver's contract.
const SolveCase solve_cases[] = {
    {"linear_lands_then_zero_step", linear_a, linear_b, linear_c, {0, 0, 0}, 100, 2, 42},
    {"start_on_root_is_one_step", linear_a, linear_b, linear_c, {1, 2, 3}, 100, 1, 21},
    {"limit_met_with_convergence_gives_limit", linear_a, linear_b, linear_c, {0, 0, 0}, 2, 2, 42},
    {"limit_one_tested_after_first_step", linear_a, linear_b, linear_c, {0, 0, 0}, 1, 1, 21},
    {"limit_zero_tested_after_first_step", linear_a, linear_b, linear_c, {0, 0, 0}, 0, 1, 21},
    {"limit_negative_tested_after_first_step", linear_a, linear_b, linear_c, {0, 0, 0}, -5, 1, 21},
    {"singular_at_once", sum_ab, sum_ab, plain_c, {0.5, -2, 7}, 100, -1, 21},
    {"singular_at_once_limit_zero", sum_ab, sum_ab, plain_c, {0.5, -2, 7}, 0, -1, 21},
    // a falls by 1 a step; the 25th step starts at a = -24, where det = e^-24 < 1e-10.
    {"exp_turns_singular_on_25th_step", exp_a, plain_b, plain_c, {0, 0, 0}, 100, -1, 25 * 21},
    // NaN fails both tests, so a NaN solve ends only by its limit.
    {"nan_runs_to_limit", nan_residual, nan_residual, nan_residual, {0, 0, 0}, 100, 100, 100 * 21},
};

TEST(NewtonSolveTest, ResultsAndCalls) {
  for (const SolveCase& c : solve_cases) {
    SCOPED_TRACE(c.name);
    residual_calls = 0;
    Vector3 x = c.start, x_new = untouched;
    EXPECT_EQ(c.want, surfkit::newton_solve(c.f1, c.f2, c.f3, x, surfkit::newton_tolerance, c.max_steps, x_new));
    EXPECT_EQ(c.want_calls, residual_calls);
  }
}

TEST(NewtonSolveTest, LinearLandsOnRoot) {
  Vector3 x = {0, 0, 0}, x_new = untouched;
  ASSERT_EQ(2, surfkit::newton_solve(linear_a, linear_b, linear_c, x, surfkit::newton_tolerance, 100, x_new));
  const Vector3 root = {1, 2, 3};
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(root[i], x[i], 1e-12);
    EXPECT_EQ(x[i], x_new[i]);
  }
}

TEST(NewtonSolveTest, ZeroStepLeavesStartPoint) {
  Vector3 x = {1, 2, 3}, x_new = untouched;
  ASSERT_EQ(1, surfkit::newton_solve(linear_a, linear_b, linear_c, x, surfkit::newton_tolerance, 100, x_new));
  EXPECT_EQ((Vector3{1, 2, 3}), x);
  EXPECT_EQ(x, x_new);
}

TEST(NewtonSolveTest, FailedLimitKeepsLastIterate) {
  // One step from the origin is about 3.74 long, so max_steps 1 stops there unconverged.
  Vector3 x = {0, 0, 0}, x_new = untouched;
  ASSERT_EQ(1, surfkit::newton_solve(linear_a, linear_b, linear_c, x, surfkit::newton_tolerance, 1, x_new));
  EXPECT_NEAR(1, x[0], 1e-12);
  EXPECT_EQ(x, x_new);
}

TEST(NewtonSolveTest, SingularFirstStepLeavesStartAndXNew) {
  const Vector3 start = {0.5, -2, 7};
  Vector3 x = start, x_new = untouched;
  ASSERT_EQ(-1, surfkit::newton_solve(sum_ab, sum_ab, plain_c, x, surfkit::newton_tolerance, 100, x_new));
  EXPECT_EQ(start, x);
  EXPECT_EQ(untouched, x_new);
}

TEST(NewtonSolveTest, SingularLaterStepKeepsThatIterate) {
  Vector3 x = {0, 0, 0}, x_new = untouched;
  ASSERT_EQ(-1, surfkit::newton_solve(exp_a, plain_b, plain_c, x, surfkit::newton_tolerance, 100, x_new));
  EXPECT_NEAR(-24, x[0], 1e-9);
  EXPECT_EQ(x, x_new);
}

// A residual that records every point it is called at.
std::vector<Vector3> calls;
Real recorded(Real a, Real b, Real c) {
  calls.push_back({a, b, c});
  return 2 * a + 3 * b + 5 * c;
}

TEST(NewtonSolveTest, ResidualsCalledInOrderWithTheIterate) {
  // f1, f2, f3 at x, then row by row the plus side before the minus side of a, b, c.
  calls.clear();
  Matrix3 j;
  const Vector3 x = {0.25, -1.5, 4};
  surfkit::numeric_jacobian(j, recorded, recorded, recorded, x);
  const Real h = surfkit::jacobian_step;
  std::vector<Vector3> want;
  for (int row = 0; row < 3; ++row) {
    for (int col = 0; col < 3; ++col) {
      Vector3 plus = x, minus = x;
      plus[col] += h;
      minus[col] -= h;
      want.push_back(plus);
      want.push_back(minus);
    }
  }
  EXPECT_EQ(want, calls);

  calls.clear();
  Vector3 f;
  surfkit::evaluate_residuals(f, recorded, recorded, recorded, x);
  EXPECT_EQ((std::vector<Vector3>{x, x, x}), calls);
  EXPECT_EQ(2 * x[0] + 3 * x[1] + 5 * x[2], f[0]);
}

// ---- numeric_jacobian -------------------------------------------------------
Real quadratic_1(Real a, Real b, Real c) { return a * a + b * c; }
Real quadratic_2(Real a, Real b, Real) { return a * b; }
Real quadratic_3(Real, Real b, Real c) { return b * b * b - c; }

TEST(NumericJacobianTest, RowsAreResidualsColumnsAreVariables) {
  const Vector3 x = {1.5, -2, 0.5};
  const Vector3 x_before = x;
  Matrix3 j;
  surfkit::numeric_jacobian(j, quadratic_1, quadratic_2, quadratic_3, x);
  // Analytic derivatives; a central difference of step 1e-6 is within ~1e-9 of them.
  const Real want[9] = {2 * 1.5, 0.5, -2, -2, 1.5, 0, 0, 3 * 4, -1};
  for (int i = 0; i < 9; ++i) EXPECT_NEAR(want[i], j[i], 1e-8) << "element " << i;
  EXPECT_EQ(x_before, x);
}

// ---- invert_matrix3 ---------------------------------------------------------
struct InverseCase {
  const char* name;
  Matrix3 m;
  Word want;
  Matrix3 inverse;  // exact, or the correctly rounded quotient of exact integers
};

const InverseCase inverse_cases[] = {
    {"diagonal", {2, 0, 0, 0, 4, 0, 0, 0, 8}, 1, {0.5, 0, 0, 0, 0.25, 0, 0, 0, 0.125}},
    // det -3; the adjugate's elements are small integers, so each element is k / -3 rounded once.
    {"general_det_minus_3",
     {1, 2, 3, 4, 5, 6, 7, 8, 10},
     1,
     {Real(2) / -3, Real(4) / -3, Real(-3) / -3, Real(2) / -3, Real(-11) / -3, Real(6) / -3, Real(-3) / -3,
      Real(6) / -3, Real(-3) / -3}},
};

TEST(InvertMatrix3Test, WorkedInverses) {
  for (const InverseCase& c : inverse_cases) {
    SCOPED_TRACE(c.name);
    Matrix3 m = c.m;
    EXPECT_EQ(c.want, surfkit::invert_matrix3(m));
    EXPECT_EQ(c.inverse, m);
  }
}

TEST(InvertMatrix3Test, ThresholdIsInclusiveAndAbsolute) {
  const Real t = surfkit::singular_threshold;
  const Real above = static_cast<Real>(std::nextafter(static_cast<double>(t), 1.0));
  struct Case {
    const char* name;
    Matrix3 m;
    Word want;
  };
  const Case cases[] = {
      {"det_exactly_threshold", {t, 0, 0, 0, 1, 0, 0, 0, 1}, 0},
      {"det_minus_threshold", {1, 0, 0, 0, -t, 0, 0, 0, 1}, 0},
      {"det_zero", {1, 2, 3, 2, 4, 6, 0, 0, 1}, 0},
      {"det_just_above", {above, 0, 0, 0, 1, 0, 0, 0, 1}, 1},
      // Small elements are not scaled: det 1e-12 counts as singular.
      {"small_but_regular", {1e-4, 0, 0, 0, 1e-4, 0, 0, 0, 1e-4}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Matrix3 m = c.m;
    EXPECT_EQ(c.want, surfkit::invert_matrix3(m));
    if (c.want == 0) {
      EXPECT_EQ(c.m, m);  // left as it was
    }
  }
}

// ---- The small vector helpers -----------------------------------------------
TEST(Vector3Test, ProductDifferenceDistance) {
  const Matrix3 m = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  Vector3 out;
  surfkit::matrix3_times_vector(m, {1, -1, 2}, out);
  EXPECT_EQ((Vector3{5, 11, 17}), out);

  surfkit::vector3_difference({5, 1, -2}, {2, 3, 4}, out);
  EXPECT_EQ((Vector3{3, -2, -6}), out);

  EXPECT_EQ(7, surfkit::vector3_distance({5, 1, -2}, {2, 3, 4}));  // sqrt(9 + 4 + 36)
  EXPECT_EQ(0, surfkit::vector3_distance({1, 2, 3}, {1, 2, 3}));
  EXPECT_TRUE(std::isnan(surfkit::vector3_distance({std::numeric_limits<Real>::quiet_NaN(), 0, 0}, {0, 0, 0})));
}

// ---- The tracer's split step ------------------------------------------------
// A residual i = first(a, b)[i] - second(c)[i] evaluated as 8 points must give F
// and J bit for bit as the 21 residual calls do, at points of many magnitudes.
Real held_t = 0;
surfkit::Vec3 wave(Real u, Real v) {
  return {v * surfkit::real_cos(u), v * surfkit::real_sin(u), u * u - Real(0.3) * v};
}
surfkit::Vec3 ring(Real u, Real v) { return {3 * surfkit::real_cos(u), surfkit::real_sqrt(1 + v * v), u / (1 + v)}; }

struct SplitPair {
  surfkit::Vec3 first(Real a, Real b) const { return wave(a, b); }
  surfkit::Vec3 second(Real c) const { return ring(held_t, c); }
};
Real pair_x(Real a, Real b, Real c) { return wave(a, b).x - ring(held_t, c).x; }
Real pair_y(Real a, Real b, Real c) { return wave(a, b).y - ring(held_t, c).y; }
Real pair_z(Real a, Real b, Real c) { return wave(a, b).z - ring(held_t, c).z; }

TEST(SplitStepTest, SameResidualsAndJacobianAsTheResidualCalls) {
  const Real scales[] = {1e-7, 1e-3, 1, 7, 1e3, 1e6};
  std::uint64_t state = 12345;
  auto next = [&] {  // a small fixed generator: the same points every run
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return Real(static_cast<std::int64_t>(state >> 11)) / Real(1ll << 52) - 1;
  };
  for (Real scale : scales) {
    for (int k = 0; k < 50; ++k) {
      held_t = next() * scale;
      const Vector3 x = {next() * scale, next() * scale, next() * scale};
      Vector3 f_split, f_calls;
      Matrix3 j_split, j_calls;
      surfkit::newton_detail::evaluate_split(f_split, j_split, SplitPair{}, x);
      surfkit::evaluate_residuals(f_calls, pair_x, pair_y, pair_z, x);
      surfkit::numeric_jacobian(j_calls, pair_x, pair_y, pair_z, x);
      // Element by element, 10 bytes each: a Real's padding is not compared.
      for (int i = 0; i < 3; ++i) ASSERT_EQ(0, std::memcmp(&f_split[i], &f_calls[i], 10)) << scale << " " << k;
      for (int i = 0; i < 9; ++i)
        ASSERT_EQ(0, std::memcmp(&j_split[i], &j_calls[i], 10)) << scale << " " << k << " " << i;
    }
  }
}

}  // namespace
