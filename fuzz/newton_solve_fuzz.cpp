// newton_solve_fuzz.cpp: the Newton solver from any start point, with any
// tolerance and step limit, on residuals that can overflow: polynomials, exp
// and rational terms with fuzzed coefficients (NaN, infinities and extremes
// among them).
//
// Checks:
// - the result is -1 or a step count k >= 1, at most max(1, max_steps);
// - every step calls the residuals 21 times (3 for F, 18 for the Jacobian);
// - on a step count x_new holds the iterate x ends at; on -1 in the first step
//   x keeps the start point and x_new is not written, on -1 later x == x_new;
// - result, x and x_new agree bit for bit (NaN with NaN) with a model of the
//   iteration written here: central differences plus side first, the closed-form
//   inverse with |det| <= 1e-10 singular, x - J^-1 F, step length tested before
//   the limit.
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "fuzz_support.h"
#include <surfkit/intersect/intersection.h>
#include <surfkit/intersect/newton.h>

namespace {

using namespace surfkit_fuzz;
using surfkit::Matrix3;
using surfkit::Vector3;

constexpr int residual_coefficients = 8;
constexpr int family_count = 5;

struct ResidualSpec {
  int family;
  int power;  // exponent of the power family, 0 to 15
  Real c[residual_coefficients];
};
ResidualSpec residuals[3];
long residual_calls = 0;

Real power(Real x, int n) {
  Real p = 1;
  for (int i = 0; i < n; ++i) p = p * x;
  return p;
}

Real residual_value(const ResidualSpec& s, Real a, Real b, Real c) {
  ++residual_calls;
  const Real* k = s.c;
  switch (s.family) {
    case 0:  // cubic polynomial
      return k[0] + k[1] * a + k[2] * b + k[3] * c + k[4] * a * b + k[5] * b * c + k[6] * a * a * a + k[7] * c * c;
    case 1:  // exponential
      return k[0] * std::exp(k[1] * a + k[2] * b + k[3] * c) + k[4] * a + k[5] * b + k[6] * c + k[7];
    case 2:  // rational, with a pole
      return k[0] / (k[1] * a + k[2] * b + k[3] * c + k[4]) + k[5] * a + k[6] * b + k[7] * c;
    case 3:  // high powers
      return k[0] * power(a, s.power) + k[1] * power(b, s.power / 2) + k[2] * c + k[3];
    default:  // exponential times a variable
      return k[0] * std::exp(k[1] * a) * b + k[2] * c * c * c + k[3] * a + k[4];
  }
}

Real f1(Real a, Real b, Real c) { return residual_value(residuals[0], a, b, c); }
Real f2(Real a, Real b, Real c) { return residual_value(residuals[1], a, b, c); }
Real f3(Real a, Real b, Real c) { return residual_value(residuals[2], a, b, c); }

// ---- The model ---------------------------------------------------------------
struct ModelResult {
  Word result;
  Vector3 x, x_new;
};

ModelResult model_solve(Vector3 x, Real tolerance, Word max_steps, Vector3 x_new) {
  const surfkit::ResidualFn f[3] = {f1, f2, f3};
  const Real h = surfkit::jacobian_step;
  int k = 0;
  for (;;) {
    Vector3 F;
    for (int i = 0; i < 3; ++i) F[i] = f[i](x[0], x[1], x[2]);
    Real m[9];
    for (int i = 0; i < 3; ++i) {
      for (int j = 0; j < 3; ++j) {
        Vector3 plus = x, minus = x;
        plus[j] = x[j] + h;
        minus[j] = x[j] - h;
        const Real fp = f[i](plus[0], plus[1], plus[2]);
        const Real fm = f[i](minus[0], minus[1], minus[2]);
        m[3 * i + j] = (fp - fm) / (Real(2.0) * h);
      }
    }
    ++k;
    const Real det = m[1] * m[5] * m[6] + m[2] * m[3] * m[7] + m[0] * m[4] * m[8] - m[2] * m[4] * m[6] -
                     m[0] * m[5] * m[7] - m[1] * m[3] * m[8];
    if (surfkit::real_abs(det) <= surfkit::singular_threshold) return {-1, x, x_new};
    const Real inv[9] = {
        (m[4] * m[8] - m[5] * m[7]) / det, (m[2] * m[7] - m[1] * m[8]) / det, (m[1] * m[5] - m[2] * m[4]) / det,
        (m[5] * m[6] - m[3] * m[8]) / det, (m[0] * m[8] - m[2] * m[6]) / det, (m[2] * m[3] - m[0] * m[5]) / det,
        (m[3] * m[7] - m[4] * m[6]) / det, (m[1] * m[6] - m[0] * m[7]) / det, (m[0] * m[4] - m[1] * m[3]) / det,
    };
    Vector3 d;
    for (int i = 0; i < 3; ++i) d[i] = inv[3 * i] * F[0] + inv[3 * i + 1] * F[1] + inv[3 * i + 2] * F[2];
    for (int i = 0; i < 3; ++i) x_new[i] = x[i] - d[i];
    const Real e0 = x[0] - x_new[0], e1 = x[1] - x_new[1], e2 = x[2] - x_new[2];
    const Real s = surfkit::real_sqrt(e0 * e0 + e1 * e1 + e2 * e2);
    x = x_new;
    if (s <= tolerance) return {static_cast<Word>(k), x, x_new};
    if (k >= max_steps) return {static_cast<Word>(k), x, x_new};
  }
}

bool same_value(Real a, Real b) { return same_bits(a, b) || (std::isnan(a) && std::isnan(b)); }
bool same_vector(const Vector3& a, const Vector3& b) {
  return same_value(a[0], b[0]) && same_value(a[1], b[1]) && same_value(a[2], b[2]);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Input in{data, size};
  for (ResidualSpec& r : residuals) {
    r.family = in.byte() % family_count;
    r.power = in.byte() % 16;
    for (Real& c : r.c) c = in.any_real();
  }
  const Vector3 start = {in.any_real(), in.any_real(), in.any_real()};
  const Real tolerance = in.byte() < 128 ? surfkit::newton_tolerance : in.any_real();
  const std::uint8_t limit_kind = in.byte();
  // Mostly limits up to the tracer's 100, now and then any word: a solve that
  // never converges runs to its limit, and one through NaNs to 32767 steps
  // takes seconds (every x87 operation on a NaN is slow).
  const Word max_steps = limit_kind < 248 ? static_cast<Word>(limit_kind % 120 - 8) : in.word();
  const Vector3 untouched = {Real(-12345.5), Real(23456.5), Real(-34567.5)};

  Vector3 x = start, x_new = untouched;
  residual_calls = 0;
  const Word result = surfkit::newton_solve(f1, f2, f3, x, tolerance, max_steps, x_new);
  const long calls = residual_calls;

  check(result == -1 || (result >= 1 && result <= (max_steps > 1 ? max_steps : 1)),
        "the result is -1 or a step count within the limit");
  check(calls > 0 && calls % 21 == 0, "every step makes 21 residual calls");
  const long steps = calls / 21;
  if (result != -1) {
    check(steps == result, "a step count counts the steps made");
    check(same_vector(x, x_new), "x ends at the last iterate, as x_new holds it");
  } else if (steps == 1) {
    check(same_vector(x, start), "a singular first step leaves x at the start point");
    check(same_vector(x_new, untouched), "a singular first step leaves x_new unwritten");
  } else {
    check(same_vector(x, x_new), "a singular later step leaves x at the last iterate");
  }

  const ModelResult model = model_solve(start, tolerance, max_steps, untouched);
  check(model.result == result, "the result agrees with the model of the iteration");
  check(same_vector(model.x, x), "x agrees with the model");
  check(same_vector(model.x_new, x_new), "x_new agrees with the model");
  return 0;
}
