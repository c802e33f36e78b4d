// png_file.h: pictures as indexed PNG files: 4 bits a pixel, the 16 colours of
// platform/palette.h, each pixel enlarged to scale x scale.
//
// The calls are always declared. The library writes PNGs only when it was built
// with libpng (png_available() tells); without it every writing call fails with
// the reason "save_png: PNG output is not built in (no libpng)".
//
// Where a PNG goes, by what path names:
//   "-"                          standard output;
//   a device, FIFO or socket     written into directly, as a shell's '>' would;
//   a regular file or a new name a safe save (files/safe_save.h): the file appears
//                                only when complete, a link is saved through to
//                                its target, an existing file keeps its mode and owner;
//   a directory                  refused.
// Results: 1 when written; 0 when not, with the reason in failure_reason(),
// e.g. "save_png: cannot write out.png: No space left on device".
#ifndef SURFKIT_FILES_PNG_FILE_H
#define SURFKIT_FILES_PNG_FILE_H

#include <cstdint>
#include <vector>

namespace surfkit {

// The largest width or height of a PNG written, in pixels after enlarging.
constexpr int png_max_side = 1000000;

// 1 when this build of the library writes PNGs, 0 when it was built without libpng.
int png_available();

// Writes the screen (frame_pixels(), 640 x 480) as a PNG at path. 1 or 0 as above;
// 0 also when scale is below 1 or makes a side longer than png_max_side.
int save_png(const char* path, int scale);

// Writes width x height colour indices, row by row from the top (only the low 4
// bits of each count), as a PNG at path. 1 or 0 as save_png.
int write_png(const char* path, const std::uint8_t* indices, int width, int height, int scale);

// The PNG write_png would write, into out (emptied on failure), for a caller
// that keeps it in memory. 1 or 0 as write_png.
int encode_png_bytes(const std::uint8_t* indices, int width, int height, int scale, std::vector<unsigned char>& out);

// 1 when both paths exist and name one file (same device and inode, links
// followed), so that writing one would destroy the other; "-" stands for
// standard output. 0 otherwise. Sets no failure reason.
int same_file(const char* a, const char* b);

}  // namespace surfkit

#endif
