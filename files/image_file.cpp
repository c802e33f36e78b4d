// image_file.cpp: save_image and load_image.
#include "files/image_file.h"

#include "files/file_name.h"
#include "files/stream.h"
#include "platform/graphics.h"
#include "view/constants.h"

namespace surfkit {

Word save_image(const char* name) {
  char file_name[file_name_capacity];
  if (!derive_file_name(name, image_extension, file_name)) return 0;
  const int max_x = getmaxx(), max_y = getmaxy();
  FileStream* file = stream_open(file_name, "wb");
  if (!file) return 0;
  for (int y = 0; y <= max_y; ++y) {
    for (int x = 0; x <= max_x; ++x) {
      const unsigned char byte = static_cast<unsigned char>(getpixel(static_cast<Word>(x), static_cast<Word>(y)) & 0xFF);
      stream_write(file, &byte, 1);
    }
  }
  return stream_close(file) ? 1 : 0;
}

Word load_image(const char* name) {
  char file_name[file_name_capacity];
  if (!derive_file_name(name, image_extension, file_name)) return 0;
  FileStream* file = stream_open(file_name, "rb");
  if (!file) return 0;
  const std::int64_t width = getmaxx() + 1;
  const std::int64_t rows = getmaxy() + 1;
  // The counter stops once its row passes the bottom: nothing further could be drawn.
  for (std::int64_t k = 0; k / width < rows; ++k) {
    unsigned char byte = image_end_mark;  // the end of the file counts as the end mark
    stream_read(file, &byte, 1);
    if (byte == image_end_mark) break;
    // The byte reaches putpixel as a signed 8-bit value, so bytes above 127 arrive negative.
    putpixel(static_cast<Word>(k % width), static_cast<Word>(k / width),
             static_cast<Word>(static_cast<signed char>(byte)));
  }
  const bool failed = stream_failed(file);
  stream_close(file);
  return failed ? 0 : 1;
}

}  // namespace surfkit
