// main.cpp: twosurf, the demo program. It draws the scene, saves it, and with no
// arguments waits for a key before leaving graphics mode. It prints only its
// usage (--help, -h) and, on standard error, one line when the picture or the
// image file could not be made.
#include <cstdio>
#include <cstring>

#include "demo/scene.h"
#include <surfkit/platform/graphics.h>

namespace {

constexpr int exit_done = 0;
constexpr int exit_failed = 1;  // the shaded picture or 2SUP1.IMG could not be made

void print_usage() {
  std::printf(
      "usage: twosurf [ARGUMENT...]\n"
      "       twosurf --help\n"
      "\n"
      "Draws the demo scene: a cylinder and a helicoid passing through each other, shaded\n"
      "on the left half of the screen, as wire meshes with their intersection curve on the\n"
      "right. Writes the patch file 2SUP1.DAT and the screen image 2SUP1.IMG (one byte a\n"
      "pixel, 640x480) into the current directory. With no argument it then waits for a\n"
      "key; with any other argument it ends at once after drawing.\n"
      "\n"
      "  -h, --help  prints this text and draws nothing\n"
      "\n"
      "Exit status: %d done, %d the picture or the image file could not be made (one line\n"
      "on standard error says why; what was drawn is still saved).\n",
      exit_done, exit_failed);
}

bool asks_for_help(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) return true;
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (asks_for_help(argc, argv)) {
    print_usage();
    return exit_done;
  }
  twosurf::use_scene_threads();
  twosurf::init_graphics();  // the result is not examined: every step runs regardless
  char problem[1200];
  const bool made = twosurf::draw_scene(problem, sizeof problem) == 1;
  if (!made) std::fprintf(stderr, "twosurf: %s\n", problem);
  if (argc == 1) {
    surfkit::getch();
    surfkit::closegraph();
  }
  return made ? exit_done : exit_failed;
}
