// render_two_surfaces.cpp: two surfaces as one shaded picture.
#include <surfkit/render/render_local.h>
#include <surfkit/render/renderers.h>

namespace surfkit {

Word render_two_surfaces(SurfaceFn s1_x, SurfaceFn s1_y, SurfaceFn s1_z, Real s1_u_min, Real s1_u_max,
                         Real s1_v_min, Real s1_v_max, SurfaceStyle s1_style, SurfaceFn s2_x, SurfaceFn s2_y,
                         SurfaceFn s2_z, Real s2_u_min, Real s2_u_max, Real s2_v_min, Real s2_v_max,
                         SurfaceStyle s2_style, const char* name, Word box_color) {
  const SurfacePatches surfaces[2] = {
      {s1_x, s1_y, s1_z, s1_u_min, s1_u_max, s1_v_min, s1_v_max, 1},
      {s2_x, s2_y, s2_z, s2_u_min, s2_u_max, s2_v_min, s2_v_max, 2},
  };
  // Surface 1's front pattern chooses the mode of the whole picture.
  const bool shaded = s1_style.front_pattern < 0;
  Box box;
  CornerDistances distances;
  const SurfaceStyle styles[2] = {s1_style, s2_style};
  return render_patch_picture(surfaces, 2, box, styles, 2, shaded, name, box_color, distances,
                              "render_two_surfaces");
}

}  // namespace surfkit
