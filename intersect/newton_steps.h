// newton_steps.h: private to intersect/: the steps of the Newton solver, written
// once over any system of three residuals. The public entry points in newton.cpp
// run them over function pointers; the tracer runs them over its fixed residual
// families, whose calls the compiler can then inline.
#ifndef SURFKIT_INTERSECT_NEWTON_STEPS_H
#define SURFKIT_INTERSECT_NEWTON_STEPS_H

#include <concepts>

#include <surfkit/intersect/newton.h>
#include <surfkit/view/real.h>
#include <surfkit/view/view_state.h>

namespace surfkit {
namespace newton_detail {

// A system called through three pointers. A system is any record with
// residual<I>(a, b, c) for I = 0, 1, 2 (f1, f2, f3).
struct ResidualCalls {
  ResidualFn f1, f2, f3;
  template <int I>
  Real residual(Real a, Real b, Real c) const {
    if constexpr (I == 0) return f1(a, b, c);
    else if constexpr (I == 1) return f2(a, b, c);
    else return f3(a, b, c);
  }
};

// A system whose residual i is first(a, b)[i] - second(c)[i], each term a point
// of a surface (x, y, z): the tracer's. first and second must be free of side
// effects: a step evaluates each distinct argument once.
template <class System>
concept SplitSystem = requires(const System& s, Real r) {
  { s.first(r, r) } -> std::same_as<Vec3>;
  { s.second(r) } -> std::same_as<Vec3>;
};

template <class System>
inline void evaluate(Vector3& f, const System& s, const Vector3& x) {
  f[0] = s.template residual<0>(x[0], x[1], x[2]);
  f[1] = s.template residual<1>(x[0], x[1], x[2]);
  f[2] = s.template residual<2>(x[0], x[1], x[2]);
}

// Row I of the Jacobian: columns a, b, c, the plus side before the minus side.
template <int I, class System>
inline void jacobian_row(Matrix3& j, const System& s, const Vector3& x) {
  const Real h = jacobian_step;
  const Real divisor = Real(2.0) * jacobian_step;
  const Real a = x[0], b = x[1], c = x[2];
  Real plus = s.template residual<I>(a + h, b, c);
  Real minus = s.template residual<I>(a - h, b, c);
  j[3 * I + 0] = (plus - minus) / divisor;
  plus = s.template residual<I>(a, b + h, c);
  minus = s.template residual<I>(a, b - h, c);
  j[3 * I + 1] = (plus - minus) / divisor;
  plus = s.template residual<I>(a, b, c + h);
  minus = s.template residual<I>(a, b, c - h);
  j[3 * I + 2] = (plus - minus) / divisor;
}

template <class System>
inline void jacobian(Matrix3& j, const System& s, const Vector3& x) {
  jacobian_row<0>(j, s, x);
  jacobian_row<1>(j, s, x);
  jacobian_row<2>(j, s, x);
}

// F and J of a split system from 8 points instead of 21 residual calls: first at
// (a, b), (a +- h, b), (a, b +- h), second at c, c +- h (24 surface calls, not 42).
// Every residual is still formed as first - second and every difference as
// (plus - minus) / (2h), so F and J are those of evaluate and jacobian bit for bit.
template <SplitSystem System>
inline void evaluate_split(Vector3& f, Matrix3& j, const System& s, const Vector3& x) {
  const Real h = jacobian_step;
  const Real divisor = Real(2.0) * jacobian_step;
  const Real a = x[0], b = x[1], c = x[2];
  // The points that share a come first, then those that share b: a surface's
  // sines and cosines of one parameter come in a row (see MathMemo).
  const Vec3 p = s.first(a, b);
  const Vec3 pb_plus = s.first(a, b + h), pb_minus = s.first(a, b - h);
  const Vec3 pa_plus = s.first(a + h, b), pa_minus = s.first(a - h, b);
  const Vec3 q = s.second(c);
  const Vec3 qc_plus = s.second(c + h), qc_minus = s.second(c - h);
  const Real Vec3::*const component[3] = {&Vec3::x, &Vec3::y, &Vec3::z};
  for (int i = 0; i < 3; ++i) {
    const Real Vec3::*k = component[i];
    f[i] = p.*k - q.*k;
    j[3 * i + 0] = ((pa_plus.*k - q.*k) - (pa_minus.*k - q.*k)) / divisor;
    j[3 * i + 1] = ((pb_plus.*k - q.*k) - (pb_minus.*k - q.*k)) / divisor;
    j[3 * i + 2] = ((p.*k - qc_plus.*k) - (p.*k - qc_minus.*k)) / divisor;
  }
}

inline Word invert(Matrix3& m) {
  const Real m0 = m[0], m1 = m[1], m2 = m[2];
  const Real m3 = m[3], m4 = m[4], m5 = m[5];
  const Real m6 = m[6], m7 = m[7], m8 = m[8];
  // Left to right, each triple product left to right: the grammar fixes it.
  const Real det = m1 * m5 * m6 + m2 * m3 * m7 + m0 * m4 * m8 - m2 * m4 * m6 - m0 * m5 * m7 - m1 * m3 * m8;
  if (real_abs(det) <= singular_threshold) return 0;
  m[0] = (m4 * m8 - m5 * m7) / det;
  m[1] = (m2 * m7 - m1 * m8) / det;
  m[2] = (m1 * m5 - m2 * m4) / det;
  m[3] = (m5 * m6 - m3 * m8) / det;
  m[4] = (m0 * m8 - m2 * m6) / det;
  m[5] = (m2 * m3 - m0 * m5) / det;
  m[6] = (m3 * m7 - m4 * m6) / det;
  m[7] = (m1 * m6 - m0 * m7) / det;
  m[8] = (m0 * m4 - m1 * m3) / det;
  return 1;
}

inline void times(const Matrix3& m, const Vector3& w, Vector3& out) {
  out[0] = m[0] * w[0] + m[1] * w[1] + m[2] * w[2];
  out[1] = m[3] * w[0] + m[4] * w[1] + m[5] * w[2];
  out[2] = m[6] * w[0] + m[7] * w[1] + m[8] * w[2];
}

inline void difference(const Vector3& p, const Vector3& q, Vector3& out) {
  out[0] = p[0] - q[0];
  out[1] = p[1] - q[1];
  out[2] = p[2] - q[2];
}

inline Real distance(const Vector3& p, const Vector3& q) {
  const Real d0 = p[0] - q[0], d1 = p[1] - q[1], d2 = p[2] - q[2];
  return real_sqrt(d0 * d0 + d1 * d1 + d2 * d2);
}

// The convergence test comes before the limit test, so max_steps can mean
// either; -1 leaves x at the singular iterate and x_new as the last step left it.
template <class System>
inline Word solve(const System& s, Vector3& x, Real tolerance, Word max_steps, Vector3& x_new) {
  Word k = 0;
  for (;;) {
    Vector3 f;
    Matrix3 j;
    if constexpr (SplitSystem<System>) {
      evaluate_split(f, j, s, x);
    } else {
      evaluate(f, s, x);
      jacobian(j, s, x);
    }
    ++k;
    if (invert(j) == 0) return -1;
    Vector3 d;
    times(j, f, d);
    difference(x, d, x_new);
    const Real step = distance(x, x_new);
    x = x_new;
    if (step <= tolerance) return k;
    if (k >= max_steps) return k;
  }
}

}  // namespace newton_detail
}  // namespace surfkit

#endif
