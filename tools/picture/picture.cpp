// picture.cpp: reading an image file for surfimg and painting it.
#include "tools/picture/picture.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

#include <surfkit/files/image_file.h>
#include <surfkit/files/png_file.h>
#include <surfkit/files/stream.h>
#include <surfkit/view/failure.h>

namespace surfimg {

// Writes "what 'PATH': error text" (without the error text for error 0) and returns 0.
static int fail(char* reason, int size, const char* what, const char* path, int error) {
  std::snprintf(reason, static_cast<std::size_t>(size), "%s '%s'%s%s", what, path, error ? ": " : "",
                error ? std::strerror(error) : "");
  return 0;
}

int read_picture(const char* path, Picture* picture, char* reason, int reason_size) {
  // Look first, so that a directory or a device gets its own reason.
  struct stat st;
  if (stat(path, &st) != 0) return fail(reason, reason_size, "cannot open", path, errno);
  if (!S_ISREG(st.st_mode)) {
    std::snprintf(reason, static_cast<std::size_t>(reason_size), "'%s' is %s, not an image file", path,
                  S_ISDIR(st.st_mode) ? "a directory" : "not a regular file");
    return 0;
  }

  errno = 0;
  surfkit::FileStream* file = surfkit::stream_open(path, "rb");
  if (!file) return fail(reason, reason_size, "cannot open", path, errno);
  const std::size_t got = surfkit::stream_read(file, picture->bytes, sizeof picture->bytes);
  const int read_error = surfkit::stream_error(file);
  surfkit::stream_close(file);
  if (read_error != 0) return fail(reason, reason_size, "cannot read", path, read_error);

  // The end mark, or the end of the file, ends the picture; bytes past a screen are never drawn.
  const void* mark = std::memchr(picture->bytes, surfkit::image_end_mark, got);
  picture->painted = mark ? static_cast<const std::uint8_t*>(mark) - picture->bytes : static_cast<std::int64_t>(got);
  picture->short_file = static_cast<std::int64_t>(got) < screen_bytes;
  return 1;
}

void paint_picture(const Picture& picture) {
  surfkit::paint_image_bytes(picture.bytes, static_cast<std::size_t>(picture.painted), 0);
}

int image_to_png(const char* image, const char* out, int scale, Picture* picture, char* reason, int reason_size) {
  if (surfkit::same_file(image, out)) {
    std::snprintf(reason, static_cast<std::size_t>(reason_size),
                  "'%s' is the image file itself: refusing to write over it", out);
    return 0;
  }
  if (!read_picture(image, picture, reason, reason_size)) return 0;
  // Painted on the headless screen first, so that the PNG holds what load_image would show.
  surfkit::set_window_allowed(false);
  int driver = surfkit::detect_driver, mode = 0;
  surfkit::initgraph(&driver, &mode, "");
  paint_picture(*picture);
  const int written = surfkit::save_png(out, scale);
  surfkit::closegraph();
  if (!written) std::snprintf(reason, static_cast<std::size_t>(reason_size), "%s", surfkit::failure_reason());
  return written;
}

}  // namespace surfimg
