// intersection.cpp: the intersection tracer: the residual families over the
// surfaces of the running call, the bounding boxes, and the four scan passes.
#include <surfkit/intersect/intersection.h>
#include <surfkit/intersect/intersection_local.h>

#include <limits>
#include <vector>

#include <surfkit/intersect/newton_steps.h>
#include <surfkit/platform/graphics.h>
#include <surfkit/platform/ordered_loop.h>
#include <surfkit/view/projection.h>
#include <surfkit/view/stepping.h>
#include <surfkit/view/surface.h>

namespace surfkit {

thread_local constinit Real fixed_parameter = 0;

namespace {

struct SurfacePair {
  SurfaceFunctions s1, s2;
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
// The grid is folded as four corners a cell, (u, v), (u - du, v), (u, v - dv),
// (u - du, v - dv), cells up each column, columns in turn. A corner whose
// parameters are bit for bit those of a corner folded before (u - du the last
// column's u, v - dv the last row's v, or in the first column or row u or v
// itself) is skipped: folding it again changes nothing, so each grid point is
// evaluated once where the steps are exact.
// Blocks of a column's rows are folded on the workers into boxes of their own
// from empty and merged in order with the same strict comparisons, which gives
// the box of folding every corner in turn (the first of equal values kept).
namespace {

// Rows of one block, at most: a whole column up to 1,024 steps. Blocks of 256
// rows handed over four times as often, and the hand-over, not the folding,
// kept the workers waiting (bench/run_speed_table.sh's intersection layers).
constexpr int bounds_rows = 1024;
constexpr int window_bounds = 64;   // blocks listed and not yet merged, at most

struct BoundsBlock {
  Real u;            // the column
  bool new_left;     // u - du is neither the last column's u nor, in the first column, u
  Real v, before;    // the first row's v, and the v of the row before it (v itself for the first row)
  int count;
  Box box;
};
BoundsBlock bounds_blocks[window_bounds];  // the ordered loop's; one box at a time

constexpr Real inf = std::numeric_limits<Real>::infinity();
constexpr Box empty_box = {inf, -inf, inf, -inf, inf, -inf};

void fold_bounds_block(const SurfaceFunctions& f, Real du, Real dv, bool v_once, BoundsBlock& b) {
  Box box = empty_box;
  Real v = b.v, before = b.before;
  const Real u = b.u, left = u - du;
  for (int i = 0; i < b.count; ++i) {
    const Real below = v - dv;
    const bool new_below = below != before;
    fold_point(box, surface_point(f, u, v));
    if (b.new_left) fold_point(box, surface_point(f, left, v));
    if (new_below) fold_point(box, surface_point(f, u, below));
    if (b.new_left && new_below) fold_point(box, surface_point(f, left, below));
    before = v;
    if (!v_once) advance(v, dv);  // moved for every row but the last when listed
  }
  b.box = box;
}

}  // namespace

void surface_bounds(SurfaceFn fx, SurfaceFn fy, SurfaceFn fz, Real u_lo, Real u_hi, Real v_lo, Real v_hi,
                    Box& box) {
  const SurfaceFunctions f = {fx, fy, fz};
  box = point_box(surface_point(f, u_lo, v_lo));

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

  // The rows, the same in every column: counted, then where each block starts.
  auto walk_rows = [&](auto&& row) {
    std::size_t n = 0;
    for (Real v = v_lo + dv; v <= v_end; ++n) {
      row(n, v);
      if (v_once || !advance(v, dv)) return n + 1;
    }
    return n;
  };
  const std::size_t row_count = walk_rows([](std::size_t, Real) {});
  if (row_count == 0) return;
  const std::size_t per_column = (row_count + bounds_rows - 1) / bounds_rows;
  auto block_start = [&](std::size_t part) { return row_count * part / per_column; };
  struct Start {
    Real v, before;
  };
  std::vector<Start> starts(per_column);
  walk_rows([&, part = std::size_t{0}, before = Real(0)](std::size_t n, Real v) mutable {
    if (part < per_column && n == block_start(part)) starts[part++] = {v, n == 0 ? v : before};
    before = v;
  });

  Real u = u_lo + du, last_u = 0;
  bool columns = u <= u_end, first_column = true;
  std::size_t part = 0;
  ordered_loop(
      window_bounds,
      [&](int slot) {
        if (!columns) return false;
        BoundsBlock& b = bounds_blocks[slot];
        b.u = u;
        b.new_left = u - du != (first_column ? u : last_u);
        b.v = starts[part].v;
        b.before = starts[part].before;
        b.count = static_cast<int>(block_start(part + 1) - block_start(part));
        if (++part == per_column) {
          part = 0;
          first_column = false;
          last_u = u;
          columns = !u_once && advance(u, du) && u <= u_end;
        }
        return true;
      },
      [&, fixed = fixed_parameter](int slot) {
        // The surfaces see this thread's scan value on any thread, as when it folded alone.
        const Real before = fixed_parameter;
        fixed_parameter = fixed;
        fold_bounds_block(f, du, dv, v_once, bounds_blocks[slot]);
        fixed_parameter = before;
      },
      [&](int slot) {
        fold_box(box, bounds_blocks[slot].box);
        return true;
      });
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
  const DepthBuffer* hidden_by;  // null: plotted over everything
  std::vector<Vec3>* kept;       // not null: the points are kept here, not plotted
};

inline bool in_box(const Box& b, Real x, Real y, Real z) {
  return b.x_min <= x && x <= b.x_max && b.y_min <= y && y <= b.y_max && b.z_min <= z && z <= b.z_max;
}

inline bool in_range(Real lo, Real value, Real hi) { return lo <= value && value <= hi; }

// A pass's three residuals at the scan value t, each split into its two terms:
// plotted(a, b) minus other(t, c), or other(c, t) when t is held as a v; the same
// values as the pass's residual family.
struct PassSystem {
  SurfaceFunctions plotted, other;
  bool along_v;
  Real t;
  Vec3 first(Real a, Real b) const { return surface_point(plotted, a, b); }
  Vec3 second(Real c) const { return along_v ? surface_point(other, c, t) : surface_point(other, t, c); }
};

// One solve at the scan value t (fixed_parameter holds it): true, with P, when
// the solution passes every test.
bool solve_at(const Pass& pass, const Trace& trace, Real t, Vec3& p) {
  const PassSystem system = {pass.on_surface2 ? trace.surfaces.s2 : trace.surfaces.s1,
                             pass.on_surface2 ? trace.surfaces.s1 : trace.surfaces.s2, pass.along_v, t};
  Vector3 x = trace.start;
  Vector3 s = trace.start;
  const Word result = newton_detail::solve(system, x, newton_tolerance, newton_step_limit, s);
  if (result <= 0 || result >= newton_step_limit) return false;
  if (pass.rectangle_test &&
      !(in_range(trace.u_min, s[0], trace.u_max) && in_range(trace.v_min, s[1], trace.v_max) &&
        in_range(trace.u_min, s[2], trace.u_max)))
    return false;

  p = system.first(s[0], s[1]);
  const Vec3 q = system.second(s[2]);
  if (!in_box(trace.box, p.x, p.y, p.z)) return false;
  const Real dx = p.x - q.x, dy = p.y - q.y, dz = p.z - q.z;
  return real_sqrt(dx * dx + dy * dy + dz * dz) <= meet_tolerance;
}

// ---- The scan: values listed in order, solved on the workers, plotted in order ---
// A few consecutive scan values go to a worker together: one hand-over for them all.
constexpr int solves_per_block = 8;
constexpr int window_solve_blocks = 64;  // blocks listed and not yet plotted, at most

struct SolveBlock {
  int count;
  Real t[solves_per_block];     // the scan values
  Vec3 p[solves_per_block];     // the points to plot, where `plot`
  bool plot[solves_per_block];
};
SolveBlock solve_blocks[window_solve_blocks];  // the ordered loop's; one draw_intersection at a time, as view_state

// On any thread: the block's solves for this call, the thread's fixed_parameter at each t in turn.
void solve_block(const Pass& pass, const Trace& trace, SolveBlock& b) {
  const SurfacePair before = held;
  held = trace.surfaces;
  for (int i = 0; i < b.count; ++i) {
    fixed_parameter = b.t[i];
    b.plot[i] = solve_at(pass, trace, b.t[i], b.p[i]);
  }
  held = before;
}

void plot_block(const Trace& trace, const SolveBlock& b) {
  for (int i = 0; i < b.count; ++i) {
    if (!b.plot[i]) continue;
    if (trace.kept)
      trace.kept->push_back(b.p[i]);
    else if (trace.hidden_by)
      plot_point_hidden(*trace.hidden_by, b.p[i].x, b.p[i].y, b.p[i].z, getcolor());
    else
      plot_point(b.p[i].x, b.p[i].y, b.p[i].z);
  }
}

// One pass: t = lower, lower + step, ... while t <= upper: no slack at the upper end.
void trace_pass(const Pass& pass, const Trace& trace) {
  const Real lower = pass.along_v ? trace.v_min : trace.u_min;
  const Real upper = pass.along_v ? trace.v_max : trace.u_max;
  const Real step = Real(2.0) * view_state.sample_step;
  if (!ends_finite(lower, upper) || !step_moves(lower, step)) return;
  Real t = lower, last = 0;
  bool more = t <= upper, listed = false;
  ordered_loop(
      window_solve_blocks,
      [&](int slot) {
        if (!more) return false;
        SolveBlock& b = solve_blocks[slot];
        for (b.count = 0; more && b.count < solves_per_block;) {
          b.t[b.count++] = t;
          last = t;
          listed = true;
          more = advance(t, step) && t <= upper;
        }
        return true;
      },
      [&](int slot) { solve_block(pass, trace, solve_blocks[slot]); },
      [&](int slot) {
        plot_block(trace, solve_blocks[slot]);
        return true;
      });
  if (listed) fixed_parameter = last;  // as if this thread had solved them all
}

inline Real smaller(Real a, Real b) { return b < a ? b : a; }
inline Real larger(Real a, Real b) { return b > a ? b : a; }

}  // namespace

namespace {

void trace_curve(SurfaceFn s1_x, SurfaceFn s1_y, SurfaceFn s1_z, SurfaceFn s2_x, SurfaceFn s2_y, SurfaceFn s2_z,
                 Real u_min, Real u_max, Real v_min, Real v_max, Real start_a, Real start_b, Real start_c,
                 const DepthBuffer* hidden_by, std::vector<Vec3>* kept) {
  const SurfacePair surfaces = {{s1_x, s1_y, s1_z}, {s2_x, s2_y, s2_z}};
  held = surfaces;
  Box b1, b2;
  surface_bounds(s1_x, s1_y, s1_z, u_min, u_max, v_min, v_max, b1);
  surface_bounds(s2_x, s2_y, s2_z, u_min, u_max, v_min, v_max, b2);
  const Box box = {smaller(b1.x_min, b2.x_min), larger(b1.x_max, b2.x_max), smaller(b1.y_min, b2.y_min),
                   larger(b1.y_max, b2.y_max),  smaller(b1.z_min, b2.z_min), larger(b1.z_max, b2.z_max)};
  const Trace trace = {surfaces, u_min, u_max, v_min, v_max, {start_a, start_b, start_c}, box, hidden_by, kept};
  // The residual families fix_u2, fix_u1, fix_v2 and fix_v1, in that order.
  trace_pass(Pass{false, false, false}, trace);
  trace_pass(Pass{false, true, false}, trace);
  trace_pass(Pass{true, false, true}, trace);
  trace_pass(Pass{true, true, false}, trace);
  held = no_surfaces;
}

}  // namespace

void draw_intersection(SurfaceFn s1_x, SurfaceFn s1_y, SurfaceFn s1_z, SurfaceFn s2_x, SurfaceFn s2_y,
                       SurfaceFn s2_z, Real u_min, Real u_max, Real v_min, Real v_max, Real start_a,
                       Real start_b, Real start_c) {
  trace_curve(s1_x, s1_y, s1_z, s2_x, s2_y, s2_z, u_min, u_max, v_min, v_max, start_a, start_b, start_c, nullptr, nullptr);
}

void draw_intersection_hidden(SurfaceFn s1_x, SurfaceFn s1_y, SurfaceFn s1_z, SurfaceFn s2_x, SurfaceFn s2_y,
                              SurfaceFn s2_z, Real u_min, Real u_max, Real v_min, Real v_max, Real start_a,
                              Real start_b, Real start_c, const DepthBuffer& depth) {
  trace_curve(s1_x, s1_y, s1_z, s2_x, s2_y, s2_z, u_min, u_max, v_min, v_max, start_a, start_b, start_c, &depth, nullptr);
}

void trace_intersection(SurfaceFn s1_x, SurfaceFn s1_y, SurfaceFn s1_z, SurfaceFn s2_x, SurfaceFn s2_y,
                        SurfaceFn s2_z, Real u_min, Real u_max, Real v_min, Real v_max, Real start_a, Real start_b,
                        Real start_c, std::vector<Vec3>& points) {
  trace_curve(s1_x, s1_y, s1_z, s2_x, s2_y, s2_z, u_min, u_max, v_min, v_max, start_a, start_b, start_c, nullptr,
              &points);
}

}  // namespace surfkit
