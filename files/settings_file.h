// settings_file.h: the view settings file, 438 bytes: 9 words then 42 Reals, no
// header, no gaps (words and Reals as in files/codec.h).
//   offset   0  words: the SurfaceStyle in its order, then box_color
//   offset  18  Reals: x_min x_max y_min y_max z_min z_max, max_corner_distance,
//                      corner_distance[0..7]
//   offset 168  Reals: the view state: eye_distance plane_distance view_normal.xyz
//                      plane_offset up_axis.xyz right_axis.xyz view_dir.xyz
//                      screen_cx screen_cy scale sample_step eye_point.xyz
//                      plane_point.xyz steps_u steps_v
#ifndef SURFKIT_FILES_SETTINGS_FILE_H
#define SURFKIT_FILES_SETTINGS_FILE_H

#include <surfkit/files/codec.h>
#include <surfkit/view/real.h>
#include <surfkit/view/view_state.h>

namespace surfkit {

constexpr const char* settings_extension = ".CFG";

constexpr int settings_word_count = 9;
constexpr int settings_real_count = 42;  // 15 of the rendering, 27 of the view state
constexpr int settings_file_bytes = settings_word_count * word_bytes + settings_real_count * real_bytes;
static_assert(settings_file_bytes == 438);

// Distances from the eye point to the box corners d000 .. d111 (x slowest,
// each coordinate's minimum before its maximum) and their greatest value.
struct CornerDistances {
  Real max_corner_distance;
  Real corner_distance[8];
};

// Results and failure reasons as in view/failure.h.

// Writes style, box_color, box, distances and the whole view_state to
// derive_file_name(name, ".CFG"); 1, or 0 when it cannot be written completely.
// A failed save keeps the previous file (files/safe_save.h).
Word save_settings(const char* name, SurfaceStyle style, Word box_color, Box box, CornerDistances distances);

// Reads such a file: the first 24 values into the destinations, the other 27
// into view_state (no set-up follows). 0, changing nothing, when the file
// cannot be opened or read, is shorter than a settings file, or holds a view no
// renderer can use (settings_view_usable; the reason is recorded); bytes after
// the first 438 are not read. The box and the distances load as stored.
Word load_settings(const char* name, SurfaceStyle& style, Word& box_color, Box& box, CornerDistances& distances);

// A view that projection and stepping can use, judged only in the fields they
// read: view_normal, eye_point, plane_point, plane_offset, right_axis, up_axis,
// scale, screen_cx, screen_cy, view_dir, eye_distance, sample_step, steps_u and
// steps_v each a finite number in a valid x87 encoding (no NaN, infinity,
// unnormal, pseudo-NaN or pseudo-infinity), both step counts at least 1, and
// view_dir not zero. plane_distance, read only by setup_camera, is not judged.
bool settings_view_usable(const ViewState& view);

}  // namespace surfkit

#endif
