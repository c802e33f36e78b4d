// main.cpp: twosurf, the demo program. It draws the scene, saves it, and with no
// arguments waits for a key before leaving graphics mode. Nothing is printed.
#include "driver/scene.h"
#include <surfkit/platform/graphics.h>

int main(int argc, char**) {
  twosurf::use_scene_threads();
  twosurf::init_graphics();  // the result is not examined: every step runs regardless
  twosurf::draw_scene();
  if (argc == 1) {
    surfkit::getch();
    surfkit::closegraph();
  }
  return 0;
}
