// shaded_example: two surfaces in shaded mode, framed by their bounding box.
//
// The demo's left half exactly (view, place, grid, surfaces, ranges, styles),
// except that the cylinder's negative front pattern puts the whole picture in
// shaded mode, the frame is drawn in white, and the files are SHADED.DAT and
// SHADED.IMG.   Usage: shaded_example [--show]
#include "driver/scene.h"
#include "examples/show.h"
#include <surfkit/files/image_file.h>
#include <surfkit/render/renderers.h>

using namespace surfkit;
using namespace twosurf;

int main(int argc, char** argv) {
  surfkit::set_window_title("shaded example");
  example::start_graphics(argc, argv);
  set_scene_camera();
  set_left_half_view();

  SurfaceStyle cylinder_shaded = cylinder_style;
  cylinder_shaded.front_pattern = -1;  // surface 1's front pattern sets the mode of the picture
  render_two_surfaces(cylinder_x, cylinder_y, cylinder_z, cylinder_u_min, cylinder_u_max, cylinder_v_min,
                      cylinder_v_max, cylinder_shaded, helicoid_x, helicoid_y, helicoid_z, helicoid_u_min,
                      helicoid_u_max, helicoid_v_min, helicoid_v_max, helicoid_style, "SHADED", 15);
  save_image("SHADED");

  example::finish_graphics();
  return 0;
}
