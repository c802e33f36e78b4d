// image_file.cpp: save_image and load_image.
#include <surfkit/files/image_file.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

#include <surfkit/files/file_name.h>
#include <surfkit/files/safe_save.h>
#include <surfkit/files/stream.h>
#include <surfkit/platform/graphics.h>
#include <surfkit/view/failure.h>

namespace surfkit {

// Bytes are moved a screen row's worth at a time; the layout does not depend on it.
constexpr std::size_t chunk_bytes = frame_width;

Word save_image(const char* name) {
  char file_name[file_name_capacity];
  if (!name_file("save_image", name, image_extension, file_name)) return 0;
  const int max_x = getmaxx(), max_y = getmaxy();
  SafeSave save;
  FileStream* file = safe_save_begin(file_name, save);
  if (!file) {
    set_failure("save_image", "cannot create", file_name, errno);
    return 0;
  }
  unsigned char chunk[chunk_bytes];
  std::size_t filled = 0;
  for (int y = 0; y <= max_y; ++y) {
    for (int x = 0; x <= max_x; ++x) {
      chunk[filled++] = static_cast<unsigned char>(getpixel(static_cast<Word>(x), static_cast<Word>(y)) & 0xFF);
      if (filled == chunk_bytes) {
        stream_write(file, chunk, filled);
        filled = 0;
      }
    }
  }
  stream_write(file, chunk, filled);
  // A failed write shows at commit, which then keeps the old file.
  if (safe_save_commit(save)) return 1;
  set_failure("save_image", "cannot write", file_name, errno);
  return 0;
}

Word load_image(const char* name) {
  char file_name[file_name_capacity];
  if (!name_file("load_image", name, image_extension, file_name)) return 0;
  FileStream* file = stream_open(file_name, "rb");
  if (!file) {
    set_failure("load_image", "cannot open", file_name, errno);
    return 0;
  }
  const std::int64_t width = getmaxx() + 1;
  // Reading stops at the bottom of the screen: later bytes could not be drawn,
  // and a counter run on through a huge file would wrap back onto the screen.
  const std::int64_t pixels = width * (getmaxy() + 1);
  std::int64_t k = 0;
  bool ended = false;
  while (!ended && k < pixels) {
    unsigned char chunk[chunk_bytes];
    const std::size_t wanted = static_cast<std::size_t>(std::min<std::int64_t>(chunk_bytes, pixels - k));
    const std::size_t got = stream_read(file, chunk, wanted);
    const std::size_t painted = paint_image_bytes(chunk, got, k);
    k += static_cast<std::int64_t>(painted);
    ended = got < wanted || painted < got;  // the end of the file counts as the end mark
  }
  const int error = stream_error(file);
  stream_close(file);
  if (error == 0) return 1;
  set_failure("load_image", "cannot read", file_name, error);
  return 0;
}

std::size_t paint_image_bytes(const unsigned char* bytes, std::size_t count, std::int64_t first) {
  const std::int64_t width = getmaxx() + 1;
  for (std::size_t i = 0; i < count; ++i) {
    if (bytes[i] == image_end_mark) return i;
    // The byte reaches putpixel as a signed 8-bit value, so bytes above 127 arrive negative.
    const std::int64_t k = first + static_cast<std::int64_t>(i);
    putpixel(static_cast<Word>(k % width), static_cast<Word>(k / width),
             static_cast<Word>(static_cast<signed char>(bytes[i])));
  }
  return count;
}

}  // namespace surfkit
