// png_file.cpp: write_indexed_png through libpng.
#include "tools/png_file.h"

#include <png.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include <surfkit/platform/palette.h>

namespace surfimg {

namespace {

// The last libpng error, and errno as it stood then (a failed write leaves it set).
char png_error_text[256];
int png_error_errno = 0;

[[noreturn]] void on_png_error(png_structp png, png_const_charp message) {
  png_error_errno = errno;
  std::snprintf(png_error_text, sizeof png_error_text, "%s", message);
  png_longjmp(png, 1);
}
void on_png_warning(png_structp, png_const_charp) {}  // the tool prints its own messages only

// The temporary file while it exists, so that a fatal signal still removes it.
char temp_path[4096];
volatile std::sig_atomic_t temp_exists = 0;
constexpr int fatal_signals[] = {SIGINT, SIGTERM, SIGHUP, SIGXFSZ};

extern "C" void on_fatal_signal(int sig) {
  if (temp_exists) unlink(temp_path);
  std::signal(sig, SIG_DFL);
  std::raise(sig);
}

void watch_signals(bool on) {
  for (int sig : fatal_signals) {
    // A signal the caller ignores stays ignored (SIGXFSZ then fails the write instead).
    const auto previous = std::signal(sig, on ? on_fatal_signal : SIG_DFL);
    if (previous == SIG_IGN) std::signal(sig, SIG_IGN);
  }
}

int fail(char* reason, int size, const char* path, const char* text) {
  std::snprintf(reason, static_cast<std::size_t>(size), "cannot write '%s': %s", path, text);
  return 0;
}

// Removes the temporary file after a failure; returns 0 with the reason.
int discard(char* reason, int size, const char* path, const char* text) {
  unlink(temp_path);
  temp_exists = 0;
  watch_signals(false);
  return fail(reason, size, path, text);
}

// libpng's part: everything between the open file and png_write_end. Kept apart
// so that its longjmp unwinds no frame that holds C++ objects.
bool write_png_stream(std::FILE* file, const std::uint8_t* pixels, int width, int height, int scale,
                      png_byte* row) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, on_png_error, on_png_warning);
  if (!png) {
    std::snprintf(png_error_text, sizeof png_error_text, "out of memory");
    return false;
  }
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    std::snprintf(png_error_text, sizeof png_error_text, "out of memory");
    return false;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  const int out_width = width * scale, out_height = height * scale;
  png_init_io(png, file);
  png_set_IHDR(png, info, static_cast<png_uint_32>(out_width), static_cast<png_uint_32>(out_height), 4,
               PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_color palette[16];
  for (int i = 0; i < 16; ++i)
    palette[i] = {surfkit::default_palette[i].r, surfkit::default_palette[i].g, surfkit::default_palette[i].b};
  png_set_PLTE(png, info, palette, 16);
  png_write_info(png, info);

  const int row_bytes = (out_width + 1) / 2;
  for (int y = 0; y < height; ++y) {
    // Two pixels a byte, the left one in the high nibble.
    std::memset(row, 0, static_cast<std::size_t>(row_bytes));
    const std::uint8_t* source = pixels + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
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

}  // namespace

int write_indexed_png(const char* path, const std::uint8_t* pixels, int width, int height, int scale,
                      char* reason, int reason_size) {
  // The temporary file goes beside the output, so that the rename stays on one file system.
  const char* slash = std::strrchr(path, '/');
  const std::string dir = slash ? std::string(path, static_cast<std::size_t>(slash - path + 1)) : std::string();
  const std::string templ = dir + ".surfimg-XXXXXX";
  if (templ.size() >= sizeof temp_path) return fail(reason, reason_size, path, "name too long");
  std::memcpy(temp_path, templ.c_str(), templ.size() + 1);

  watch_signals(true);
  const int fd = mkstemp(temp_path);
  if (fd < 0) {
    const int error = errno;
    watch_signals(false);
    return fail(reason, reason_size, path, std::strerror(error));
  }
  temp_exists = 1;
  // mkstemp creates the file private; the output gets the mode a new file would.
  const mode_t mask = umask(0);
  umask(mask);
  fchmod(fd, 0666 & ~mask);
  std::FILE* file = fdopen(fd, "wb");
  if (!file) {
    const int error = errno;
    close(fd);
    return discard(reason, reason_size, path, std::strerror(error));
  }

  std::vector<png_byte> row(static_cast<std::size_t>((width * scale + 1) / 2));
  errno = 0;
  png_error_errno = 0;
  const bool written = write_png_stream(file, pixels, width, height, scale, row.data());
  // Flushed and synced before the rename, so that the name never points at a partial file.
  int error = 0;
  if (written && (std::fflush(file) != 0 || fsync(fileno(file)) != 0)) error = errno;
  if (std::fclose(file) != 0 && error == 0) error = errno;
  if (!written)
    return discard(reason, reason_size, path, png_error_errno ? std::strerror(png_error_errno) : png_error_text);
  if (error != 0) return discard(reason, reason_size, path, std::strerror(error));
  if (std::rename(temp_path, path) != 0) return discard(reason, reason_size, path, std::strerror(errno));
  temp_exists = 0;
  watch_signals(false);
  return 1;
}

}  // namespace surfimg
