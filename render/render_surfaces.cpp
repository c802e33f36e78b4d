// render_surfaces.cpp: any number of surfaces as one shaded picture, with or
// without a depth buffer.
#include <cerrno>
#include <vector>

#include <surfkit/files/file_name.h>
#include <surfkit/files/settings_file.h>
#include <surfkit/render/render_local.h>
#include <surfkit/render/renderers.h>
#include <surfkit/view/failure.h>

namespace surfkit {

// Gathers the surfaces into parallel lists of patches and styles and has render_patch_picture
// paint them as one picture. A result other than 1 goes straight back to the caller; a lone
// surface, once painted, also has its settings saved from the box and distances of that painting.
Word render_surfaces(const ShadedSurface* surfaces, int count, const char* name, Word box_color,
                     DepthBuffer* depth) {
  const char* routine = count == 1 ? "render_surface" : count == 2 ? "render_two_surfaces" : "render_surfaces";
  // At least one surface is needed, as styles[0] is read below whatever the count.
  if (!surfaces || count < 1 || count > shaded_surface_limit) {
    set_failure(routine, "a surface count out of range", nullptr, 0);
    return -1;
  }
  std::vector<SurfacePatches> patches;
  std::vector<SurfaceStyle> styles;
  patches.reserve(static_cast<std::size_t>(count));
  styles.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    const ShadedSurface& s = surfaces[i];
    // Numbered from 1 because the painter takes styles[k - 1] for surface k: i = 2 gives number 3,
    // painted with styles[2].
    patches.push_back({{s.x, s.y, s.z}, s.u_min, s.u_max, s.v_min, s.v_max, static_cast<Word>(i + 1)});
    styles.push_back(s.style);
  }
  Box box;
  CornerDistances distances;
  const Word result = render_patch_picture(patches.data(), count, box, styles.data(), count,
                                           styles[0].front_pattern < 0, name, box_color, distances, routine, depth);
  if (result != 1 || count != 1) return result;
  // As render_surface: the one surface's view recorded.
  errno = 0;
  if (save_settings(name, styles[0], box_color, box, distances) == 1) return 1;
  // Kept before derive_file_name runs, which could change errno.
  const int error = errno;
  char file_name[file_name_capacity];
  if (!derive_file_name(name, settings_extension, file_name)) file_name[0] = '\0';
  set_failure(routine, "painted, but cannot save the settings file", file_name, error);
  return painted_without_settings;
}

}  // namespace surfkit
