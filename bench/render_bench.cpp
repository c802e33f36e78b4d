// render_bench: the demo's two-surface picture at a given grid, stage by stage.
//   render_bench [steps [repeats [threads [eye_distance]]]]   (steps 50 by
//   default: the demo's grid; threads 1 by default, 0 for every CPU the process
//   may use; eye_distance the demo's 10000 by default: 0 puts the eye at the
//   origin, inside the cylinder, where patches reach far off the screen)
// Run each grid in its own process so that the peak resident memory is its own.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

#include "demo/scene.h"
#include <surfkit/files/file_name.h>
#include <surfkit/platform/graphics.h>
#include <surfkit/platform/workers.h>
#include <surfkit/render/patch_file.h>
#include <surfkit/render/render_local.h>
#include <surfkit/render/renderers.h>
#include <surfkit/view/view_state.h>

using namespace surfkit;
using Clock = std::chrono::steady_clock;

namespace {

double ms_since(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

struct Stages {
  double patches, sort, paint, whole;
};

// The renderer's course with a clock between its stages.
Stages timed_render() {
  using namespace twosurf;
  const SurfacePatches surfaces[2] = {
      {cylinder_x, cylinder_y, cylinder_z, cylinder_u_min, cylinder_u_max, cylinder_v_min, cylinder_v_max, 1},
      {helicoid_x, helicoid_y, helicoid_z, helicoid_u_min, helicoid_u_max, helicoid_v_min, helicoid_v_max, 2},
  };
  char name[file_name_capacity];
  derive_file_name(scene_name, patch_extension, name);
  Stages st{};
  const auto start = Clock::now();
  FileStream* f = stream_open(name, "wb");
  Box box;
  start_box(surfaces[0], box);
  write_surface_patches(f, surfaces[0], box);
  write_surface_patches(f, surfaces[1], box);
  stream_close(f);
  st.patches = ms_since(start);
  auto t = Clock::now();
  f = stream_open(name, "r+b");
  RecordIndex first_hiding = first_hiding_unknown;
  sort_patch_file(f, &first_hiding);
  st.sort = ms_since(t);
  t = Clock::now();
  const SurfaceStyle styles[2] = {cylinder_style, helicoid_style};
  paint_patch_file(f, styles, 2, false, nullptr, nullptr, first_hiding);
  stream_close(f);
  st.paint = ms_since(t);
  st.whole = ms_since(start);
  return st;
}

}  // namespace

int main(int argc, char** argv) {
  const int steps = argc > 1 ? std::atoi(argv[1]) : 50;
  const int repeats = argc > 2 ? std::atoi(argv[2]) : 10;
  const int threads = argc > 3 ? std::atoi(argv[3]) : 1;
  const bool eye_given = argc > 4;
  const double eye_distance = eye_given ? std::atof(argv[4]) : 0;
  set_worker_threads(threads == 0 ? hardware_threads() : threads);
  char dir[] = "/tmp/surfkit-bench-XXXXXX";
  if (!mkdtemp(dir) || chdir(dir) != 0) return 1;
  set_window_allowed(false);
  int driver = detect_driver, mode = 0;
  initgraph(&driver, &mode, "");
  if (eye_given) view_state.eye_distance = eye_distance;
  twosurf::set_scene_camera();
  twosurf::set_left_half_view();
  view_state.steps_u = view_state.steps_v = steps;

  Stages best{1e9, 1e9, 1e9, 1e9};
  for (int i = 0; i < repeats; ++i) {
    const Stages s = timed_render();
    if (s.whole < best.whole) best = s;
  }
  // The public entry point once more, to be sure it is the same work.
  const auto t = Clock::now();
  twosurf::draw_left_half();
  const double public_ms = ms_since(t);
  rusage ru{};
  getrusage(RUSAGE_SELF, &ru);
  std::printf("eye distance %g, threads %d, steps %d (%lld records): patches %.2f ms, sort %.2f ms, paint %.2f ms, whole %.2f ms "
              "(render_two_surfaces %.2f ms); peak RSS %ld KiB\n",
              static_cast<double>(view_state.eye_distance), worker_threads(), steps, static_cast<long long>(patch_count("2SUP1.DAT")), best.patches, best.sort, best.paint,
              best.whole, public_ms, ru.ru_maxrss);
  std::string cleanup = std::string("rm -rf ") + dir;
  return std::system(cleanup.c_str()) == 0 ? 0 : 1;
}
