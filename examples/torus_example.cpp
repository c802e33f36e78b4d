// torus_example: one surface, shaded, with its view recorded and restored.
//
// Renders a torus in shaded mode with its bounding-box frame, adds the axes and
// the origin, and saves TORUS.IMG (render_surface also leaves TORUS.DAT and the
// settings file TORUS.CFG). Then it moves the camera elsewhere, restores the
// saved view from TORUS.CFG, draws the torus's wire mesh over the picture in the
// very same place, and saves TORUSW.IMG.
//   Usage: torus_example [--show]   (--show: in a window, until a key is pressed)
// Exit status 0, or 1 after printing why a file could not be written or read.
#include <cstdio>
#include <cstring>

#include <surfkit/files/image_file.h>
#include <surfkit/files/settings_file.h>
#include <surfkit/platform/graphics.h>
#include <surfkit/render/renderers.h>
#include <surfkit/view/axes.h>
#include <surfkit/view/failure.h>
#include <surfkit/view/projection.h>
#include <surfkit/view/view_state.h>
#include <surfkit/wire/wireframe.h>

using namespace surfkit;

// x = (3 + cos v) cos u, y = (3 + cos v) sin u, z = sin v: a ring of radius 3.
Real torus_x(Real u, Real v) { return (3 + real_cos(v)) * real_cos(u); }
Real torus_y(Real u, Real v) { return (3 + real_cos(v)) * real_sin(u); }
Real torus_z(Real, Real v) { return real_sin(v); }

// Prints why the last toolkit call failed and leaves graphics mode; returns 1.
int fail() {
  std::fprintf(stderr, "torus_example: %s\n", failure_reason());
  closegraph();
  return 1;
}

int main(int argc, char** argv) {
  // Headless unless --show asks for the window.
  set_window_title("torus example");
  set_window_allowed(argc > 1 && std::strcmp(argv[1], "--show") == 0);
  int driver = detect_driver, mode = 0;
  initgraph(&driver, &mode, "");

  // The view: start values, the camera derived, then the picture's place and grid.
  view_state = ViewState{};
  setup_camera();
  view_state.screen_cx = 320;
  view_state.screen_cy = 240;
  view_state.scale = 45;
  view_state.steps_u = view_state.steps_v = 24;

  const Real u_min = 0, u_max = Real(6.28), v_min = 0, v_max = Real(6.28);
  // Fronts shaded yellow on blue (a negative front pattern), backs half-toned.
  const SurfaceStyle style = {15, 8, 14, 1, 9, 0, -1, 85};
  Box box;  // receives the torus's bounding box
  if (render_surface(torus_x, torus_y, torus_z, u_min, u_max, v_min, v_max, box, style, "TORUS.X", 7) != 1)
    return fail();
  draw_axes(5, 2);
  plot_point_color(0, 0, 0, 15);
  if (!save_image("TORUS")) return fail();

  // Another camera...
  view_state = ViewState{};
  view_state.view_dir = {-1, 2, Real(0.5)};
  setup_camera();
  // ...and the saved one back: load_settings restores the camera itself, so no
  // setup_camera follows.
  SurfaceStyle saved_style;
  Word saved_box_color;
  Box saved_box;
  CornerDistances saved_distances;
  if (!load_settings("TORUS.X", saved_style, saved_box_color, saved_box, saved_distances)) return fail();

  setcolor(12);
  draw_wireframe(torus_x, torus_y, torus_z, u_min, u_max, v_min, v_max);
  if (!save_image("TORUSW")) return fail();

  if (window_shown()) getch();
  closegraph();
  return 0;
}
