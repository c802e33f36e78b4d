// picture.h: an image file read from the exact path given, and painted onto the
// screen the way load_image paints one on a cleared screen.
#ifndef SURFKIT_TOOLS_PICTURE_H
#define SURFKIT_TOOLS_PICTURE_H

#include <cstdint>

#include <surfkit/platform/graphics.h>

namespace surfimg {

// Bytes of a whole screen in the image file: one per pixel, 640 a row.
constexpr std::int64_t screen_bytes = std::int64_t{surfkit::frame_width} * surfkit::frame_height;

// The part of an image file that reaches the screen.
struct Picture {
  std::uint8_t bytes[screen_bytes];  // the file's first bytes, as stored
  std::int64_t painted;              // how many of them are painted: up to the end mark, the file's end or a screen
  bool short_file;                   // the file holds fewer bytes than a whole screen
};

// Reads the file at path, taken literally (no file-name rule). Returns 1; 0 with
// a one-line reason (no newline) in reason when it is missing, not a regular
// file, cannot be opened or a read fails.
int read_picture(const char* path, Picture* picture, char* reason, int reason_size);

// Paints the picture in graphics mode with putpixel; the rest of the screen is
// left as it is (cleared after initgraph).
void paint_picture(const Picture& picture);

// surfimg's png: reads the image file at image (as read_picture) into picture and
// writes it as a PNG at out (save_png's rules: "-" for standard output, a device
// or FIFO written into, a regular file saved safely), showing what load_image
// would paint on a cleared screen; starts headless graphics and closes it. An
// out that is the image file itself (links followed) is refused before anything
// is read or written. Returns 1; 0 with a one-line reason (no newline) in reason.
int image_to_png(const char* image, const char* out, int scale, Picture* picture, char* reason, int reason_size);

}  // namespace surfimg

#endif
