// scene_bench.cpp: reading and compiling a scene file: the demo's
// (examples/scenes/twosurf.toml) from disk and from memory, and a whole render of it headless on one thread. The whole-program
// comparison with twosurf is bench/run_scene_bench.sh.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <surfkit/platform/graphics.h>
#include <surfkit/scene/scene.h>

namespace {

using namespace surfkit;

const std::string scene_path = std::string(SURFKIT_SOURCE_DIR) + "/examples/scenes/twosurf.toml";

std::string scene_text() {
  std::ifstream in(scene_path);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void BM_LoadSceneFile(benchmark::State& state) {
  for (auto _ : state) {
    Scene scene;
    std::vector<std::string> errors;
    if (!load_scene_file(scene_path, {}, scene, errors)) state.SkipWithError("the scene does not load");
    benchmark::DoNotOptimize(scene);
  }
}
BENCHMARK(BM_LoadSceneFile)->Unit(benchmark::kMicrosecond);

void BM_LoadSceneText(benchmark::State& state) {
  const std::string text = scene_text();
  for (auto _ : state) {
    Scene scene;
    std::vector<std::string> errors;
    if (!load_scene_text(text, "twosurf.toml", {}, scene, errors)) state.SkipWithError("the scene does not load");
    benchmark::DoNotOptimize(scene);
  }
}
BENCHMARK(BM_LoadSceneText)->Unit(benchmark::kMicrosecond);

// The render alone, one thread, in a scratch directory: patch file and image.
void BM_RenderScene(benchmark::State& state) {
  Scene scene;
  std::vector<std::string> errors;
  if (!load_scene_file(scene_path, {}, scene, errors)) return state.SkipWithError("the scene does not load");
  char dir[] = "/tmp/surfkit-scene-bench-XXXXXX";
  if (!mkdtemp(dir) || chdir(dir) != 0) return state.SkipWithError("no scratch directory");
  set_window_allowed(false);
  int driver = detect_driver, mode = 0;
  initgraph(&driver, &mode, "");
  RenderOptions options;
  options.threads = 1;
  for (auto _ : state) {
    const Status drawn = render_scene(scene, options);
    if (!drawn) state.SkipWithError(drawn.message().c_str());
  }
  closegraph();
  std::system((std::string("rm -rf ") + dir).c_str());
}
BENCHMARK(BM_RenderScene)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
