// formula_bench.cpp: one evaluation of each demo surface's formula, through its
// slot's fixed function, through the function made for its binding (as scenes
// call it) and through evaluate_formula, next to the compiled C++ surface
// function it stands for; compiling them; and the whole demo scene on one
// thread with each set of surface functions.
//
// Every call is made through a function pointer the compiler cannot see
// through, as the renderers make it, with u and v moving over the demo's ranges.
// The scene runs headless in a fresh directory under /tmp.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

#include "demo/scene.h"
#include <surfkit/files/image_file.h>
#include <surfkit/intersect/intersection.h>
#include <surfkit/platform/graphics.h>
#include <surfkit/platform/workers.h>
#include <surfkit/render/renderers.h>
#include <surfkit/scene/formula.h>
#include <surfkit/view/projection.h>
#include <surfkit/view/real_memo.h>
#include <surfkit/view/view_state.h>
#include <surfkit/wire/wireframe.h>

namespace {

using namespace surfkit;

// The longer formulas below written in C++.
Real torus_x(Real u, Real v) { return (Real(2) + Real(0.75) * memo_cos(v)) * memo_cos(u); }
Real ring_x(Real u, Real v) { return (Real(3) + memo_cos(v)) * memo_cos(u); }
Real ring_y(Real u, Real v) { return (Real(3) + memo_cos(v)) * memo_sin(u); }
Real ring_z(Real, Real v) { return memo_sin(v); }
Real sphere_x(Real u, Real v) { return Real(3) * memo_sin(v) * memo_sin(u); }
Real mobius_x(Real u, Real v) { return (Real(1) + Real(0.5) * v * memo_cos(Real(0.5) * u)) * memo_cos(u); }
Real mobius_z(Real u, Real v) { return Real(0.5) * v * memo_sin(Real(0.5) * u); }
Real saddle_z(Real u, Real v) { return (u * u - v * v) / Real(4); }
Real klein_x(Real u, Real v) {
  return (Real(3) + memo_cos(u / Real(2)) * memo_sin(v) - memo_sin(u / Real(2)) * memo_sin(Real(2) * v)) * memo_cos(u);
}

struct DemoFormula {
  const char* name;
  const char* text;
  SurfaceFn compiled;  // the C++ function it stands for, or null
};

const DemoFormula kFormulas[] = {
    {"cylinder_x", "3*cos(u)", twosurf::cylinder_x}, {"cylinder_y", "3*sin(u)", twosurf::cylinder_y},
    {"cylinder_z", "v", twosurf::cylinder_z},        {"helicoid_x", "v*cos(u)", twosurf::helicoid_x},
    {"helicoid_y", "v*sin(u)", twosurf::helicoid_y}, {"helicoid_z", "u", twosurf::helicoid_z},
    // Longer formulas: the example scenes' (torus.toml, sphere.toml, mobius.toml,
    // saddle.toml), run by functions made for their shapes, and a Klein bottle's,
    // whose shape has none: the stack machine.
    {"torus_x", "(2 + 0.75*cos(v))*cos(u)", torus_x},
    {"ring_x", "(3 + cos(v))*cos(u)", ring_x},
    {"ring_y", "(3 + cos(v))*sin(u)", ring_y},
    {"ring_z", "sin(v)", ring_z},
    {"sphere_x", "3*sin(v)*sin(u)", sphere_x},
    {"mobius_x", "(1 + 0.5*v*cos(0.5*u))*cos(u)", mobius_x},
    {"mobius_z", "0.5*v*sin(0.5*u)", mobius_z},
    {"saddle_z", "(u^2 - v^2)/4", saddle_z},
    {"klein_x", "(3 + cos(u/2)*sin(v) - sin(u/2)*sin(2*v))*cos(u)", klein_x},
};

// 64 points over the demo's parameter square [-7, 7]^2.
struct Points {
  Real u[64], v[64];
  Points() {
    for (int i = 0; i < 64; ++i) {
      u[i] = Real(-7) + Real(14) * i / 63;
      v[i] = Real(7) - Real(14) * ((i * 37) % 64) / 63;
    }
  }
};
const Points points;

void call_function(benchmark::State& state, SurfaceFn f) {
  benchmark::DoNotOptimize(f);
  int i = 0;
  for (auto _ : state) {
    Real r = f(points.u[i], points.v[i]);
    benchmark::DoNotOptimize(r);
    i = (i + 1) & 63;
  }
}

Formula compile_or_die(const char* text) {
  Formula formula;
  FormulaError error;
  if (!compile_formula(text, {}, true, formula, error)) {
    std::fprintf(stderr, "formula_bench: %s: %s\n", text, error.message.c_str());
    std::abort();
  }
  return formula;
}

std::vector<Formula> formulas;  // one per kFormulas row, bound to the slot of its index

void bm_compiled(benchmark::State& state, int row) { call_function(state, kFormulas[row].compiled); }
void bm_slot(benchmark::State& state, int row) { call_function(state, formula_slot(row)); }
void bm_bound(benchmark::State& state, int row) { call_function(state, bound_formula_function(row)); }
void bm_evaluate(benchmark::State& state, int row) {
  const Formula* formula = &formulas[row];
  benchmark::DoNotOptimize(formula);
  int i = 0;
  for (auto _ : state) {
    Real r = evaluate_formula(*formula, points.u[i], points.v[i]);
    benchmark::DoNotOptimize(r);
    i = (i + 1) & 63;
  }
}
void bm_compile(benchmark::State& state, int row) {
  std::vector<FormulaConstant> none;
  for (auto _ : state) {
    Formula formula;
    FormulaError error;
    bool ok = compile_formula(kFormulas[row].text, none, true, formula, error);
    benchmark::DoNotOptimize(ok);
    benchmark::DoNotOptimize(formula.code.data());
  }
}

// ---- The whole scene ----------------------------------------------------------
// The demo's steps (demo/scene.cpp) with the six surface functions given.
struct SurfaceSet {
  SurfaceFn cx, cy, cz, hx, hy, hz;
};

void draw_demo(const SurfaceSet& f) {
  using namespace twosurf;
  int driver = detect_driver, mode = 0;
  initgraph(&driver, &mode, "");
  view_state = ViewState{};
  set_scene_camera();
  set_left_half_view();
  render_two_surfaces(f.cx, f.cy, f.cz, cylinder_u_min, cylinder_u_max, cylinder_v_min, cylinder_v_max,
                      cylinder_style, f.hx, f.hy, f.hz, helicoid_u_min, helicoid_u_max, helicoid_v_min,
                      helicoid_v_max, helicoid_style, scene_name, scene_box_color);
  set_right_half_view();
  setcolor(cylinder_mesh_color);
  draw_wireframe(f.cx, f.cy, f.cz, cylinder_u_min, cylinder_u_max, cylinder_v_min, cylinder_v_max);
  setcolor(helicoid_mesh_color);
  draw_wireframe(f.hx, f.hy, f.hz, helicoid_u_min, helicoid_u_max, helicoid_v_min, helicoid_v_max);
  setcolor(curve_color);
  draw_intersection(f.cx, f.cy, f.cz, f.hx, f.hy, f.hz, cylinder_u_min, cylinder_u_max, cylinder_v_min,
                    cylinder_v_max, 1, 1, 1);
  draw_intersection(f.cx, f.cy, f.cz, f.hx, f.hy, f.hz, helicoid_u_min, helicoid_u_max, helicoid_v_min,
                    helicoid_v_max, -1, -1, -1);
  save_image(scene_name);
}

// scene: 0 the compiled functions, 1 the slots' fixed functions, 2 the bound functions.
void bm_scene(benchmark::State& state, int scene) {
  SurfaceSet compiled = {twosurf::cylinder_x, twosurf::cylinder_y, twosurf::cylinder_z,
                         twosurf::helicoid_x, twosurf::helicoid_y, twosurf::helicoid_z};
  SurfaceSet slots = {formula_slot(0), formula_slot(1), formula_slot(2),
                      formula_slot(3), formula_slot(4), formula_slot(5)};
  SurfaceSet bound = {bound_formula_function(0), bound_formula_function(1), bound_formula_function(2),
                      bound_formula_function(3), bound_formula_function(4), bound_formula_function(5)};
  const SurfaceSet& set = scene == 0 ? compiled : scene == 1 ? slots : bound;
  set_window_allowed(false);
  set_worker_threads(1);
  for (auto _ : state) draw_demo(set);
}

// torus.toml's surface at 200 steps (its camera, scale and style), shaded:
// the compiled functions (0) or the bound ones of its formulas (1).
void bm_torus_scene(benchmark::State& state, int bound) {
  int ring = 0;  // the kFormulas row of ring_x, then ring_y and ring_z
  while (std::string(kFormulas[ring].name) != "ring_x") ++ring;
  SurfaceFn f[3];
  for (int i = 0; i < 3; ++i) f[i] = bound ? bound_formula_function(ring + i) : kFormulas[ring + i].compiled;
  set_window_allowed(false);
  set_worker_threads(1);
  for (auto _ : state) {
    int driver = detect_driver, mode = 0;
    initgraph(&driver, &mode, "");
    view_state = ViewState{};
    setup_camera();
    view_state.screen_cx = 320;
    view_state.screen_cy = 240;
    view_state.scale = 45;
    view_state.steps_u = view_state.steps_v = 200;
    Box box;
    render_surface(f[0], f[1], f[2], 0, Real(6.28), 0, Real(6.28), box, {15, 8, 14, 1, 9, 0, -1, 85}, "TORUS", 7);
  }
}

const bool registered = [] {
  constexpr int rows = sizeof kFormulas / sizeof kFormulas[0];
  formulas.reserve(rows);
  for (int row = 0; row < rows; ++row) {
    formulas.push_back(compile_or_die(kFormulas[row].text));
    bind_formula_slot(row, &formulas[row]);
  }
  for (int row = 0; row < rows; ++row) {
    std::string name = std::string(kFormulas[row].name) + "/";
    if (kFormulas[row].compiled) benchmark::RegisterBenchmark((name + "compiled_cpp").c_str(), bm_compiled, row);
    benchmark::RegisterBenchmark((name + "formula_slot").c_str(), bm_slot, row);
    benchmark::RegisterBenchmark((name + "bound_formula_function").c_str(), bm_bound, row);
    benchmark::RegisterBenchmark((name + "evaluate_formula").c_str(), bm_evaluate, row);
    benchmark::RegisterBenchmark((name + "compile").c_str(), bm_compile, row);
  }
  benchmark::RegisterBenchmark("demo_scene/compiled_cpp", bm_scene, 0)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("demo_scene/formula_slots", bm_scene, 1)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("demo_scene/bound_formula_functions", bm_scene, 2)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("torus_scene_200/compiled_cpp", bm_torus_scene, 0)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("torus_scene_200/bound_formula_functions", bm_torus_scene, 1)
      ->Unit(benchmark::kMillisecond);
  char dir[] = "/tmp/surfkit-formula-bench-XXXXXX";
  if (!mkdtemp(dir) || chdir(dir) != 0) std::abort();
  return true;
}();

}  // namespace

BENCHMARK_MAIN();
