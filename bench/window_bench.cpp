// window_bench: what the live window costs the drawing. Each drawing is timed from
// the end of initgraph to its last pixel, headless (/0) and with the window open
// (/1); opening the window is timed on its own. Needs a display; run it as
//   tests/programs/run_under_xvfb.sh build/bench/window_bench
//     --benchmark_repetitions=20 --benchmark_enable_random_interleaving=true
//     --benchmark_report_aggregates_only=true
// and compare the min rows. In a fresh scratch directory, for the patch file the
// demo's left half writes.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "demo/scene.h"
#include <surfkit/platform/graphics.h>
#include <surfkit/view/view_state.h>

namespace {

using Clock = std::chrono::steady_clock;
using namespace surfkit;

// Enters graphics mode as the program does, with or without the window. False
// when a window was asked for and none could be opened.
bool enter_graphics(bool window) {
  set_window_allowed(window);
  int driver = detect_driver, mode = 0;
  initgraph(&driver, &mode, "");
  view_state = ViewState{};
  return window_shown() == window;
}

// The demo's drawing, without the image save that follows it.
void demo_drawing() {
  twosurf::set_scene_camera();
  twosurf::set_left_half_view();
  twosurf::draw_left_half();
  twosurf::set_right_half_view();
  twosurf::draw_meshes();
  twosurf::draw_curve();
}

// A steady stream of small drawing calls, longer than the demo: the window's
// refresh reaches its full rate. 96000 lines and 2 million pixels.
void synthetic_drawing() {
  for (int pass = 0; pass < 100; ++pass) {
    for (Word y = 0; y < frame_height; ++y) {
      setcolor(static_cast<Word>((y + pass) & 15));
      line(0, y, frame_width - 1, y);
      line(static_cast<Word>(y), 0, static_cast<Word>(frame_width - 1 - y), frame_height - 1);
    }
    for (int i = 0; i < 20000; ++i)
      putpixel(static_cast<Word>((i * 7 + pass) % frame_width), static_cast<Word>((i * 13) % frame_height),
               static_cast<Word>(i & 15));
  }
}

template <void (*Drawing)()>
void timed_drawing(benchmark::State& state) {
  const bool window = state.range(0) != 0;
  for (auto _ : state) {
    if (!enter_graphics(window)) {
      state.SkipWithError("no window could be opened: run under tests/programs/run_under_xvfb.sh");
      break;
    }
    const auto start = Clock::now();
    Drawing();
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    closegraph();
  }
}

void BM_DemoDrawing(benchmark::State& state) { timed_drawing<demo_drawing>(state); }
void BM_SyntheticDrawing(benchmark::State& state) { timed_drawing<synthetic_drawing>(state); }

// initgraph alone, the window opened and shown black; closegraph is not timed.
void BM_OpenWindow(benchmark::State& state) {
  for (auto _ : state) {
    const auto start = Clock::now();
    const bool shown = enter_graphics(true);
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    closegraph();
    if (!shown) {
      state.SkipWithError("no window could be opened: run under tests/programs/run_under_xvfb.sh");
      break;
    }
  }
}

// The least of the repetitions: on a busy machine the other loads only ever add.
double least(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

BENCHMARK(BM_DemoDrawing)
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->ComputeStatistics("min", least);
BENCHMARK(BM_SyntheticDrawing)
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->ComputeStatistics("min", least);
BENCHMARK(BM_OpenWindow)->UseManualTime()->Unit(benchmark::kMillisecond)->ComputeStatistics("min", least);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  char dir[] = "/tmp/surfkit-window-bench-XXXXXX";
  if (!mkdtemp(dir) || chdir(dir) != 0) return 1;
  twosurf::use_scene_threads();  // as twosurf runs
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  const std::string cleanup = std::string("rm -rf ") + dir;
  return std::system(cleanup.c_str()) == 0 ? 0 : 1;
}
