// demo_bench: the whole demo scene headless, stage by stage, in a fresh directory.
//   demo_bench [repeats]
// Each run's 2SUP1.DAT and 2SUP1.IMG are checked against the checksums pinned in
// bench/demo_checksums.txt: a guard that speed work changed no output byte.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

#include "demo/scene.h"
#include <surfkit/files/image_file.h>
#include <surfkit/platform/graphics.h>
#include <surfkit/platform/workers.h>
#include <surfkit/view/view_state.h>

using Clock = std::chrono::steady_clock;

namespace {

double ms_since(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

// FNV-1a, 64-bit: small, and enough to notice any changed byte.
std::uint64_t file_checksum(const char* path) {
  // A file that cannot be opened gives no bytes, so the result is then the starting value
  // cbf29ce484222325, not an error.
  std::ifstream in(path, std::ios::binary);
  std::uint64_t h = 0xcbf29ce484222325ull;
  for (std::istreambuf_iterator<char> it(in), end; it != end; ++it) {
    // Through unsigned char, because a signed char of 0x80 or more would sign-extend and flip the
    // upper 56 bits of h as well.
    h ^= static_cast<unsigned char>(*it);
    h *= 0x100000001b3ull;
  }
  return h;
}

// Milliseconds of one run. whole is timed on its own from the start of left, so it also takes in
// the small gaps between stages.
struct Stages {
  double left, meshes, curve, save, whole;
};

Stages run_scene() {
  int driver = surfkit::detect_driver, mode = 0;
  surfkit::initgraph(&driver, &mode, "");
  // The view is process-wide, so it is reset here, before the clock starts, to keep one run's
  // settings out of the next.
  surfkit::view_state = surfkit::ViewState{};
  Stages s{};
  const auto start = Clock::now();
  twosurf::set_scene_camera();
  twosurf::set_left_half_view();
  twosurf::draw_left_half();
  s.left = ms_since(start);
  auto t = Clock::now();
  twosurf::set_right_half_view();
  twosurf::draw_meshes();
  s.meshes = ms_since(t);
  t = Clock::now();
  twosurf::draw_curve();
  s.curve = ms_since(t);
  t = Clock::now();
  surfkit::save_image(twosurf::scene_name);
  s.save = ms_since(t);
  s.whole = ms_since(start);
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  const int repeats = argc > 1 ? std::atoi(argv[1]) : 10;
  std::string pinned_path = std::string(SURFKIT_SOURCE_DIR) + "/bench/demo_checksums.txt";
  unsigned long long pinned_dat = 0, pinned_img = 0;
  if (std::FILE* f = std::fopen(pinned_path.c_str(), "r")) {
    // Both sums must parse, or both become 0, which means "not pinned" below and turns the
    // comparison off.
    if (std::fscanf(f, "2SUP1.DAT %llx 2SUP1.IMG %llx", &pinned_dat, &pinned_img) != 2) pinned_dat = pinned_img = 0;
    std::fclose(f);
  }
  char dir[] = "/tmp/surfkit-demo-XXXXXX";
  // mkdtemp fills in the X's in place, so dir holds the real name for the cleanup. The scene's
  // files have relative names and land here.
  if (!mkdtemp(dir) || chdir(dir) != 0) return 1;
  surfkit::set_window_allowed(false);
  twosurf::use_scene_threads();

  Stages best{1e9, 1e9, 1e9, 1e9, 1e9};
  bool same = true;
  for (int i = 0; i < repeats; ++i) {
    const Stages s = run_scene();
    // Keeps the stages of the fastest run together, not each stage's own minimum: of runs with
    // whole 40 and curve 12, then whole 42 and curve 10, curve prints as 12.
    if (s.whole < best.whole) best = s;
    const std::uint64_t dat = file_checksum("2SUP1.DAT"), img = file_checksum("2SUP1.IMG");
    if (pinned_dat && (dat != pinned_dat || img != pinned_img)) same = false;
    if (i == 0) std::printf("2SUP1.DAT %016llx 2SUP1.IMG %016llx\n", (unsigned long long)dat, (unsigned long long)img);
  }
  rusage ru{};
  getrusage(RUSAGE_SELF, &ru);
  std::printf("threads %d | left half %.2f ms | meshes %.2f ms | curve %.2f ms | image save %.2f ms | "
              "whole %.2f ms | peak RSS %ld KiB | outputs %s\n",
              surfkit::worker_threads(), best.left, best.meshes, best.curve, best.save, best.whole, ru.ru_maxrss,
              pinned_dat ? (same ? "as pinned" : "CHANGED") : "not pinned");
  const std::string cleanup = std::string("rm -rf ") + dir;
  if (std::system(cleanup.c_str()) != 0) return 1;
  // Exit status: 0 for matching or unpinned outputs, 2 for a changed checksum, 1 for a failed
  // setup or cleanup.
  return same ? 0 : 2;
}
