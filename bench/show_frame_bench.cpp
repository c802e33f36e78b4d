// show_frame_bench: what one frame of the interactive show costs. The demo scene
// (examples/scenes/twosurf.toml) is turned through 72 views 5 degrees apart, a
// whole turn about the z-axis, each drawn as surfkit show draws a frame: the
// screen cleared, the view laid over the scene, render_scene with the shaded
// layers' files in a private directory. The time reported is per frame; /1 is one
// worker thread, /0 every CPU the process may use.
// BM_ShowFigureFrame: a figure scene's frame as the show draws it at a window of
// 800 x 600 (the same whole turn), on every CPU: twosurf.toml as a figure and the
// sphere cut by a plane (examples/scenes/sphere.toml), each at 1, 4 and 16 samples
// a pixel (the draft's and the full frame's), every frame over the scene's world
// (built once, as the show builds it).
// BM_FullFrameGivenUp: how soon a full frame the show draws off the event thread
// stops when a newer view comes: twosurf as a figure at 1920 x 1080, 16 samples,
// begun on a thread of its own and stopped 2 or 20 ms in (in the model, which
// is not stopped midway, or in the raster, stopped at its next tile); the time
// from the stop to the drawing's return (the frame alone: full_ms). Headless;
// run it as
//   build/bench/show_frame_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include <surfkit/figure/figure.h>

#include <surfkit/platform/graphics.h>
#include <surfkit/scene/scene.h>
#include "tools/show/show_picture.h"
#include "tools/show/show_view.h"

namespace {

using namespace surfkit;
using Clock = std::chrono::steady_clock;

constexpr int views = 72;

void BM_ShowFrame(benchmark::State& state) {
  Scene scene;
  std::vector<std::string> errors;
  if (!load_scene_file(std::string(SURFKIT_SOURCE_DIR) + "/examples/scenes/twosurf.toml", {}, scene, errors))
    return state.SkipWithError("the scene does not load");
  const SceneView own = scene.view;
  RenderOptions options;
  options.private_files = true;
  options.threads = static_cast<int>(state.range(0));
  set_window_allowed(false);
  const double direction[3] = {static_cast<double>(own.direction.x), static_cast<double>(own.direction.y),
                               static_cast<double>(own.direction.z)};
  double worst = 0;
  for (auto _ : state) {
    surfkit_command::ShownView view = surfkit_command::start_view(
        direction, static_cast<double>(own.scale), static_cast<double>(own.eye_distance),
        static_cast<double>(own.plane_distance));
    double sweep = 0;
    for (int i = 0; i < views; ++i) {
      surfkit_command::turn_view(view, surfkit_command::degrees_per_key, 0);
      const auto start = Clock::now();
      int driver = detect_driver, mode = 0;
      initgraph(&driver, &mode, "");
      scene.view = own;
      ViewOverride o;
      o.has_direction = true;
      o.direction = {view.direction[0], view.direction[1], view.direction[2]};
      if (!apply_view_override(scene, o)) return state.SkipWithError("the view is refused");
      if (!render_scene(scene, options)) return state.SkipWithError("the scene does not render");
      const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
      sweep += seconds;
      worst = std::max(worst, seconds);
    }
    state.SetIterationTime(sweep / views);
  }
  state.counters["worst_ms"] = worst * 1000;
}
BENCHMARK(BM_ShowFrame)->Arg(1)->Arg(0)->UseManualTime()->Unit(benchmark::kMillisecond);

// Args: the scene (0 twosurf, 1 sphere) and the samples a pixel.
void BM_ShowFigureFrame(benchmark::State& state) {
  const char* names[] = {"twosurf", "sphere"};
  Scene scene;
  std::vector<std::string> errors;
  const std::string samples = "figure.samples=" + std::to_string(state.range(1));
  if (!load_scene_file(std::string(SURFKIT_SOURCE_DIR) + "/examples/scenes/" + names[state.range(0)] + ".toml",
                       {{"output.renderer=\"figure\"", "figure.size=[800, 600]", samples}, ""}, scene, errors))
    return state.SkipWithError("the scene does not load");
  set_window_allowed(false);  // headless: the frame takes the scene's size
  const surfkit_command::ShowPicture picture = surfkit_command::figure_picture(scene, 0);
  double worst = 0;
  for (auto _ : state) {
    surfkit_command::ShownView view = surfkit_command::held_view(scene);
    double sweep = 0;
    for (int i = 0; i < views; ++i) {
      surfkit_command::turn_view(view, surfkit_command::degrees_per_key, 0);
      const auto start = Clock::now();
      if (!picture.draw(view, surfkit_command::FrameQuality::full).problem.empty())
        return state.SkipWithError("the figure is not drawn");
      const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
      sweep += seconds;
      worst = std::max(worst, seconds);
    }
    state.SetIterationTime(sweep / views);
  }
  state.counters["worst_ms"] = worst * 1000;
}
BENCHMARK(BM_ShowFigureFrame)
    ->ArgsProduct({{0, 1}, {1, 4, 16}})
    ->ArgNames({"scene", "samples"})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_FullFrameGivenUp(benchmark::State& state) {
  Scene scene;
  std::vector<std::string> errors;
  if (!load_scene_file(std::string(SURFKIT_SOURCE_DIR) + "/examples/scenes/twosurf.toml",
                       {{"output.renderer=\"figure\"", "figure.size=[1920, 1080]"}, ""}, scene, errors))
    return state.SkipWithError("the scene does not load");
  const FigureWorld world = build_figure_world(scene, 0);
  FigureView view;
  view.view.has_direction = true;
  view.view.direction = {3, -1, 1};
  const auto start = Clock::now();
  RgbImage whole;
  if (!render_figure(scene, view, world, whole)) return state.SkipWithError("the figure is not drawn");
  state.counters["full_ms"] = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  for (auto _ : state) {
    std::stop_source stop;
    view.stop = stop.get_token();
    Status drawn;
    RgbImage image;
    std::thread frame([&] { drawn = render_figure(scene, view, world, image); });
    std::this_thread::sleep_for(std::chrono::milliseconds(state.range(0)));
    const auto asked = Clock::now();
    stop.request_stop();
    frame.join();
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - asked).count());
    if (drawn) return state.SkipWithError("the frame was done before it was stopped");
  }
}
BENCHMARK(BM_FullFrameGivenUp)->Arg(2)->Arg(20)->ArgName("stop_ms")->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  char dir[] = "/tmp/surfkit-show-bench-XXXXXX";  // the scene's [output] is not written, but stay out of the way
  if (!mkdtemp(dir) || chdir(dir) != 0) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return chdir("/") == 0 && rmdir(dir) == 0 ? 0 : 1;
}
