// png_file.cpp: indexed PNGs through libpng, written to standard output, into a
// device or FIFO directly, or to a regular file by a safe save. Built without
// libpng (SURFKIT_WITH_LIBPNG unset) every writing call fails with its reason.
#include <surfkit/files/png_file.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include <surfkit/files/safe_save.h>
#include <surfkit/files/stream.h>
#include <surfkit/platform/graphics.h>
#include <surfkit/platform/palette.h>
#include <surfkit/view/failure.h>

#ifndef SURFKIT_WITH_LIBPNG
#define SURFKIT_WITH_LIBPNG 0
#endif
#if SURFKIT_WITH_LIBPNG
#include <png.h>
#endif

namespace surfkit {

namespace {

// Where the encoded bytes go: a stream of a safe save, a descriptor written
// directly, or memory.
struct PngSink {
  FileStream* stream;  // null when writing to descriptor or memory
  int descriptor;
  int error;           // errno of the first failed write, or EIO when there was none
  std::vector<unsigned char>* memory;  // non-null: the bytes are appended here
};

// Writes all count bytes to the sink; false on a failure, recorded in sink.error.
bool sink_write(PngSink& sink, const unsigned char* bytes, std::size_t count) {
  if (sink.memory) {
    sink.memory->insert(sink.memory->end(), bytes, bytes + count);
    return true;
  }
  if (sink.stream) {
    if (stream_write(sink.stream, bytes, count) == count) return true;
    sink.error = stream_error(sink.stream) ? stream_error(sink.stream) : EIO;
    return false;
  }
  while (count > 0) {
    const ssize_t done = ::write(sink.descriptor, bytes, count);
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) {
      sink.error = done < 0 ? errno : EIO;
      return false;
    }
    bytes += done;
    count -= static_cast<std::size_t>(done);
  }
  return true;
}

#if SURFKIT_WITH_LIBPNG

[[noreturn]] void on_png_error(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void on_png_warning(png_structp, png_const_charp) {}  // the library prints nothing

void on_png_write(png_structp png, png_bytep data, png_size_t length) {
  if (!sink_write(*static_cast<PngSink*>(png_get_io_ptr(png)), data, length)) png_error(png, "write failed");
}
void on_png_flush(png_structp) {}  // the sink is flushed once, at the end

// libpng's part, from the header to the end chunk. Kept apart so that its
// longjmp unwinds no frame that holds C++ objects. row holds (width·scale + 1) / 2 bytes.
bool encode_png(PngSink& sink, const std::uint8_t* indices, int width, int height, int scale, png_byte* row) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, on_png_error, on_png_warning);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  const int out_width = width * scale, out_height = height * scale;
  png_set_write_fn(png, &sink, on_png_write, on_png_flush);
  png_set_user_limits(png, png_max_side, png_max_side);
  png_set_IHDR(png, info, static_cast<png_uint_32>(out_width), static_cast<png_uint_32>(out_height), 4,
               PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_color palette[16];
  for (int i = 0; i < 16; ++i) palette[i] = {default_palette[i].r, default_palette[i].g, default_palette[i].b};
  png_set_PLTE(png, info, palette, 16);
  png_write_info(png, info);

  const int row_bytes = (out_width + 1) / 2;
  for (int y = 0; y < height; ++y) {
    // Two pixels a byte, the left one in the high nibble.
    std::memset(row, 0, static_cast<std::size_t>(row_bytes));
    const std::uint8_t* source = indices + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
    for (int x = 0; x < out_width; ++x) {
      const int index = source[x / scale] & 15;
      row[x / 2] = static_cast<png_byte>(row[x / 2] | (x % 2 ? index : index << 4));
    }
    for (int copy = 0; copy < scale; ++copy) png_write_row(png, row);
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

// Encodes into sink; on failure records the reason: the write's errno, or that
// libpng could not encode (out of memory, a size beyond its limits).
int encode_or_fail(const char* routine, const char* path, PngSink& sink, const std::uint8_t* indices, int width,
                   int height, int scale) {
  std::vector<png_byte> row(static_cast<std::size_t>((width * scale + 1) / 2));
  sink.error = 0;
  if (encode_png(sink, indices, width, height, scale, row.data())) return 1;
  if (sink.error != 0)
    set_failure(routine, "cannot write", path, sink.error);
  else
    set_failure(routine, "cannot encode", path, 0);
  return 0;
}

#else

// Never reached: write_png_as refuses first.
int encode_or_fail(const char*, const char*, PngSink&, const std::uint8_t*, int, int, int) { return 0; }

#endif

// Into an existing device or FIFO, or standard output: written in place, as a
// redirection would; a FIFO's open waits for its reader.
int write_direct(const char* routine, const char* path, int descriptor, const std::uint8_t* indices, int width,
                 int height, int scale) {
  PngSink sink = {nullptr, descriptor, 0, nullptr};
  return encode_or_fail(routine, path, sink, indices, width, height, scale);
}

// Whether libpng is there and the picture's size can be written; else the
// reason is recorded (naming path, which may be null).
bool encodable(const char* routine, const char* path, const std::uint8_t* indices, int width, int height,
               int scale) {
  if (!png_available()) {
    set_failure(routine, "PNG output is not built in (no libpng)", nullptr, 0);
    return false;
  }
  if (!indices || width < 1 || height < 1 || scale < 1 || std::int64_t{width} * scale > png_max_side ||
      std::int64_t{height} * scale > png_max_side) {
    set_failure(routine, path ? "picture size out of range for" : "picture size out of range", path, 0);
    return false;
  }
  return true;
}

int write_png_as(const char* routine, const char* path, const std::uint8_t* indices, int width, int height,
                 int scale) {
  if (!png_available()) {
    set_failure(routine, "PNG output is not built in (no libpng)", nullptr, 0);
    return 0;
  }
  if (!path || path[0] == '\0') {
    set_failure(routine, "no file name given", nullptr, 0);
    return 0;
  }
  if (!encodable(routine, path, indices, width, height, scale)) return 0;

  if (std::strcmp(path, "-") == 0) {
    std::fflush(stdout);  // whatever the program printed before stays in front
    return write_direct(routine, "standard output", STDOUT_FILENO, indices, width, height, scale);
  }

  struct stat st;
  if (::stat(path, &st) == 0 && !S_ISREG(st.st_mode)) {
    if (S_ISDIR(st.st_mode)) {
      set_failure(routine, "cannot write", path, EISDIR);
      return 0;
    }
    int descriptor;
    do descriptor = ::open(path, O_WRONLY | O_NOCTTY | O_CLOEXEC);
    while (descriptor < 0 && errno == EINTR);
    if (descriptor < 0) {
      set_failure(routine, "cannot open", path, errno);
      return 0;
    }
    // It may have become a regular file since the look: then it takes the safe way below.
    if (::fstat(descriptor, &st) != 0 || !S_ISREG(st.st_mode)) {
      int written = write_direct(routine, path, descriptor, indices, width, height, scale);
      if (::close(descriptor) != 0 && written) {
        set_failure(routine, "cannot write", path, errno);
        written = 0;
      }
      return written;
    }
    ::close(descriptor);
  }

  SafeSave save;
  errno = 0;
  FileStream* stream = safe_save_begin(path, save);
  if (!stream) {
    set_failure(routine, "cannot create", path, errno ? errno : EINVAL);
    return 0;
  }
  PngSink sink = {stream, -1, 0, nullptr};
  if (!encode_or_fail(routine, path, sink, indices, width, height, scale)) {
    safe_save_abort(save);
    return 0;
  }
  errno = 0;
  if (!safe_save_commit(save)) {
    set_failure(routine, "cannot write", path, errno ? errno : EIO);
    return 0;
  }
  return 1;
}

}  // namespace

int png_available() { return SURFKIT_WITH_LIBPNG ? 1 : 0; }

int save_png(const char* path, int scale) {
  return write_png_as("save_png", path, frame_pixels(), frame_width, frame_height, scale);
}

int write_png(const char* path, const std::uint8_t* indices, int width, int height, int scale) {
  return write_png_as("write_png", path, indices, width, height, scale);
}

int encode_png_bytes(const std::uint8_t* indices, int width, int height, int scale, std::vector<unsigned char>& out) {
  out.clear();
  if (!encodable("encode_png_bytes", nullptr, indices, width, height, scale)) return 0;
  PngSink sink = {nullptr, -1, 0, &out};
  if (encode_or_fail("encode_png_bytes", "memory", sink, indices, width, height, scale)) return 1;
  out.clear();
  return 0;
}

int same_file(const char* a, const char* b) {
  struct stat sa, sb;
  const bool a_out = std::strcmp(a, "-") == 0, b_out = std::strcmp(b, "-") == 0;
  if ((a_out ? ::fstat(STDOUT_FILENO, &sa) : ::stat(a, &sa)) != 0) return 0;
  if ((b_out ? ::fstat(STDOUT_FILENO, &sb) : ::stat(b, &sb)) != 0) return 0;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino ? 1 : 0;
}

}  // namespace surfkit
