// branch_search.h: every branch of the curve where two surfaces meet inside
// their parameter rectangles, found without a start point. A plain function of
// its arguments: no process-wide state, so any thread may run searches at once.
//
//   Seeds: each surface is cut into branch_seed_cells x branch_seed_cells cells of
//   two triangles; where an edge of one mesh crosses a triangle of the other, the
//   crossing's four parameters are a guess that Newton's method moves onto the curve.
//   Tracing: from a seed not yet on a found branch, steps along the curve's
//   tangent in both directions. Each step moves the parameter that changes fastest
//   (of u1, v1, u2, v2) by 2 * step, as the tracer's scan does, holds it fixed and
//   solves for the other three with the tracer's Newton solver, tolerance and meet
//   test; a step that fails or jumps is halved (at most 6 times, then the piece
//   ends). A piece ends where it leaves a rectangle, at the point solved on the edge
//   itself, and closes where it comes back to its seed.
//   Joining: pieces whose ends meet in space within branch_join_distance (as at a
//   seam u = 0 and u = 2 pi) are one branch; a branch whose ends meet is closed.
//
// Two branches closer than about 2 * step in all four parameters are found as one,
// and a branch too small to cross either mesh is not found. A search keeps at most
// 1,000,000 points in all. It finds and refines its seeds on up to 8 threads of its
// own; the curve does not depend on their number.
#ifndef SURFKIT_INTERSECT_BRANCH_SEARCH_H
#define SURFKIT_INTERSECT_BRANCH_SEARCH_H

#include <vector>

#include <surfkit/view/depth_buffer.h>
#include <surfkit/view/real.h>
#include <surfkit/view/view_state.h>

namespace surfkit {

// Cells of the seed mesh along each parameter of each surface.
constexpr int branch_seed_cells = 64;
// Ends of pieces at most this far apart in space are one point.
constexpr Real branch_join_distance = Real(1e-9);

// A surface the search may call from any thread, at once with others: the point
// at (u, v) must depend only on context, u and v.
struct CurveSurface {
  Vec3 (*point)(const void* context, Real u, Real v) = nullptr;
  const void* context = nullptr;
};

// The three functions of a surface, for function_surface.
struct SurfaceFunctions {
  SurfaceFn x, y, z;
};
// A CurveSurface over plain surface functions (x, then y, then z); functions must
// outlive it and be free of side effects.
CurveSurface function_surface(const SurfaceFunctions& functions);

// A parameter rectangle; either end of a range may be the larger.
struct ParameterRect {
  Real u_min = 0, u_max = 0, v_min = 0, v_max = 0;
};

// A point of the curve: in space (surface 1's point), on surface 1 at (u1, v1)
// and on surface 2 at (u2, v2).
struct CurvePoint {
  Real x, y, z, u1, v1, u2, v2;
};

struct CurveBranch {
  std::vector<CurvePoint> points;  // in order along the branch
  bool closed = false;             // its last point runs on to its first
};

struct IntersectionCurve {
  std::vector<CurveBranch> branches;  // in the order their seeds were met
};

// step: the tracer's sample_step (points lie about 2 * step apart in the fastest
// parameter). A step that is not positive and finite finds nothing.
IntersectionCurve find_branches(const CurveSurface& a, const ParameterRect& rect_a, const CurveSurface& b,
                                const ParameterRect& rect_b, Real step);

// The branch's length in space, point to point (and last to first when closed).
Real branch_length(const CurveBranch& branch);
// Points of every branch, and their lengths summed.
long curve_point_count(const IntersectionCurve& curve);
Real curve_length(const IntersectionCurve& curve);

// Plots every point of every branch with plot_point in the current colour, as the
// tracer plots its points. Needs the camera derived, as draw_intersection does.
void plot_curve(const IntersectionCurve& curve);
// The same, each point only where it shows in depth (view/depth_buffer.h).
void plot_curve_hidden(const IntersectionCurve& curve, const DepthBuffer& depth);

}  // namespace surfkit

#endif
