// wireframe_bench.cpp: the driver's two draw_wireframe calls (cylinder in red,
// helicoid in blue) on the headless frame buffer, in the demo's right-half view.
#include <benchmark/benchmark.h>

#include <chrono>
#include <thread>

#include "demo/scene.h"
#include <surfkit/platform/graphics.h>
#include <surfkit/platform/graphics_local.h>
#include <surfkit/platform/ordered_loop.h>
#include <surfkit/platform/workers.h>

namespace {

long line_calls = 0;
void count_line(surfkit::Word, surfkit::Word, surfkit::Word, surfkit::Word) { ++line_calls; }

void set_up_screen() {
  surfkit::set_window_allowed(false);
  int driver = surfkit::detect_driver, mode = 0;
  surfkit::initgraph(&driver, &mode, "");
  twosurf::set_scene_camera();
  twosurf::set_right_half_view();
}

// Argument: worker threads (1 is the default setting; 0 takes every hardware thread).
void BM_DemoMeshes(benchmark::State& state) {
  set_up_screen();
  const int threads = static_cast<int>(state.range(0));
  surfkit::set_worker_threads(threads == 0 ? surfkit::hardware_threads() : threads);
  line_calls = 0;
  surfkit::set_line_observer(count_line);
  twosurf::draw_meshes();
  surfkit::set_line_observer(nullptr);
  for (auto _ : state) {
    twosurf::draw_meshes();
    benchmark::DoNotOptimize(surfkit::frame_pixels());
  }
  state.counters["line_calls"] = static_cast<double>(line_calls);
  state.counters["threads"] = surfkit::worker_threads();
  surfkit::set_worker_threads(1);
}
BENCHMARK(BM_DemoMeshes)
    ->ArgName("threads")
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// One round trip of the pool: wake the workers, list, make and use 64 trivial items, wait for all.
// Argument: threads; the second, the pause between loops in microseconds (the
// workers may fall asleep in a long one).
void BM_ParallelForRoundTrip(benchmark::State& state) {
  const int threads = static_cast<int>(state.range(0));
  const auto pause = std::chrono::microseconds(state.range(1));
  surfkit::set_worker_threads(threads == 0 ? surfkit::hardware_threads() : threads);
  static int sink[64];
  for (auto _ : state) {
    int listed = 0;
    surfkit::ordered_loop(
        64, [&](int) { return listed++ < 64; }, [](int slot) { sink[slot] = slot; },
        [](int slot) { return sink[slot] == slot; });
    benchmark::DoNotOptimize(sink);
    if (pause.count() > 0) {
      state.PauseTiming();
      std::this_thread::sleep_for(pause);
      state.ResumeTiming();
    }
  }
  surfkit::set_worker_threads(1);
}
BENCHMARK(BM_ParallelForRoundTrip)
    ->ArgNames({"threads", "pause_us"})
    ->Args({2, 0})
    ->Args({0, 0})
    ->Args({0, 2000})
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
