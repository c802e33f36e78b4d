// branch_search_bench.cpp: the search for every branch of the demo pair, each
// surface over its own rectangle at the right half's sample step, beside the
// demo's two draw_intersection calls on the same view (one thread, and every
// hardware thread for the tracer, which shares its solves out).
#include <benchmark/benchmark.h>

#include "demo/scene.h"
#include <surfkit/intersect/branch_search.h>
#include <surfkit/intersect/intersection.h>
#include <surfkit/platform/graphics.h>
#include <surfkit/platform/workers.h>
#include <surfkit/view/view_state.h>

namespace {

using namespace surfkit;
using namespace twosurf;

const SurfaceFunctions cylinder = {cylinder_x, cylinder_y, cylinder_z};
const SurfaceFunctions helicoid = {helicoid_x, helicoid_y, helicoid_z};

void start_screen() {
  set_window_allowed(false);
  int driver = detect_driver, mode = 0;
  initgraph(&driver, &mode, "");
  set_scene_camera();
  set_right_half_view();
  setcolor(curve_color);
}

// Argument: the worker threads, 0 for every hardware thread.
void BM_DemoTracerCalls(benchmark::State& state) {
  const int threads = state.range(0) > 0 ? static_cast<int>(state.range(0)) : hardware_threads();
  start_screen();
  set_worker_threads(threads);
  for (auto _ : state) {
    draw_curve();
    benchmark::ClobberMemory();
  }
  set_worker_threads(1);
  state.counters["threads"] = threads;
  closegraph();
}
BENCHMARK(BM_DemoTracerCalls)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_DemoSearch(benchmark::State& state) {
  start_screen();
  IntersectionCurve curve;
  for (auto _ : state) {
    curve = find_branches(function_surface(cylinder), {cylinder_u_min, cylinder_u_max, cylinder_v_min, cylinder_v_max},
                          function_surface(helicoid), {helicoid_u_min, helicoid_u_max, helicoid_v_min, helicoid_v_max},
                          right_half_sample_step);
    plot_curve(curve);
    benchmark::ClobberMemory();
  }
  state.counters["branches"] = static_cast<double>(curve.branches.size());
  state.counters["points"] = static_cast<double>(curve_point_count(curve));
  closegraph();
}
BENCHMARK(BM_DemoSearch)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
