// intersection.cpp: the intersection tracer: the residual families over the
// surfaces of the running call, the bounding boxes, and the four scan passes.
#include <surfkit/intersect/intersection.h>

#include <limits>

#include <surfkit/intersect/newton_steps.h>
#include <surfkit/view/projection.h>
#include <surfkit/view/stepping.h>
#include <surfkit/view/workers.h>

namespace surfkit {

thread_local constinit Real fixed_parameter = 0;

namespace {

// The three component functions of one surface.
struct Surface {
  SurfaceFn x, y, z;
};

struct SurfacePair {
  Surface s1, s2;
};

Real no_surface(Real, Real) { return std::numeric_limits<Real>::quiet_NaN(); }

// The surfaces handed to the running draw_intersection, on each thread that
// solves for it. Outside a call every slot holds no_surface, so a residual
// called then gives NaN.
constexpr SurfacePair no_surfaces = {{no_surface, no_surface, no_surface}, {no_surface, no_surface, no_surface}};
thread_local constinit SurfacePair held = no_surfaces;

// first - second(u, v). The first term is an argument, so it is evaluated
// before the second surface is called.
inline Real minus_surface(Real first, SurfaceFn second, Real u, Real v) { return first - second(u, v); }

}  // namespace

// ---- Residuals --------------------------------------------------------------
Real residual_fix_u2_x(Real a, Real b, Real c) { return minus_surface(held.s1.x(a, b), held.s2.x, fixed_parameter, c); }
Real residual_fix_u2_y(Real a, Real b, Real c) { return minus_surface(held.s1.y(a, b), held.s2.y, fixed_parameter, c); }
Real residual_fix_u2_z(Real a, Real b, Real c) { return minus_surface(held.s1.z(a, b), held.s2.z, fixed_parameter, c); }
Real residual_fix_u1_x(Real a, Real b, Real c) { return minus_surface(held.s2.x(a, b), held.s1.x, fixed_parameter, c); }
Real residual_fix_u1_y(Real a, Real b, Real c) { return minus_surface(held.s2.y(a, b), held.s1.y, fixed_parameter, c); }
Real residual_fix_u1_z(Real a, Real b, Real c) { return minus_surface(held.s2.z(a, b), held.s1.z, fixed_parameter, c); }
Real residual_fix_v2_x(Real a, Real b, Real c) { return minus_surface(held.s1.x(a, b), held.s2.x, c, fixed_parameter); }
Real residual_fix_v2_y(Real a, Real b, Real c) { return minus_surface(held.s1.y(a, b), held.s2.y, c, fixed_parameter); }
Real residual_fix_v2_z(Real a, Real b, Real c) { return minus_surface(held.s1.z(a, b), held.s2.z, c, fixed_parameter); }
Real residual_fix_v1_x(Real a, Real b, Real c) { return minus_surface(held.s2.x(a, b), held.s1.x, c, fixed_parameter); }
Real residual_fix_v1_y(Real a, Real b, Real c) { return minus_surface(held.s2.y(a, b), held.s1.y, c, fixed_parameter); }
Real residual_fix_v1_z(Real a, Real b, Real c) { return minus_surface(held.s2.z(a, b), held.s1.z, c, fixed_parameter); }

// ---- Bounding box -----------------------------------------------------------
namespace {

// Widens box to hold fx, fy, fz at (u, v): x, y, then z, each maximum before its minimum.
void include_node(Box& box, SurfaceFn fx, SurfaceFn fy, SurfaceFn fz, Real u, Real v) {
  const Real x = fx(u, v);
  const Real y = fy(u, v);
  const Real z = fz(u, v);
  if (x > box.x_max) box.x_max = x;
  if (x < box.x_min) box.x_min = x;
  if (y > box.y_max) box.y_max = y;
  if (y < box.y_min) box.y_min = y;
  if (z > box.z_max) box.z_max = z;
  if (z < box.z_min) box.z_min = z;
}

}  // namespace

void surface_bounds(SurfaceFn fx, SurfaceFn fy, SurfaceFn fz, Real u_lo, Real u_hi, Real v_lo, Real v_hi,
                    Box& box) {
  const Real x = fx(u_lo, v_lo);
  const Real y = fy(u_lo, v_lo);
  const Real z = fz(u_lo, v_lo);
  box = {x, x, y, y, z, z};

  const ViewState& s = view_state;
  const Real du = (u_hi - u_lo) / s.steps_u;
  const Real dv = (v_hi - v_lo) / s.steps_v;
  const Real u_end = u_hi + (u_hi - u_lo) / (Real(2.0) * s.steps_u);
  const Real v_end = v_hi + (v_hi - v_lo) / (Real(2.0) * s.steps_v);
  // Equal ends give a zero step, whose loop would repeat one pass for ever: make
  // that pass once. Any other step that cannot move its parameter makes none.
  const bool u_once = du == 0 && u_hi == u_lo;
  const bool v_once = dv == 0 && v_hi == v_lo;
  if (!(u_once || step_moves(u_lo, du)) || !(v_once || step_moves(v_lo, dv))) return;

  Real u = u_lo + du;
  while (u <= u_end) {
    Real v = v_lo + dv;
    while (v <= v_end) {
      include_node(box, fx, fy, fz, u, v);
      include_node(box, fx, fy, fz, u - du, v);
      include_node(box, fx, fy, fz, u, v - dv);
      include_node(box, fx, fy, fz, u - du, v - dv);
      if (v_once || !advance(v, dv)) break;
    }
    if (u_once || !advance(u, du)) break;
  }
}

// ---- The curve --------------------------------------------------------------
namespace {

// One of the four passes. In each, (a, b) are the parameters of the plotted
// surface and c the free parameter of the other one.
struct Pass {
  bool along_v;         // t runs over the v range and is held as a v (passes 3, 4)
  bool on_surface2;     // P lies on surface 2 and Q on surface 1 (passes 2, 4)
  bool rectangle_test;  // the solution's parameters must lie in the rectangle (pass 3 only)
};

// What every solve of one call shares.
struct Trace {
  SurfacePair surfaces;
  Real u_min, u_max, v_min, v_max;
  Vector3 start;
  Box box;  // the combined box of both surfaces
};

inline bool in_box(const Box& b, Real x, Real y, Real z) {
  return b.x_min <= x && x <= b.x_max && b.y_min <= y && y <= b.y_max && b.z_min <= z && z <= b.z_max;
}

inline bool in_range(Real lo, Real value, Real hi) { return lo <= value && value <= hi; }

// The point P to plot.
struct Plotted {
  Real x, y, z;
};

// One solve at the scan value t (fixed_parameter holds it): true, with P, when
// the solution passes every test.
template <class System>
bool solve_at(const System& system, const Pass& pass, const Trace& trace, Real t, Plotted& p) {
  Vector3 x = trace.start;
  Vector3 s = trace.start;
  const Word result = newton_detail::solve(system, x, newton_tolerance, newton_step_limit, s);
  if (result <= 0 || result >= newton_step_limit) return false;
  if (pass.rectangle_test &&
      !(in_range(trace.u_min, s[0], trace.u_max) && in_range(trace.v_min, s[1], trace.v_max) &&
        in_range(trace.u_min, s[2], trace.u_max)))
    return false;

  const Surface& plotted = pass.on_surface2 ? held.s2 : held.s1;
  const Surface& other = pass.on_surface2 ? held.s1 : held.s2;
  p.x = plotted.x(s[0], s[1]);
  p.y = plotted.y(s[0], s[1]);
  p.z = plotted.z(s[0], s[1]);
  const Real qu = pass.along_v ? s[2] : t;
  const Real qv = pass.along_v ? t : s[2];
  const Real qx = other.x(qu, qv);
  const Real qy = other.y(qu, qv);
  const Real qz = other.z(qu, qv);
  if (!in_box(trace.box, p.x, p.y, p.z)) return false;
  const Real dx = p.x - qx, dy = p.y - qy, dz = p.z - qz;
  return real_sqrt(dx * dx + dy * dy + dz * dz) <= meet_tolerance;
}

// ---- One thread: each point plotted as it is found --------------------------
// t = lower, lower + step, ... while t <= upper: no slack at the upper end.
template <class System>
void run_pass(const System& system, const Pass& pass, const Trace& trace, Real lower, Real upper, Real step) {
  Real t = lower;
  while (t <= upper) {
    fixed_parameter = t;
    Plotted p;
    if (solve_at(system, pass, trace, t, p)) plot_point(p.x, p.y, p.z);
    if (!advance(t, step)) break;
  }
}

// ---- Workers on: the solves of a batch of scan values shared out ------------
// The scan values are taken in order on this thread, solved on all threads,
// and their points plotted in order on this thread: the same points as above.
constexpr int curve_batch_capacity = 2048;  // scan values solved per batch

struct CurveBatch {
  Real t[curve_batch_capacity];
  Plotted point[curve_batch_capacity];
  bool plot[curve_batch_capacity];
};
CurveBatch curve_batch;  // used by one draw_intersection at a time, as view_state is

template <class System>
struct BatchJob {
  const System* system;
  const Pass* pass;
  const Trace* trace;
};

template <class System>
void solve_shared(void* context, int i) {
  const BatchJob<System>& job = *static_cast<const BatchJob<System>*>(context);
  held = job.trace->surfaces;  // this thread solves for the call until the solve ends
  fixed_parameter = curve_batch.t[i];
  curve_batch.plot[i] = solve_at(*job.system, *job.pass, *job.trace, curve_batch.t[i], curve_batch.point[i]);
  held = no_surfaces;
}

template <class System>
void run_pass_shared(const System& system, const Pass& pass, const Trace& trace, Real lower, Real upper,
                     Real step) {
  BatchJob<System> job = {&system, &pass, &trace};
  Real t = lower;
  bool more = t <= upper;
  while (more) {
    int n = 0;
    while (more && n < curve_batch_capacity) {
      curve_batch.t[n++] = t;
      more = advance(t, step) && t <= upper;
    }
    parallel_for(n, solve_shared<System>, &job);
    held = trace.surfaces;  // the caller's thread may have solved, and cleared it
    fixed_parameter = curve_batch.t[n - 1];
    for (int i = 0; i < n; ++i)
      if (curve_batch.plot[i]) plot_point(curve_batch.point[i].x, curve_batch.point[i].y, curve_batch.point[i].z);
  }
}

// One pass over its range, on one thread or shared out.
template <class System>
void trace_pass(const System& system, const Pass& pass, const Trace& trace) {
  const Real lower = pass.along_v ? trace.v_min : trace.u_min;
  const Real upper = pass.along_v ? trace.v_max : trace.u_max;
  const Real step = Real(2.0) * view_state.sample_step;
  if (!ends_finite(lower, upper) || !step_moves(lower, step)) return;
  if (worker_threads() > 1)
    run_pass_shared(system, pass, trace, lower, upper, step);
  else
    run_pass(system, pass, trace, lower, upper, step);
}

// A residual family as a solver system: direct calls the compiler can inline.
template <ResidualFn F1, ResidualFn F2, ResidualFn F3>
struct Family {
  template <int I>
  Real residual(Real a, Real b, Real c) const {
    if constexpr (I == 0) return F1(a, b, c);
    else if constexpr (I == 1) return F2(a, b, c);
    else return F3(a, b, c);
  }
};

inline Real smaller(Real a, Real b) { return b < a ? b : a; }
inline Real larger(Real a, Real b) { return b > a ? b : a; }

}  // namespace

void draw_intersection(SurfaceFn s1_x, SurfaceFn s1_y, SurfaceFn s1_z, SurfaceFn s2_x, SurfaceFn s2_y,
                       SurfaceFn s2_z, Real u_min, Real u_max, Real v_min, Real v_max, Real start_a,
                       Real start_b, Real start_c) {
  const SurfacePair surfaces = {{s1_x, s1_y, s1_z}, {s2_x, s2_y, s2_z}};
  held = surfaces;
  Box b1, b2;
  surface_bounds(s1_x, s1_y, s1_z, u_min, u_max, v_min, v_max, b1);
  surface_bounds(s2_x, s2_y, s2_z, u_min, u_max, v_min, v_max, b2);
  const Box box = {smaller(b1.x_min, b2.x_min), larger(b1.x_max, b2.x_max), smaller(b1.y_min, b2.y_min),
                   larger(b1.y_max, b2.y_max),  smaller(b1.z_min, b2.z_min), larger(b1.z_max, b2.z_max)};
  const Trace trace = {surfaces, u_min, u_max, v_min, v_max, {start_a, start_b, start_c}, box};
  trace_pass(Family<residual_fix_u2_x, residual_fix_u2_y, residual_fix_u2_z>{}, Pass{false, false, false}, trace);
  trace_pass(Family<residual_fix_u1_x, residual_fix_u1_y, residual_fix_u1_z>{}, Pass{false, true, false}, trace);
  trace_pass(Family<residual_fix_v2_x, residual_fix_v2_y, residual_fix_v2_z>{}, Pass{true, false, true}, trace);
  trace_pass(Family<residual_fix_v1_x, residual_fix_v1_y, residual_fix_v1_z>{}, Pass{true, true, false}, trace);
  held = no_surfaces;
}

}  // namespace surfkit
