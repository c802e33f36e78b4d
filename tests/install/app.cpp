// app.cpp: a program outside the surfkit tree, built against the installed
// package: it sets up the camera, projects two points, plots them on the
// headless screen, saves it, and checks the saved image byte for byte. It has a
// view/real.h of its own, found beside the package's <surfkit/view/real.h>.
#include <cstdio>
#include <vector>

#include <surfkit/files/image_file.h>
#include <surfkit/files/png_file.h>
#include <surfkit/platform/graphics.h>
#include <surfkit/view/failure.h>
#include <surfkit/view/projection.h>
#include <surfkit/view/real.h>
#include <surfkit/view/view_state.h>

#include <view/real.h>  // the program's own, through its include path

static_assert(consumer::own_view_real == 1, "the program's own view/real.h");
static_assert(sizeof(surfkit::Real) == sizeof(long double), "the package's view/real.h");

static int fail(const char* what) {
  std::fprintf(stderr, "app: %s\n", what);
  return 1;
}

int main() {
  using namespace surfkit;
  set_window_allowed(false);
  int driver = detect_driver, mode = 0;
  initgraph(&driver, &mode, "");
  if (graphresult() != graph_ok) return fail("initgraph failed");

  // Half a pixel in from (320, 240): the origin's picture-plane coordinates are
  // zero only up to rounding, and truncation must not drop them to 319 or 239.
  view_state.screen_cx = Real(320.5);
  view_state.screen_cy = Real(240.5);
  setup_camera();

  // The origin lies on the line of sight through the picture plane's origin.
  Word ox, oy;
  world_to_screen(0, 0, 0, ox, oy);
  if (ox != 320 || oy != 240) return fail("the origin is not drawn at the picture's centre");
  // A unit up the z axis is drawn straight above it, at most 20 pixels (one unit
  // at the scale) and, foreshortened by the eye at 10000 and the plane at 2000,
  // at least 20 * 0.8 * cos(elevation) > 15 pixels.
  Word ux, uy;
  world_to_screen(0, 0, 1, ux, uy);
  if (ux != 320 || uy < 220 || uy > 225) return fail("a point above the origin is not drawn above it");

  plot_point_color(0, 0, 0, 14);
  plot_point_color(0, 0, 1, 10);
  if (!save_image("APP")) return fail(failure_reason());
  // The PNG writer links for a program of its own, libpng and all, where the package has it.
  if (png_available() && !save_png("app_screen.png", 1)) return fail(failure_reason());
  closegraph();

  std::FILE* file = std::fopen("APP.IMG", "rb");
  if (!file) return fail("APP.IMG is missing");
  std::vector<unsigned char> bytes(frame_width * frame_height + 1);
  const std::size_t got = std::fread(bytes.data(), 1, bytes.size(), file);
  std::fclose(file);
  if (got != static_cast<std::size_t>(frame_width * frame_height)) return fail("APP.IMG is not one screen long");
  for (std::size_t k = 0; k < got; ++k) {
    const unsigned char want = k == 240 * 640 + 320 ? 14 : k == std::size_t(uy) * 640 + 320 ? 10 : 0;
    if (bytes[k] != want) return fail("APP.IMG holds other pixels than the two plotted");
  }
  std::puts("app: ok");
  return 0;
}
