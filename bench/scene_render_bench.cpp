// scene_render_bench: a scene file read and drawn in process, as the surfkit
// command draws it, repeated after one render that is not counted; the median
// and the best time of one render, then every time.
//   scene_render_bench SCENE.toml [repeats] [threads]
// threads 0 (the default) is every CPU the process may use, as the command's
// default. Each render reads and compiles the file, starts graphics headless
// and draws with the shaded layers' files in a private directory, as
// surfkit.render does by default; bench/python_render_bench.py sets the two side by side.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <surfkit/platform/graphics.h>
#include <surfkit/scene/scene.h>

using Clock = std::chrono::steady_clock;

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: scene_render_bench SCENE.toml [repeats] [threads]\n");
    return 2;
  }
  const int repeats = argc > 2 ? std::max(1, std::atoi(argv[2])) : 20;
  surfkit::RenderOptions options;
  options.private_files = true;
  options.threads = argc > 3 ? std::atoi(argv[3]) : 0;
  surfkit::set_window_allowed(false);

  std::vector<double> ms;
  for (int i = -1; i < repeats; ++i) {  // -1: the warm-up
    const auto start = Clock::now();
    surfkit::Scene scene;
    std::vector<std::string> errors;
    if (!surfkit::load_scene_file(argv[1], {}, scene, errors)) {
      for (const std::string& e : errors) std::fprintf(stderr, "%s\n", e.c_str());
      return 1;
    }
    int driver = surfkit::detect_driver, mode = 0;
    surfkit::initgraph(&driver, &mode, "");
    const surfkit::Status drawn = surfkit::render_scene(scene, options);
    surfkit::closegraph();
    const double elapsed = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    if (!drawn) {
      std::fprintf(stderr, "%s\n", drawn.message().c_str());
      return 1;
    }
    if (i >= 0) ms.push_back(elapsed);
  }
  std::vector<double> sorted = ms;
  std::sort(sorted.begin(), sorted.end());
  std::printf("median %.2f ms | best %.2f ms | %d renders\ntimes", sorted[sorted.size() / 2], sorted.front(),
              repeats);
  for (const double t : ms) std::printf(" %.3f", t);
  std::printf("\n");
  return 0;
}
