// newton.h: Newton's method for three equations in three unknowns.
#ifndef SURFKIT_INTERSECT_NEWTON_H
#define SURFKIT_INTERSECT_NEWTON_H

#include <array>

#include <surfkit/view/real.h>

namespace surfkit {

// The central-difference step of the Jacobian, and the |determinant| at or
// below which it counts as singular.
constexpr Real jacobian_step = Real(1e-6);
constexpr Real singular_threshold = Real(1e-10);

using ResidualFn = Real (*)(Real a, Real b, Real c);
using Vector3 = std::array<Real, 3>;  // components 0, 1, 2
using Matrix3 = std::array<Real, 9>;  // row by row: element (i, j) at 3i + j

void evaluate_residuals(Vector3& f, ResidualFn f1, ResidualFn f2, ResidualFn f3, const Vector3& x);
// Central differences of step jacobian_step, plus side first; 18 residual calls.
void numeric_jacobian(Matrix3& j, ResidualFn f1, ResidualFn f2, ResidualFn f3, const Vector3& x);
// 1 after replacing m by its inverse; 0 (m unchanged) when |det| <= singular_threshold.
Word invert_matrix3(Matrix3& m);
void matrix3_times_vector(const Matrix3& m, const Vector3& w, Vector3& out);
void vector3_difference(const Vector3& p, const Vector3& q, Vector3& out);
Real vector3_distance(const Vector3& p, const Vector3& q);

// k when the k-th step was no longer than tolerance; max_steps when the limit
// came first (tested after convergence); -1 on a singular Jacobian. x holds the
// latest iterate on return; x_new receives each new iterate.
Word newton_solve(ResidualFn f1, ResidualFn f2, ResidualFn f3, Vector3& x, Real tolerance, Word max_steps,
                  Vector3& x_new);

}  // namespace surfkit

#endif
