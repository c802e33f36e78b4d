// patch_picture.cpp: the course both shaded renderers take, from creating the
// patch file to the frame's second drawing.
#include <surfkit/files/file_name.h>
#include <surfkit/render/patch_file.h>
#include <surfkit/render/render_local.h>

namespace surfkit {

Word render_patch_picture(const SurfacePatches* surfaces, int surface_count, Box& box, SurfaceStyle style_1,
                          SurfaceStyle style_2, bool shaded, const char* name, Word box_color,
                          CornerDistances& distances) {
  char file_name[file_name_capacity];
  if (!derive_file_name(name, patch_extension, file_name)) return -1;
  FileStream* file = stream_open(file_name, "wb");
  if (!file) return -1;

  start_box(surfaces[0], box);
  bool written = true;
  for (int i = 0; i < surface_count && written; ++i) written = write_surface_patches(file, surfaces[i], box) == 1;
  // A patch file that did not reach the disk whole is not painted.
  if (!stream_close(file) || !written) return -1;

  file = stream_open(file_name, "r+b");
  if (!file) return -1;
  sort_patch_file(file, file_name);

  distances = box_corner_distances(box);
  draw_box_frame(box, distances, box_color, false);
  paint_patch_file(file, file_name, style_1, style_2, shaded);
  stream_close(file);  // the scratch file's fate no longer changes the picture
  draw_box_frame(box, distances, box_color, true);
  return 1;
}

}  // namespace surfkit
