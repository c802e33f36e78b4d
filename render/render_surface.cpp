// render_surface.cpp: one surface shaded, its box handed to the caller, its view recorded.
#include <cerrno>

#include <surfkit/files/file_name.h>
#include <surfkit/files/settings_file.h>
#include <surfkit/render/render_local.h>
#include <surfkit/render/renderers.h>
#include <surfkit/view/failure.h>

namespace surfkit {

Word render_surface(SurfaceFn surf_x, SurfaceFn surf_y, SurfaceFn surf_z, Real u_min, Real u_max, Real v_min,
                    Real v_max, Box& box, SurfaceStyle style, const char* name, Word box_color) {
  const SurfacePatches surface = {surf_x, surf_y, surf_z, u_min, u_max, v_min, v_max, 1};
  CornerDistances distances;
  // One style for every record, so the records' surface_id plays no part.
  const Word result = render_patch_picture(&surface, 1, box, &style, 1, style.front_pattern < 0, name, box_color,
                                           distances, "render_surface");
  if (result != 1) return result;
  errno = 0;
  if (save_settings(name, style, box_color, box, distances) == 1) return 1;
  const int error = errno;
  char file_name[file_name_capacity];
  if (!derive_file_name(name, settings_extension, file_name)) file_name[0] = '\0';
  set_failure("render_surface", "painted, but cannot save the settings file", file_name, error);
  return painted_without_settings;
}

}  // namespace surfkit
