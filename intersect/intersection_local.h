// intersection_local.h: the tracer's working state and residuals, the
// equations newton_solve is handed while draw_intersection runs.
#ifndef SURFKIT_INTERSECT_INTERSECTION_LOCAL_H
#define SURFKIT_INTERSECT_INTERSECTION_LOCAL_H

#include <surfkit/intersect/intersection.h>
#include <surfkit/view/real.h>

namespace surfkit {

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

}  // namespace surfkit

#endif
