// render_surface.cpp: one surface shaded, its box handed to the caller, its view recorded.
#include <surfkit/files/settings_file.h>
#include <surfkit/render/render_local.h>
#include <surfkit/render/renderers.h>

namespace surfkit {

Word render_surface(SurfaceFn surf_x, SurfaceFn surf_y, SurfaceFn surf_z, Real u_min, Real u_max, Real v_min,
                    Real v_max, Box& box, SurfaceStyle style, const char* name, Word box_color) {
  const SurfacePatches surface = {surf_x, surf_y, surf_z, u_min, u_max, v_min, v_max, 1};
  CornerDistances distances;
  // One style for every record, so the records' surface_id plays no part.
  const Word result = render_patch_picture(&surface, 1, box, style, style, style.front_pattern < 0, name,
                                           box_color, distances);
  if (result == 1) save_settings(name, style, box_color, box, distances);  // its result is not used
  return result;
}

}  // namespace surfkit
