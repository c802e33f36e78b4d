// settings_file.h: the view settings file, 438 bytes: 9 words then 42 Reals.
#ifndef SURFKIT_FILES_SETTINGS_FILE_H
#define SURFKIT_FILES_SETTINGS_FILE_H

#include "view/real.h"
#include "view/view_state.h"

namespace surfkit {

constexpr int settings_file_bytes = 438;

// Distances from the eye point to the box corners d000 .. d111 (x slowest,
// each coordinate's minimum before its maximum) and their greatest value.
struct CornerDistances {
  Real max_corner_distance;
  Real corner_distance[8];
};

// Writes style, box_color, box, distances and the whole view_state to
// derive_file_name(name, ".CFG"); 1, or 0 when it cannot be written.
Word save_settings(const char* name, SurfaceStyle style, Word box_color, Box box, CornerDistances distances);

// Reads such a file: the first 24 values into the destinations, the other 27
// into view_state (no set-up follows). 0, changing nothing, when the file
// cannot be opened or is shorter than a settings file.
Word load_settings(const char* name, SurfaceStyle& style, Word& box_color, Box& box, CornerDistances& distances);

}  // namespace surfkit

#endif
