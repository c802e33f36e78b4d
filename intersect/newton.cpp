// newton.cpp: Newton's method for three equations in three unknowns, with a
// central-difference Jacobian and a closed-form inverse.
#include <surfkit/intersect/newton.h>

#include <surfkit/intersect/newton_steps.h>

namespace surfkit {

// Each function wraps its arguments for the shared step templates and keeps no state; newton_solve
// chains the same steps: residuals, Jacobian, inverse, product, difference.
void evaluate_residuals(Vector3& f, ResidualFn f1, ResidualFn f2, ResidualFn f3, const Vector3& x) {
  newton_detail::evaluate(f, newton_detail::ResidualCalls{f1, f2, f3}, x);
}

void numeric_jacobian(Matrix3& j, ResidualFn f1, ResidualFn f2, ResidualFn f3, const Vector3& x) {
  newton_detail::jacobian(j, newton_detail::ResidualCalls{f1, f2, f3}, x);
}

// The threshold is absolute, so scale matters: diagonal entries of 1e-4 give a determinant of
// 1e-12, rejected as singular.
Word invert_matrix3(Matrix3& m) { return newton_detail::invert(m); }

// out must not be w: out[0] is written before w[0] is read for the later rows.
void matrix3_times_vector(const Matrix3& m, const Vector3& w, Vector3& out) {
  newton_detail::times(m, w, out);
}

void vector3_difference(const Vector3& p, const Vector3& q, Vector3& out) {
  newton_detail::difference(p, q, out);
}

Real vector3_distance(const Vector3& p, const Vector3& q) { return newton_detail::distance(p, q); }

// x and x_new must be distinct, or the step measures 0 and passes as converged.
Word newton_solve(ResidualFn f1, ResidualFn f2, ResidualFn f3, Vector3& x, Real tolerance, Word max_steps,
                  Vector3& x_new) {
  return newton_detail::solve(newton_detail::ResidualCalls{f1, f2, f3}, x, tolerance, max_steps, x_new);
}

}  // namespace surfkit
