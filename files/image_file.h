// image_file.h: the screen image file: one byte per pixel (the colour index),
// rows from the top, getmaxx() + 1 bytes a row, no header. Byte 255 ends a
// picture when it is read back.
#ifndef SURFKIT_FILES_IMAGE_FILE_H
#define SURFKIT_FILES_IMAGE_FILE_H

#include <cstddef>
#include <cstdint>

#include <surfkit/view/real.h>

namespace surfkit {

constexpr const char* image_extension = ".IMG";
// The byte that ends a picture when it is read back.
constexpr unsigned char image_end_mark = 255;

// Results and failure reasons as in view/failure.h.

// Writes the whole screen to derive_file_name(name, ".IMG"); 1, or 0 when it
// cannot be created or written completely.
Word save_image(const char* name);
// Paints the file back onto the screen, laid out by the current width; 1, or 0
// when it cannot be opened or a read fails.
Word load_image(const char* name);
// The one painting rule of an image's bytes: bytes[i] becomes pixel first + i of
// the screen, laid out by the current width, handed to putpixel as a signed byte
// (putpixel keeps its low 4 bits), up to the first end mark. The bytes painted:
// count when none is the mark.
std::size_t paint_image_bytes(const unsigned char* bytes, std::size_t count, std::int64_t first);

}  // namespace surfkit

#endif
