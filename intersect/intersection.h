// intersection.h: the curve along which two parametric surfaces meet, traced by
// holding one of the four parameters fixed and solving for the other three.
#ifndef SURFKIT_INTERSECT_INTERSECTION_H
#define SURFKIT_INTERSECT_INTERSECTION_H

#include <surfkit/intersect/newton.h>
#include <surfkit/view/real.h>
#include <surfkit/view/view_state.h>

namespace surfkit {

// The tracer's solves: newton_solve's tolerance and step limit, and the largest
// distance between the two surfaces' points at which a solution is plotted.
constexpr Real newton_tolerance = Real(1e-8);
constexpr Word newton_step_limit = 100;
constexpr Real meet_tolerance = Real(1e-5);

// The scan value of the current solve, per thread: the residuals read it. After
// draw_intersection the calling thread's holds the last value solved for.
extern thread_local constinit Real fixed_parameter;

// Residuals: surface 1 (u1, v1) against surface 2 (u2, v2), the named parameter
// held at fixed_parameter. They evaluate the surfaces handed to the running
// draw_intersection, on the threads that solve for it; outside a call, NaN.
Real residual_fix_u2_x(Real a, Real b, Real c);
Real residual_fix_u2_y(Real a, Real b, Real c);
Real residual_fix_u2_z(Real a, Real b, Real c);
Real residual_fix_u1_x(Real a, Real b, Real c);
Real residual_fix_u1_y(Real a, Real b, Real c);
Real residual_fix_u1_z(Real a, Real b, Real c);
Real residual_fix_v2_x(Real a, Real b, Real c);
Real residual_fix_v2_y(Real a, Real b, Real c);
Real residual_fix_v2_z(Real a, Real b, Real c);
Real residual_fix_v1_x(Real a, Real b, Real c);
Real residual_fix_v1_y(Real a, Real b, Real c);
Real residual_fix_v1_z(Real a, Real b, Real c);

// Box of the grid nodes of one surface over [u_lo, u_hi] x [v_lo, v_hi].
void surface_bounds(SurfaceFn fx, SurfaceFn fy, SurfaceFn fz, Real u_lo, Real u_hi, Real v_lo, Real v_hi,
                    Box& box);

// Plots, with plot_point in the current colour, the points where the surfaces meet.
// With worker threads on (view/workers.h) the solves are shared out and the
// surface functions must be pure; the points plotted are the same.
void draw_intersection(SurfaceFn s1_x, SurfaceFn s1_y, SurfaceFn s1_z, SurfaceFn s2_x, SurfaceFn s2_y,
                       SurfaceFn s2_z, Real u_min, Real u_max, Real v_min, Real v_max, Real start_a,
                       Real start_b, Real start_c);

}  // namespace surfkit

#endif
