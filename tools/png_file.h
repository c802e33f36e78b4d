// png_file.h: the screen as an indexed PNG, written so that a failure never
// leaves a partial file under the output's name.
#ifndef SURFKIT_TOOLS_PNG_FILE_H
#define SURFKIT_TOOLS_PNG_FILE_H

#include <cstdint>

namespace surfimg {

// Writes width x height colour indices (row by row; the low 4 bits count),
// each pixel enlarged to scale x scale, as a 4-bit palette PNG carrying the 16
// colours of platform/palette.h. The file is written under a temporary name in
// path's directory and renamed onto path only when complete. Returns 1; 0 with
// a one-line reason (no newline) in reason, and no file left behind.
int write_indexed_png(const char* path, const std::uint8_t* pixels, int width, int height, int scale,
                      char* reason, int reason_size);

}  // namespace surfimg

#endif
