// intersection_bench.cpp: the demo's two draw_intersection calls on the right
// half's view, timed on one thread and on every hardware thread. A census, run once and untimed, repeats the same solves
// through newton_solve with residuals bound to the demo surfaces by name, and
// reports them by result class with the points plotted; it also checks that
// its points give the tracer's very pixels.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "demo/scene.h"
#include <surfkit/intersect/intersection.h>
#include <surfkit/intersect/newton.h>
#include <surfkit/platform/graphics.h>
#include <surfkit/platform/workers.h>
#include <surfkit/view/projection.h>
#include <surfkit/view/stepping.h>
#include <surfkit/view/view_state.h>

namespace {

using namespace surfkit;
using namespace twosurf;

// ---- The census -------------------------------------------------------------
Real census_t;              // the held parameter of the census's residuals
long census_residual_calls;  // 21 a Newton step

// First(a, b) - Second(census_t, c), or Second(c, census_t) when the held one is a v.
template <SurfaceFn First, SurfaceFn Second, bool HeldAsV>
Real named_residual(Real a, Real b, Real c) {
  ++census_residual_calls;
  const Real first = First(a, b);
  return first - (HeldAsV ? Second(c, census_t) : Second(census_t, c));
}

struct Surface {
  SurfaceFn x, y, z;
};
constexpr Surface cylinder = {cylinder_x, cylinder_y, cylinder_z};
constexpr Surface helicoid = {helicoid_x, helicoid_y, helicoid_z};

struct CensusPass {
  ResidualFn f1, f2, f3;
  bool along_v;  // t over the v range, held as a v
  const Surface* plotted;
  const Surface* other;
  bool rectangle_test;
};

const CensusPass census_passes[4] = {
    {named_residual<cylinder_x, helicoid_x, false>, named_residual<cylinder_y, helicoid_y, false>,
     named_residual<cylinder_z, helicoid_z, false>, false, &cylinder, &helicoid, false},
    {named_residual<helicoid_x, cylinder_x, false>, named_residual<helicoid_y, cylinder_y, false>,
     named_residual<helicoid_z, cylinder_z, false>, false, &helicoid, &cylinder, false},
    {named_residual<cylinder_x, helicoid_x, true>, named_residual<cylinder_y, helicoid_y, true>,
     named_residual<cylinder_z, helicoid_z, true>, true, &cylinder, &helicoid, true},
    {named_residual<helicoid_x, cylinder_x, true>, named_residual<helicoid_y, cylinder_y, true>,
     named_residual<helicoid_z, cylinder_z, true>, true, &helicoid, &cylinder, false},
};

struct Census {
  long solves = 0, singular = 0, accepted = 0, at_limit = 0, plotted = 0;
};

bool within(Real lo, Real x, Real hi) { return lo <= x && x <= hi; }

// One demo call's solves, each plotted point drawn with plot_point.
void census_call(Census& n, Real u_min, Real u_max, Real v_min, Real v_max, Real start) {
  Box b1, b2;
  surface_bounds(cylinder_x, cylinder_y, cylinder_z, u_min, u_max, v_min, v_max, b1);
  surface_bounds(helicoid_x, helicoid_y, helicoid_z, u_min, u_max, v_min, v_max, b2);
  const Box box = {b2.x_min < b1.x_min ? b2.x_min : b1.x_min, b2.x_max > b1.x_max ? b2.x_max : b1.x_max,
                   b2.y_min < b1.y_min ? b2.y_min : b1.y_min, b2.y_max > b1.y_max ? b2.y_max : b1.y_max,
                   b2.z_min < b1.z_min ? b2.z_min : b1.z_min, b2.z_max > b1.z_max ? b2.z_max : b1.z_max};
  const Real step = Real(2.0) * view_state.sample_step;
  for (const CensusPass& p : census_passes) {
    const Real upper = p.along_v ? v_max : u_max;
    for (Real t = p.along_v ? v_min : u_min; t <= upper;) {
      census_t = t;
      ++n.solves;
      Vector3 x = {start, start, start}, s = x;
      const Word r = newton_solve(p.f1, p.f2, p.f3, x, newton_tolerance, newton_step_limit, s);
      if (r < 0) ++n.singular;
      if (r >= newton_step_limit) ++n.at_limit;
      if (r > 0 && r < newton_step_limit) {
        ++n.accepted;
        const bool inside = !p.rectangle_test || (within(u_min, s[0], u_max) && within(v_min, s[1], v_max) &&
                                                  within(u_min, s[2], u_max));
        const Real px = p.plotted->x(s[0], s[1]), py = p.plotted->y(s[0], s[1]), pz = p.plotted->z(s[0], s[1]);
        const Real qu = p.along_v ? s[2] : t, qv = p.along_v ? t : s[2];
        const Real dx = px - p.other->x(qu, qv), dy = py - p.other->y(qu, qv), dz = pz - p.other->z(qu, qv);
        const bool in_box = within(box.x_min, px, box.x_max) && within(box.y_min, py, box.y_max) &&
                            within(box.z_min, pz, box.z_max);
        if (inside && in_box && real_sqrt(dx * dx + dy * dy + dz * dz) <= meet_tolerance) {
          ++n.plotted;
          plot_point(px, py, pz);
        }
      }
      if (!advance(t, step)) break;
    }
  }
}

std::vector<unsigned char> screen() {
  const unsigned char* p = frame_pixels();
  return std::vector<unsigned char>(p, p + frame_width * frame_height);
}

void clear_screen() {
  int driver = detect_driver, mode = 0;
  initgraph(&driver, &mode, "");
  setcolor(curve_color);
}

// ---- The benchmark ----------------------------------------------------------
// Argument: the worker threads, 0 for every hardware thread.
void BM_DemoCurve(benchmark::State& state) {
  const int threads = state.range(0) > 0 ? static_cast<int>(state.range(0)) : hardware_threads();
  set_worker_threads(1);
  set_window_allowed(false);
  clear_screen();
  set_scene_camera();
  set_right_half_view();

  Census n;
  census_residual_calls = 0;
  census_call(n, cylinder_u_min, cylinder_u_max, cylinder_v_min, cylinder_v_max, 1);
  census_call(n, helicoid_u_min, helicoid_u_max, helicoid_v_min, helicoid_v_max, -1);
  const std::vector<unsigned char> census_screen = screen();

  set_worker_threads(threads);
  for (auto _ : state) {
    clear_screen();
    draw_curve();
    benchmark::ClobberMemory();
  }
  const bool same = screen() == census_screen;
  set_worker_threads(1);

  state.counters["solves"] = static_cast<double>(n.solves);
  state.counters["result_-1"] = static_cast<double>(n.singular);
  state.counters["result_1to99"] = static_cast<double>(n.accepted);
  state.counters["result_100"] = static_cast<double>(n.at_limit);
  state.counters["steps"] = static_cast<double>(census_residual_calls / 21);
  state.counters["plotted"] = static_cast<double>(n.plotted);
  state.counters["same_pixels"] = same ? 1 : 0;
  state.counters["threads"] = threads;
  if (!same) state.SkipWithError("the tracer's pixels differ from the census's");
  closegraph();
}
BENCHMARK(BM_DemoCurve)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
