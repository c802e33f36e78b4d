// figure_bench.cpp: the figure of the demo's two surfaces (twosurf.toml as a
// figure, 1920 x 1080, 16 samples a pixel): the model alone, the drawing alone
// on one thread and on every CPU, and the PNG at each zlib level tried.
//   ./build/bench/figure_bench
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include <surfkit/figure/figure.h>
#include <surfkit/platform/workers.h>

namespace {

using namespace surfkit;

const Scene& demo() {
  static const Scene scene = [] {
    Scene s;
    std::vector<std::string> errors;
    if (!load_scene_file(std::string(SURFKIT_SOURCE_DIR) + "/examples/scenes/twosurf.toml",
                         {{"output.renderer=\"figure\""}, ""}, s, errors))
      std::abort();
    return s;
  }();
  return scene;
}

FigureView full_hd() {
  FigureView view;
  view.width = 1920;
  view.height = 1080;
  view.samples = 16;
  return view;
}

void BM_FigureModel(benchmark::State& state) {
  for (auto _ : state) {
    FigureModel model;
    if (!build_figure_model(demo(), full_hd(), model)) state.SkipWithError("model");
    benchmark::DoNotOptimize(model.triangles.data());
  }
}
BENCHMARK(BM_FigureModel)->Unit(benchmark::kMillisecond);

// Arg: threads (0: every CPU).
void BM_FigureDrawing(benchmark::State& state) {
  FigureModel model;
  if (!build_figure_model(demo(), full_hd(), model)) state.SkipWithError("model");
  const int threads = static_cast<int>(state.range(0));
  for (auto _ : state) {
    RgbImage image;
    if (!rasterize_figure(model, threads, image)) state.SkipWithError("raster");
    benchmark::DoNotOptimize(image.rgb.data());
  }
  state.counters["threads"] = threads ? threads : hardware_threads();
}
BENCHMARK(BM_FigureDrawing)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FigurePng(benchmark::State& state) {
  RgbImage image;
  if (!render_figure(demo(), full_hd(), image)) state.SkipWithError("figure");
  std::size_t bytes = 0;
  for (auto _ : state) {
    std::vector<unsigned char> png;
    if (!encode_figure_png(image, png)) state.SkipWithError("png");
    bytes = png.size();
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_FigurePng)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
