// screen_frame_bench.cpp: what one frame of a screen scene's turntable costs
// in a drawing process after its first (as animate's children draw them, on
// one thread): twosurf.toml turned to frame 7 of 72, drawn over the curves and
// wire samples frame 0 kept (render_scene with a SceneReuse), beside the same
// frame drawn alone.
//   ./build/bench/screen_frame_bench
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <surfkit/animate/frame_plan.h>
#include <surfkit/platform/graphics.h>
#include <surfkit/scene/scene.h>
#include <surfkit/scene/scene_reuse.h>

namespace {

using namespace surfkit;

Scene frame_scene(int frame) {
  Scene s;
  std::vector<std::string> errors;
  if (!load_scene_file(std::string(SURFKIT_SOURCE_DIR) + "/examples/scenes/twosurf.toml", {}, s, errors))
    std::abort();
  s.view = animation_frame_view(s.view, s.animation, frame);
  return s;
}

Status draw(const Scene& scene, SceneReuse* reuse) {
  set_window_allowed(false);
  int driver = detect_driver, mode = 0;
  initgraph(&driver, &mode, "");
  RenderOptions render;
  render.private_files = true;
  render.threads = 1;
  const Status s = reuse ? render_scene(scene, render, *reuse) : render_scene(scene, render);
  closegraph();
  return s;
}

// Apart, so that callgrind --toggle-collect='*replay_frame*' counts it alone.
[[gnu::noinline]] Status replay_frame(const Scene& scene, SceneReuse& reuse) { return draw(scene, &reuse); }

void BM_ReplayedFrame(benchmark::State& state) {
  SceneReuse reuse;
  if (!draw(frame_scene(0), &reuse)) state.SkipWithError("frame 0");
  const Scene scene = frame_scene(7);
  for (auto _ : state)
    if (!replay_frame(scene, reuse)) state.SkipWithError("frame 7");
}
BENCHMARK(BM_ReplayedFrame)->Unit(benchmark::kMillisecond);

void BM_FrameAlone(benchmark::State& state) {
  const Scene scene = frame_scene(7);
  for (auto _ : state)
    if (!draw(scene, nullptr)) state.SkipWithError("frame 7");
}
BENCHMARK(BM_FrameAlone)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
