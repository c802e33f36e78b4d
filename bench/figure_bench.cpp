// figure_bench.cpp: the figure of the demo's two surfaces (twosurf.toml as a
// figure, 1920 x 1080, 16 samples a pixel): the model alone, the drawing alone
// on one thread and on every CPU, and its PNG with the toolkit's settings and
// others: zlib levels 1 and 6, no row filter or libpng's adaptive ones.
//   ./build/bench/figure_bench
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include <surfkit/figure/figure.h>
#include <surfkit/figure/figure_png_local.h>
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

// Args: zlib level, adaptive row filters (1) or none (0); the first pair is
// encode_figure_png's own.
void BM_FigurePng(benchmark::State& state) {
  RgbImage image;
  if (!render_figure(demo(), full_hd(), image)) state.SkipWithError("figure");
  const PngSettings settings{static_cast<int>(state.range(0)), state.range(1) != 0};
  std::size_t bytes = 0;
  for (auto _ : state) {
    std::vector<unsigned char> png;
    if (!encode_png_with(image, settings, png)) state.SkipWithError("png");
    bytes = png.size();
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_FigurePng)
    ->Args({figure_png_settings.zlib_level, figure_png_settings.adaptive_filters})
    ->Args({1, 1})
    ->Args({6, 1})
    ->Args({6, 0})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
