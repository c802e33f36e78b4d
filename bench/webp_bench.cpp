// webp_bench: the effort of a screen scene's lossless WebP. The frames of a
// turntable (FRAMES of SCENE, drawn first) encoded with the animations' effort,
// libwebp's method 0 at quality 0, and with method 1 at quality 50: the median
// of REPEATS encodings each, in CPU seconds (the encoder runs on one thread)
// and wall seconds, and the file's size.
//   webp_bench [SCENE.toml] [frames] [repeats]   (default twosurf.toml, 72, 3)
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include <surfkit/animate/encoder.h>
#include <surfkit/animate/frame_plan.h>
#include <surfkit/api/objects.h>
#include <surfkit/files/stream.h>
#include <surfkit/platform/graphics.h>
#include <surfkit/scene/scene.h>

namespace {

// Draws all the frames into memory first, then encodes that same list several times with each
// effort, so drawing stays out of the timings. Each call of encode writes one complete file to the
// shared temporary path and hands back its times and size in an Encoded. main collects these,
// prints the medians for each effort, and removes the file at the end or when an encoding fails.
double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  // Of 3 values this is index 1, the middle one; of 4 it is index 2, the upper of the middle two.
  // The list must not be empty, which main ensures with at least one repeat.
  return v[v.size() / 2];
}

// Counts the time of all the process's threads, so only differences between two readings mean
// something here.
double cpu_seconds() {
  timespec t;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

struct Encoded {
  double cpu = 0, wall = 0;
  long long bytes = 0;
};

// False if the file can't be opened, with out untouched, or if the encoder reports an error, with
// out filled in and the message printed.
bool encode(const std::vector<surfkit::AnimationFrame>& frames, surfkit::WebpEffort effort, const char* path,
            Encoded& out) {
  surfkit::FileStream* stream = surfkit::stream_open(path, "wb");
  if (!stream) return false;
  surfkit::EncoderSetup setup;
  setup.width = surfkit::frame_width;
  setup.height = surfkit::frame_height;
  setup.indexed = true;
  setup.frames = static_cast<int>(frames.size());
  setup.out = stream;
  // Both clocks start after the file is opened and before the encoder is made, so its creation and
  // finish are part of the cost.
  const double cpu = cpu_seconds();
  const auto wall = std::chrono::steady_clock::now();
  surfkit::Status status;
  std::unique_ptr<surfkit::FrameEncoder> encoder = surfkit::make_webp_encoder(setup, status, effort);
  // status is tested before each use of encoder: after a failed creation or add, no further call
  // is made on it.
  for (std::size_t i = 0; status && i < frames.size(); ++i) status = encoder->add(frames[i]);
  if (status) status = encoder->finish();
  out.cpu = cpu_seconds() - cpu;
  out.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall).count();
  // Read after finish and while the stream is still open; the clocks have already stopped.
  out.bytes = surfkit::stream_file_size(stream);
  surfkit::stream_close(stream);
  if (!status) std::fprintf(stderr, "%s\n", status.message().c_str());
  return static_cast<bool>(status);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string path = argc > 1 ? argv[1] : SURFKIT_SOURCE_DIR "/examples/scenes/twosurf.toml";
  // atoi gives 0 for text that is no number, and max raises that or a negative count to 1.
  const int count = argc > 2 ? std::max(1, std::atoi(argv[2])) : 72;
  const int repeats = argc > 3 ? std::max(1, std::atoi(argv[3])) : 3;
  surfkit::Scene scene;
  std::vector<std::string> errors;
  // The override gives the scene's animation the same frame count as the loop below.
  if (!surfkit::load_scene_file(path, {{"animation.frames=" + std::to_string(count)}, ""}, scene, errors)) {
    for (const std::string& e : errors) std::fprintf(stderr, "%s\n", e.c_str());
    return 1;
  }
  // Each frame as animate draws it: the screen alone, the scene turned.
  const surfkit::ScreenRenderer screen;
  std::vector<surfkit::AnimationFrame> frames(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    // A new copy for each frame: every view is derived from the scene's original one, not from the
    // frame before.
    surfkit::Scene frame = scene;
    frame.view = surfkit::animation_frame_view(scene.view, scene.animation, i);
    surfkit::AnimationFrame& f = frames[static_cast<std::size_t>(i)];
    f = {surfkit::frame_width, surfkit::frame_height, true, {}};
    if (surfkit::Status s = screen.render(frame, f.pixels); !s) {
      std::fprintf(stderr, "%s\n", s.message().c_str());
      return 1;
    }
  }

  char out[] = "/tmp/webp-bench-XXXXXX.webp";
  // The 5 is the length of ".webp", which mkstemps leaves in place while it fills in the X's. Only
  // the name is needed, since encode opens the path itself, so the descriptor is closed at once.
  const int fd = mkstemps(out, 5);
  if (fd < 0) return 1;
  close(fd);
  struct Trial {
    const char* name;
    surfkit::WebpEffort effort;
  };
  const Trial trials[] = {{"the animations' (method 0, quality 0)", surfkit::WebpEffort{}},
                          {"method 1, quality 50", {1, 50}}};
  std::printf("%d frames of %s, lossless WebP, median of %d encodings:\n", count, path.c_str(), repeats);
  for (const Trial& trial : trials) {
    std::vector<double> cpu, wall;
    long long bytes = 0;
    for (int r = 0; r < repeats; ++r) {
      Encoded e;
      if (!encode(frames, trial.effort, out, e)) {
        unlink(out);
        return 1;
      }
      cpu.push_back(e.cpu);
      wall.push_back(e.wall);
      // The size is taken from the last repeat; only the times go through the median.
      bytes = e.bytes;
    }
    std::printf("  %-40s %7.3f s CPU %7.3f s wall %9lld bytes\n", trial.name, median(cpu), median(wall), bytes);
  }
  unlink(out);
  return 0;
}
