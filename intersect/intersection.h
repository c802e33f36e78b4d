// intersection.h: the curve along which two parametric surfaces meet, traced by
// holding one of the four parameters fixed and solving for the other three.
#ifndef SURFKIT_INTERSECT_INTERSECTION_H
#define SURFKIT_INTERSECT_INTERSECTION_H

#include <surfkit/intersect/newton.h>
#include <surfkit/view/depth_buffer.h>
#include <surfkit/view/real.h>
#include <surfkit/view/view_state.h>

#include <vector>

namespace surfkit {

// The tracer's solves: newton_solve's tolerance and step limit, and the largest
// distance between the two surfaces' points at which a solution is plotted.
constexpr Real newton_tolerance = Real(1e-8);
constexpr Word newton_step_limit = 100;
constexpr Real meet_tolerance = Real(1e-5);

// Box of the grid nodes of one surface over [u_lo, u_hi] x [v_lo, v_hi].
void surface_bounds(SurfaceFn fx, SurfaceFn fy, SurfaceFn fz, Real u_lo, Real u_hi, Real v_lo, Real v_hi,
                    Box& box);

// Plots, with plot_point in the current colour, the points where the surfaces meet.
// Needs the camera derived (setup_camera) and the colour chosen; sets neither.
//
// The rectangle [u_min, u_max] x [v_min, v_max] is one parameter range used for
// both surfaces. Four passes each step one parameter t by 2 * sample_step from
// the lower end while t <= the upper end, hold it fixed and solve for the other
// three (a, b: the plotted surface's u and v; c: the other surface's free one):
//   pass 1: t over [u_min, u_max] as surface 2's u; plots surface 1 at (a, b)
//   pass 2: t over [u_min, u_max] as surface 1's u; plots surface 2 at (a, b)
//   pass 3: t over [v_min, v_max] as surface 2's v; plots surface 1 at (a, b),
//           only when a and c lie in [u_min, u_max] and b in [v_min, v_max]
//   pass 4: t over [v_min, v_max] as surface 1's v; plots surface 2 at (a, b)
// So a rectangle covers the curve where it suits the surface whose ranges it
// holds; the demo calls this twice, with the cylinder's rectangle and with the
// helicoid's. A point is plotted when it lies in the box of both surfaces' grid
// nodes (steps_u x steps_v) over the rectangle and the two surfaces' points agree
// within meet_tolerance.
//
// (start_a, start_b, start_c) is the one Newton start of every solve, of every
// pass: read as (a, b, c) above, so it stands for different parameters in each
// pass. Choose it near the curve. Nothing carries over from one solve to the
// next, and a start where a pass's Jacobian is singular makes every solve of
// that pass fail silently. On the demo, (0, 0, 0) is such a start for passes 2
// and 3 (in pass 2 the helicoid's point on its axis rises along z as the
// cylinder's does; in pass 3 no derivative at angle 0 has an x part): only
// passes 1 and 4 plot points.
// Surfaces that never meet plot nothing; no result, no failure reason.
//
// The surface functions must be free of side effects (the same value for the
// same arguments, nothing else changed): a Newton step evaluates each surface
// once per distinct argument, 24 calls where its 21 residual calls would make 42,
// and with worker threads on (platform/workers.h) the solves are shared out over
// threads. The points plotted are those of the residual calls on one thread.
void draw_intersection(SurfaceFn s1_x, SurfaceFn s1_y, SurfaceFn s1_z, SurfaceFn s2_x, SurfaceFn s2_y,
                       SurfaceFn s2_z, Real u_min, Real u_max, Real v_min, Real v_max, Real start_a,
                       Real start_b, Real start_c);
// draw_intersection with each point plotted only where it shows in depth
// (view/depth_buffer.h): hidden where an earlier shaded picture covers it.
void draw_intersection_hidden(SurfaceFn s1_x, SurfaceFn s1_y, SurfaceFn s1_z, SurfaceFn s2_x, SurfaceFn s2_y,
                              SurfaceFn s2_z, Real u_min, Real u_max, Real v_min, Real v_max, Real start_a,
                              Real start_b, Real start_c, const DepthBuffer& depth);
// The points draw_intersection would plot, appended to `points` in the order it
// plots them. They are world points, the same at every view: plot_point (or
// plot_point_hidden with the current colour) of each in turn draws the curve.
void trace_intersection(SurfaceFn s1_x, SurfaceFn s1_y, SurfaceFn s1_z, SurfaceFn s2_x, SurfaceFn s2_y,
                        SurfaceFn s2_z, Real u_min, Real u_max, Real v_min, Real v_max, Real start_a, Real start_b,
                        Real start_c, std::vector<Vec3>& points);

}  // namespace surfkit

#endif
