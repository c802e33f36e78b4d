// image_file.h: the screen image file: one byte per pixel (the colour index),
// rows from the top, getmaxx() + 1 bytes a row, no header. Byte 255 ends a
// picture when it is read back.
#ifndef SURFKIT_FILES_IMAGE_FILE_H
#define SURFKIT_FILES_IMAGE_FILE_H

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

}  // namespace surfkit

#endif
