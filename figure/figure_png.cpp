// figure_png.cpp: figures as 8-bit RGB PNG files through libpng, with no time,
// text or version chunk, so equal pictures give equal bytes.
#include <surfkit/figure/figure.h>
#include <surfkit/figure/figure_png_local.h>

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <surfkit/files/safe_save.h>
#include <surfkit/files/stream.h>

#if SURFKIT_WITH_LIBPNG
#include <png.h>
#endif

namespace surfkit {


#if SURFKIT_WITH_LIBPNG
namespace {

// libpng hands over the encoded file in pieces; each is appended to the vector that
// png_set_write_fn registered as the io pointer.
void on_write(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<std::vector<unsigned char>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}
// Nothing to flush in memory, but a null callback would make libpng fall back to its own, which
// takes the io pointer for a FILE.
void on_flush(png_structp) {}
void on_warning(png_structp, png_const_charp) {}
// libpng requires that an error handler not return; this one jumps to the setjmp in
// encode_png_with, which then yields 1.
[[noreturn]] void on_error(png_structp png, png_const_charp) { png_longjmp(png, 1); }

}  // namespace
#endif

// A figure's flat areas come out smaller and sooner with no row filter than with
// libpng's adaptive ones; zlib's quickest level gives up some size for time.
// bench/figure_bench's BM_FigurePng holds the comparison, in time and bytes.
Status encode_figure_png(const RgbImage& image, std::vector<unsigned char>& png_bytes) {
  return encode_png_with(image, figure_png_settings, png_bytes);
}

// png_bytes is emptied first and again after a libpng error, so a failure leaves no partial file
// in it.
Status encode_png_with(const RgbImage& image, const PngSettings& settings, std::vector<unsigned char>& png_bytes) {
  png_bytes.clear();
#if SURFKIT_WITH_LIBPNG
  // Rows are later read by pointer arithmetic, so the buffer must match exactly: 4 x 2 pixels need
  // 24 bytes. The sign tests come first, before the casts to size_t.
  if (image.width < 1 || image.height < 1 ||
      image.rgb.size() != static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 3)
    return Status::failure("encode_figure_png: the image has no pixels or the wrong number of them");
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, on_error, on_warning);
  if (!png) return Status::failure("encode_figure_png: out of memory");
  png_infop info = png_create_info_struct(png);
  // setjmp gives 0 on the direct pass; a libpng error in any later call lands here again with 1.
  // Neither pointer changes in between, so both can still be freed.
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, info ? &info : nullptr);
    png_bytes.clear();
    return Status::failure("encode_figure_png: the PNG library failed");
  }
  png_set_write_fn(png, &png_bytes, on_write, on_flush);
  png_set_compression_level(png, settings.zlib_level);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, settings.adaptive_filters ? PNG_ALL_FILTERS : PNG_FILTER_NONE);
  png_set_IHDR(png, info, static_cast<png_uint_32>(image.width), static_cast<png_uint_32>(image.height), 8,
               PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  // Must precede png_write_info, which writes the chunks that come before the pixels.
  png_set_sRGB(png, info, PNG_sRGB_INTENT_PERCEPTUAL);
  png_write_info(png, info);
  // Row y starts at byte 3 * width * y: at width 4, row 2 starts at 24.
  for (int y = 0; y < image.height; ++y)
    png_write_row(png, const_cast<png_bytep>(image.rgb.data() + static_cast<std::size_t>(y) * image.width * 3));
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return {};
#else
  (void)image;
  (void)settings;
  return Status::failure("encode_figure_png: PNG output is not built in (no libpng)");
#endif
}

// Encoding finishes in memory before path is touched, so a failed encoding leaves an existing file
// as it was.
Status save_figure_png(const RgbImage& image, const std::string& path) {
  std::vector<unsigned char> bytes;
  if (Status s = encode_figure_png(image, bytes); !s) return s;
  return save_figure_bytes(bytes, path);
}

Status save_figure_bytes(const std::vector<unsigned char>& bytes, const std::string& path) {
  if (path.empty()) return Status::failure("save_figure_bytes: no file name given");
  if (path == "-") {
    // write bypasses stdio's buffer, so text already buffered has to go out first to keep its
    // place.
    std::fflush(stdout);
    std::size_t done = 0;
    while (done < bytes.size()) {
      // A write may take only part: if 65536 of 100000 bytes go, the next starts there with 34464
      // left. An interrupted call is retried without advancing.
      const ssize_t n = ::write(STDOUT_FILENO, bytes.data() + done, bytes.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return Status::failure(std::string("cannot write standard output: ") + std::strerror(errno));
      done += static_cast<std::size_t>(n);
    }
    return {};
  }
  SafeSave save;
  // Cleared so that a stale code is not reported; if the call sets none, EINVAL stands in.
  errno = 0;
  FileStream* stream = safe_save_begin(path.c_str(), save);
  if (!stream) return Status::failure("cannot create " + path + ": " + std::strerror(errno ? errno : EINVAL));
  if (stream_write(stream, bytes.data(), bytes.size()) != bytes.size()) {
    // Read before the abort, so that its clean-up cannot disturb the code reported.
    const int error = stream_error(stream);
    safe_save_abort(save);
    return Status::failure("cannot write " + path + ": " + std::strerror(error ? error : EIO));
  }
  errno = 0;
  // Success is reported only once the commit succeeds, even when every byte was accepted by the
  // stream.
  if (!safe_save_commit(save)) return Status::failure("cannot write " + path + ": " + std::strerror(errno ? errno : EIO));
  return {};
}

}  // namespace surfkit
