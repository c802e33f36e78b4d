// patch_picture.cpp: the course both shaded renderers take, from creating the
// patch file to the frame's second drawing.
//
// The patch file is this call's own from creation to painting: an unnamed file
// beside NAME.DAT (files/safe_save.h), filled, sorted and counted through its
// descriptor, and named NAME.DAT only once sorted. Runs at once in one directory
// never read each other's patches, and NAME.DAT is always one run's whole file.
#include <sys/resource.h>
#include <sys/statvfs.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <vector>

#include <surfkit/files/file_name.h>
#include <surfkit/files/safe_save.h>
#include <surfkit/render/patch_file.h>
#include <surfkit/render/render_local.h>
#include <surfkit/view/failure.h>

namespace surfkit {

namespace {

// How many records the grid of one surface gives: columns times rows, each the
// largest whole number not above its step count + 1/2; none where the grid makes no patch.
Real grid_records(const SurfacePatches& s) {
  if (!grid_makes_patches(s)) return 0;
  return std::floor(view_state.steps_u + Real(0.5)) * std::floor(view_state.steps_v + Real(0.5));
}

// Refuses, with the reason recorded, a grid that cannot be written whole: step
// counts that are not finite, or records beyond the free space of the file's
// filesystem or the process's file-size limit. Nothing is written before it.
bool patch_file_fits(int descriptor, const SurfacePatches* surfaces, int surface_count, const char* routine,
                     const char* file_name) {
  if (!std::isfinite(view_state.steps_u) || !std::isfinite(view_state.steps_v)) {
    set_failure(routine, "step counts that are not finite", nullptr, 0);
    return false;
  }
  Real records = 0;
  for (int i = 0; i < surface_count; ++i) records += grid_records(surfaces[i]);
  const Real bytes = records * patch_record_bytes;
  char what[96];
  struct statvfs fs;
  if (fstatvfs(descriptor, &fs) == 0 && bytes > Real(fs.f_bavail) * Real(fs.f_frsize)) {
    std::snprintf(what, sizeof what, "no room for %.0Lf patch records on the filesystem of", records);
    set_failure(routine, what, file_name, 0);
    return false;
  }
  struct rlimit limit;
  if (getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY && bytes > Real(limit.rlim_cur)) {
    std::snprintf(what, sizeof what, "%.0Lf patch records exceed the file-size limit for", records);
    set_failure(routine, what, file_name, 0);
    return false;
  }
  return true;
}

}  // namespace

Word render_patch_picture(const SurfacePatches* surfaces, int surface_count, Box& box, const SurfaceStyle* styles,
                          int style_count, bool shaded, const char* name, Word box_color,
                          CornerDistances& distances, const char* routine, DepthBuffer* depth) {
  char file_name[file_name_capacity];
  if (!name_file(routine, name, patch_extension, file_name)) return -1;
  SafeSave save;
  FileStream* file = safe_save_begin(file_name, save);
  if (!file) {
    set_failure(routine, "cannot create", file_name, errno);
    return -1;
  }
  if (!patch_file_fits(save.descriptor, surfaces, surface_count, routine, file_name)) {
    safe_save_abort(save);
    return -1;
  }

  start_box(surfaces[0], box);
  PatchDepthTable depths;
  Real records = 0;
  for (int i = 0; i < surface_count; ++i) records += grid_records(surfaces[i]);
  PatchDepthTable* kept = depth && records <= Real(patch_depth_table_limit) ? &depths : nullptr;
  if (kept) {
    // Room for every record, and for the row and column more that rounding at
    // a step count's half could walk; pages never filled are never touched.
    Real room = 0;
    for (int i = 0; i < surface_count; ++i)
      if (grid_makes_patches(surfaces[i]))
        room += (std::floor(view_state.steps_u + Real(0.5)) + 1) * (std::floor(view_state.steps_v + Real(0.5)) + 1);
    depths.entries.resize(static_cast<std::size_t>(room));
  }
  bool written = true;
  for (int i = 0; i < surface_count && written; ++i)
    written = write_surface_patches(file, surfaces[i], box, kept) == 1;
  // A patch file that did not reach the disk whole is not painted.
  written = written && stream_flush(file) == 1;
  if (!written) {
    const int error = errno;
    safe_save_abort(save);
    set_failure(routine, "cannot write", file_name, error);
    return -1;
  }
  RecordIndex first_hiding = first_hiding_unknown;
  sort_patch_file(file, &first_hiding);
  if (!safe_save_publish(save)) {
    set_failure(routine, "cannot write", file_name, errno);
    stream_close(file);
    return -1;
  }

  distances = box_corner_distances(box);
  draw_box_frame(box, distances, box_color, false);
  if (depth) {
    // Tested against the buffer as this picture found it, so that its own
    // patches still cover each other in the painter's order.
    if (depth->reach.size() != std::size_t{frame_width} * frame_height) clear_depth_buffer(*depth);
    const std::vector<double> earlier = depth->painted ? depth->depth : std::vector<double>{};
    const DepthTarget target = {depth, earlier.empty() ? nullptr : earlier.data()};
    index_patch_depths(depths);
    paint_patch_file(file, styles, style_count, shaded, kept, &target, first_hiding);
    mark_depth_painted(*depth);  // once, not per pixel: painting may be shared out over threads
  } else {
    paint_patch_file(file, styles, style_count, shaded, nullptr, nullptr, first_hiding);
  }
  stream_close(file);  // the scratch file's fate no longer changes the picture
  draw_box_frame(box, distances, box_color, true);
  return 1;
}

}  // namespace surfkit
