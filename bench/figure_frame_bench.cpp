// figure_frame_bench.cpp: what one frame of a figure turntable costs on one
// thread (as animate draws them, a frame a thread): twosurf.toml as a 640x480
// figure turned by a tenth of a turn, drawn alone (render_figure builds
// everything) and over the world shared by the frames (projection, lighting,
// raster and annotations only); and the parts: the world, the model over it,
// the model alone.
//   ./build/bench/figure_frame_bench
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <surfkit/animate/frame_plan.h>
#include <surfkit/figure/figure.h>

namespace {

using namespace surfkit;

// The scene of a turntable's frame 7 of 72.
const Scene& frame_scene() {
  static const Scene scene = [] {
    Scene s;
    std::vector<std::string> errors;
    if (!load_scene_file(std::string(SURFKIT_SOURCE_DIR) + "/examples/scenes/twosurf.toml",
                         {{"output.renderer=\"figure\""}, ""}, s, errors))
      std::abort();
    s.view = animation_frame_view(s.view, s.animation, 7);
    return s;
  }();
  return scene;
}

FigureView frame_view() {
  FigureView view;
  view.width = 640;
  view.height = 480;
  view.threads = 1;
  return view;
}

const FigureWorld& shared_world() {
  static const FigureWorld world = build_figure_world(frame_scene(), 1);
  return world;
}

void BM_FrameAlone(benchmark::State& state) {
  for (auto _ : state) {
    RgbImage image;
    if (!render_figure(frame_scene(), frame_view(), image)) state.SkipWithError("figure");
    benchmark::DoNotOptimize(image.rgb.data());
  }
}
BENCHMARK(BM_FrameAlone)->Unit(benchmark::kMillisecond);

void BM_FrameOverSharedWorld(benchmark::State& state) {
  const FigureWorld& world = shared_world();
  for (auto _ : state) {
    RgbImage image;
    if (!render_figure(frame_scene(), frame_view(), world, image)) state.SkipWithError("figure");
    benchmark::DoNotOptimize(image.rgb.data());
  }
}
BENCHMARK(BM_FrameOverSharedWorld)->Unit(benchmark::kMillisecond);

void BM_World(benchmark::State& state) {
  for (auto _ : state) {
    FigureWorld world = build_figure_world(frame_scene(), 1);
    benchmark::DoNotOptimize(world.parts.get());
  }
}
BENCHMARK(BM_World)->Unit(benchmark::kMillisecond);

void BM_ModelOverSharedWorld(benchmark::State& state) {
  const FigureWorld& world = shared_world();
  for (auto _ : state) {
    FigureModel model;
    if (!build_figure_model(frame_scene(), frame_view(), world, model)) state.SkipWithError("model");
    benchmark::DoNotOptimize(model.triangles.data());
  }
}
BENCHMARK(BM_ModelOverSharedWorld)->Unit(benchmark::kMillisecond);

void BM_ModelAlone(benchmark::State& state) {
  for (auto _ : state) {
    FigureModel model;
    if (!build_figure_model(frame_scene(), frame_view(), model)) state.SkipWithError("model");
    benchmark::DoNotOptimize(model.triangles.data());
  }
}
BENCHMARK(BM_ModelAlone)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
