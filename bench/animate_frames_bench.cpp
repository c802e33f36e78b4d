// animate_frames_bench: why a screen scene's frames are drawn in child
// processes. The toolkit's drawing state (screen, view, formula slots) is
// process-wide, so in one process frames can only follow one another, each
// sharing out its own work over the worker threads; animate_scene draws whole
// frames at once in processes of their own. Both draw the same turntable of
// FRAMES frames (GIF encoding included for animate_scene; in process nothing is
// encoded), the median of REPEATS runs each.
//   animate_frames_bench [SCENE.toml] [frames] [repeats]   (default twosurf.toml, 72, 5)
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <surfkit/animate/animate.h>
#include <surfkit/animate/frame_plan.h>
#include <surfkit/platform/graphics.h>
#include <surfkit/scene/scene.h>

using Clock = std::chrono::steady_clock;

namespace {

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  const std::string path = argc > 1 ? argv[1] : SURFKIT_SOURCE_DIR "/examples/scenes/twosurf.toml";
  const int frames = argc > 2 ? std::max(1, std::atoi(argv[2])) : 72;
  const int repeats = argc > 3 ? std::max(1, std::atoi(argv[3])) : 5;
  surfkit::AnimationSource source;
  source.name = path;
  source.input.overrides = {"animation.frames=" + std::to_string(frames)};
  int error_number = 0;
  if (std::string problem = surfkit::read_scene_file(path, source.text, error_number); !problem.empty()) {
    std::fprintf(stderr, "%s\n", problem.c_str());
    return 1;
  }
  surfkit::Scene scene;
  std::vector<std::string> errors;
  if (!surfkit::load_scene_text(source.text, path, source.input, scene, errors)) {
    for (const std::string& e : errors) std::fprintf(stderr, "%s\n", e.c_str());
    return 1;
  }
  surfkit::set_window_allowed(false);
  char out[] = "/tmp/animate-bench-XXXXXX.gif";
  const int fd = mkstemps(out, 4);
  if (fd < 0) return 1;
  close(fd);

  std::vector<double> in_process, animated;
  for (int r = 0; r < repeats; ++r) {
    auto start = Clock::now();
    for (int i = 0; i < frames; ++i) {
      surfkit::Scene frame = scene;
      frame.view = surfkit::animation_frame_view(scene.view, scene.animation, i);
      int driver = surfkit::detect_driver, mode = 0;
      surfkit::initgraph(&driver, &mode, "");
      surfkit::RenderOptions options;
      options.private_files = true;  // threads 0: every CPU for each frame
      if (!surfkit::render_scene(frame, options)) return 1;
      surfkit::closegraph();
    }
    in_process.push_back(std::chrono::duration<double>(Clock::now() - start).count());

    start = Clock::now();
    surfkit::AnimateOptions options;
    options.output = out;
    if (surfkit::Status s = surfkit::animate_scene(source, options); !s) {
      std::fprintf(stderr, "%s\n", s.message().c_str());
      return 1;
    }
    animated.push_back(std::chrono::duration<double>(Clock::now() - start).count());
  }
  unlink(out);
  std::printf("%d frames of %s, median of %d runs:\n", frames, path.c_str(), repeats);
  std::printf("  in one process, one frame after another on every CPU: %8.3f s\n", median(in_process));
  std::printf("  animate_scene, frames at once in child processes (GIF): %6.3f s\n", median(animated));
  return 0;
}
