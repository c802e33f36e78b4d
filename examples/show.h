// show.h: what both examples share: graphics headless, or in a window with --show.
#ifndef SURFKIT_EXAMPLES_SHOW_H
#define SURFKIT_EXAMPLES_SHOW_H

#include <cstring>

#include <surfkit/platform/graphics.h>

namespace example {

// Enters graphics mode; the window opens only when --show was asked for.
inline bool start_graphics(int argc, char** argv) {
  const bool show = argc > 1 && std::strcmp(argv[1], "--show") == 0;
  surfkit::set_window_allowed(show);
  int driver = surfkit::detect_driver, mode = 0;
  surfkit::initgraph(&driver, &mode, "");
  return show;
}

// With a window, waits there for a key; then leaves graphics mode.
inline void finish_graphics() {
  if (surfkit::window_shown()) surfkit::getch();
  surfkit::closegraph();
}

}  // namespace example

#endif
