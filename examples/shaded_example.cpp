// shaded_example: two surfaces in shaded mode, framed by their bounding box.
//
// The demo's left half exactly (view, place, grid, surfaces, ranges, styles),
// except that the cylinder's negative front pattern puts the whole picture in
// shaded mode, the frame is drawn in white, and the files are SHADED.DAT and
// SHADED.IMG.
//   Usage: shaded_example [--show]   (--show: in a window, until a key is pressed)
// Exit status 0, or 1 after printing why a file could not be written.
#include <cstdio>
#include <cstring>

#include <surfkit/files/image_file.h>
#include <surfkit/platform/graphics.h>
#include <surfkit/render/renderers.h>
#include <surfkit/view/failure.h>
#include <surfkit/view/view_state.h>

using namespace surfkit;

// The demo's surfaces. A cylinder of radius 3 (a 32-bit float, multiplied in
// after the cosine or sine) about the z-axis, u the angle, v the height...
constexpr Real radius = Real(3.0f);
Real cylinder_x(Real u, Real) { return radius * real_cos(u); }
Real cylinder_y(Real u, Real) { return radius * real_sin(u); }
Real cylinder_z(Real, Real v) { return v; }
// ...and a helicoid about the same axis: u is angle and height, v the signed
// distance from the axis.
Real helicoid_x(Real u, Real v) { return v * real_cos(u); }
Real helicoid_y(Real u, Real v) { return v * real_sin(u); }
Real helicoid_z(Real u, Real) { return u; }

int main(int argc, char** argv) {
  // Headless unless --show asks for the window.
  set_window_title("shaded example");
  set_window_allowed(argc > 1 && std::strcmp(argv[1], "--show") == 0);
  int driver = detect_driver, mode = 0;
  initgraph(&driver, &mode, "");

  // The demo's camera, then the left half's centre (16-bit divisions, as the
  // demo does them), scale and 50 x 50 grid.
  view_state.view_dir = {2, 1, 1};
  setup_camera();
  view_state.screen_cx = static_cast<Word>(getmaxx() / 4);
  view_state.screen_cy = static_cast<Word>(getmaxy() / 2);
  view_state.scale = 25;
  view_state.steps_u = view_state.steps_v = 50;

  // Outlines black, fronts red (cylinder) or cyan (helicoid); surface 1's
  // negative front pattern shades the whole picture.
  const SurfaceStyle cylinder_style = {0, 0, 4, 0, 4, 0, -1, 85};
  const SurfaceStyle helicoid_style = {0, 0, 3, 0, 3, 0, 255, 85};
  // 3.14, not pi: the cylinder keeps a gap of about 0.0032 radians.
  const Word painted = render_two_surfaces(cylinder_x, cylinder_y, cylinder_z, Real(-3.14), Real(3.14), -7, 7,
                                           cylinder_style, helicoid_x, helicoid_y, helicoid_z, -7, 7, -7, 7,
                                           helicoid_style, "SHADED", 15);
  if (painted != 1 || !save_image("SHADED")) {
    std::fprintf(stderr, "shaded_example: %s\n", failure_reason());
    closegraph();
    return 1;
  }

  if (window_shown()) getch();
  closegraph();
  return 0;
}
