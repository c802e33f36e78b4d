// patch_fill_bench.cpp: the patch fill on the headless frame buffer: a left half
// tiled with demo-sized patches, one large patch, and triangles whose corners lie
// far off the screen (where the fill skips what cannot be seen).
#include <benchmark/benchmark.h>

#include <surfkit/platform/graphics.h>
#include <surfkit/render/patch_fill.h>

namespace {

using surfkit::Word;

void set_up_screen() {
  surfkit::set_window_allowed(false);
  int driver = surfkit::detect_driver, mode = 0;
  surfkit::initgraph(&driver, &mode, "");
}

// 5000 slightly sheared quads of about 6x5 pixels over the left half, as many
// patches as the demo paints there.
void BM_LeftHalfOfPatches(benchmark::State& state) {
  set_up_screen();
  for (auto _ : state) {
    for (int row = 0; row < 100; ++row)
      for (int col = 0; col < 50; ++col) {
        const Word x = Word(10 + col * 6), y = Word(5 + row * 4 + col % 3);
        surfkit::draw_quad_shaded(x, y, Word(x + 6), Word(y + 1), Word(x + 7), Word(y + 6), Word(x + 1), Word(y + 5),
                                  0, 4, 0, Word((row + col) % 16));
      }
    benchmark::DoNotOptimize(surfkit::frame_pixels());
  }
  state.counters["patches/s"] = benchmark::Counter(5000.0 * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_LeftHalfOfPatches)->Unit(benchmark::kMillisecond);

// One patch of 200x150 pixels.
void BM_LargePatch(benchmark::State& state) {
  set_up_screen();
  for (auto _ : state) surfkit::draw_quad_pattern(100, 100, 300, 110, 310, 250, 90, 240, 0, 3, 0, 85);
}
BENCHMARK(BM_LargePatch)->Unit(benchmark::kMicrosecond);

// Corners near the word limits covering the screen: the outline exceeds the
// point buffer, rows run from -32000, spans from about -32000 to 32000.
void BM_FarTriangleCoveringScreen(benchmark::State& state) {
  set_up_screen();
  for (auto _ : state) {
    surfkit::outline_triangle(-32000, -32000, 32000, -20000, 0, 32000);
    surfkit::fill_triangle(4, 1, 85);
  }
}
BENCHMARK(BM_FarTriangleCoveringScreen)->Unit(benchmark::kMillisecond);

// A far triangle that misses the screen but for one corner region.
void BM_FarTriangleClippedCorner(benchmark::State& state) {
  set_up_screen();
  for (auto _ : state) {
    surfkit::outline_triangle(-30000, 100, 100, -30000, 50, 50);
    surfkit::fill_triangle(4, 1, 85);
  }
}
BENCHMARK(BM_FarTriangleClippedCorner)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
