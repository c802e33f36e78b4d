// gif_encoder.cpp: animated GIF through giflib. A screen scene's frames keep
// the screen's 16 colours exactly; a figure scene's share one palette made
// from every frame, so its frames wait in an unnamed scratch file until the
// last is known. Each frame after the first is the rectangle that changed,
// laid over the one before.
#include <gif_lib.h>
#include <surfkit/animate/encoder.h>
#include <surfkit/animate/frame_plan.h>
#include <surfkit/animate/median_cut.h>
#include <surfkit/files/safe_save.h>
#include <surfkit/platform/palette.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace surfkit {

namespace {

int write_to_stream(GifFileType* gif, const GifByteType* bytes, int count) {
  auto* stream = static_cast<FileStream*>(gif->UserData);
  return static_cast<int>(stream_write(stream, bytes, static_cast<std::size_t>(count)));
}

// The stream's own reason where a write failed (giflib only says that one did).
Status gif_failure(const FileStream* out, const char* what, int error) {
  if (out && stream_failed(out))
    return Status::failure(std::string("GIF: cannot write: ") + std::strerror(stream_error(out)));
  const char* why = GifErrorString(error);
  return Status::failure(std::string("GIF: ") + what + ": " + (why ? why : "failed"));
}

class GifEncoder : public FrameEncoder {
 public:
  explicit GifEncoder(const EncoderSetup& setup)
      : setup_(setup), delays_(animation_gif_delays(setup.frames, setup.fps)) {}
  ~GifEncoder() override {
    if (gif_) EGifCloseFile(gif_, nullptr);
    if (scratch_ >= 0) close(scratch_);
  }

  Status start() {
    if (setup_.indexed) return open_gif(screen_palette());
    const char* tmp = std::getenv("TMPDIR");
    scratch_ = open_scratch_file(tmp && *tmp ? tmp : "/tmp");
    if (scratch_ < 0 && tmp && *tmp) scratch_ = open_scratch_file("/tmp");
    if (scratch_ < 0)
      return Status::failure(std::string("GIF: no scratch file for the frames: ") + std::strerror(errno));
    return {};
  }

  Status add(const AnimationFrame& frame) override {
    if (setup_.indexed) return put_frame(frame.pixels);
    histogram_.add(frame.pixels.data(), frame.pixels.size() / 3);
    if (!write_all(frame.pixels.data(), frame.pixels.size()))
      return Status::failure(std::string("GIF: cannot keep a frame in the scratch file: ") + std::strerror(errno));
    return {};
  }

  Status finish() override {
    if (!setup_.indexed) {
      if (Status s = encode_kept(); !s) return s;
    }
    int error = 0;
    const int closed = EGifCloseFile(gif_, &error);
    gif_ = nullptr;
    if (closed != GIF_OK) return gif_failure(setup_.out, "cannot finish the file", error);
    if (stream_failed(setup_.out))
      return Status::failure(std::string("GIF: cannot write: ") + std::strerror(stream_error(setup_.out)));
    return {};
  }

 private:
  static std::vector<Rgb> screen_palette() {
    std::vector<Rgb> p;
    for (const PaletteColor& c : default_palette) p.push_back({c.r, c.g, c.b});
    return p;
  }

  Status open_gif(const std::vector<Rgb>& palette) {
    int error = 0;
    gif_ = EGifOpen(setup_.out, write_to_stream, &error);
    if (!gif_) return gif_failure(setup_.out, "cannot start", error);
    int size = 2;  // a colour table holds a power of two entries, at least 2
    while (size < static_cast<int>(palette.size())) size *= 2;
    std::vector<GifColorType> colors(static_cast<std::size_t>(size), GifColorType{0, 0, 0});
    for (std::size_t i = 0; i < palette.size(); ++i) colors[i] = {palette[i][0], palette[i][1], palette[i][2]};
    ColorMapObject* map = GifMakeMapObject(size, colors.data());
    if (!map) return Status::failure("GIF: out of memory");
    EGifSetGifVersion(gif_, true);
    const int put = EGifPutScreenDesc(gif_, setup_.width, setup_.height, 8, 0, map);
    GifFreeMapObject(map);
    if (put != GIF_OK) return gif_failure(setup_.out, "cannot write the header", gif_->Error);
    // Loop for ever.
    static const GifByteType netscape[] = "NETSCAPE2.0";
    const GifByteType loop[3] = {1, 0, 0};
    if (EGifPutExtensionLeader(gif_, APPLICATION_EXT_FUNC_CODE) != GIF_OK ||
        EGifPutExtensionBlock(gif_, 11, netscape) != GIF_OK || EGifPutExtensionBlock(gif_, 3, loop) != GIF_OK ||
        EGifPutExtensionTrailer(gif_) != GIF_OK)
      return gif_failure(setup_.out, "cannot write the loop", gif_->Error);
    return {};
  }

  // The frame's changed rectangle after the first; one pixel where none changed.
  Status put_frame(const std::vector<std::uint8_t>& pixels) {
    const int w = setup_.width, h = setup_.height;
    int left = 0, top = 0, right = w - 1, bottom = h - 1;
    if (!previous_.empty()) {
      left = w, top = h, right = -1, bottom = -1;
      for (int y = 0; y < h; ++y) {
        const std::uint8_t* a = &pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(w)];
        const std::uint8_t* b = &previous_[static_cast<std::size_t>(y) * static_cast<std::size_t>(w)];
        if (std::memcmp(a, b, static_cast<std::size_t>(w)) == 0) continue;
        top = std::min(top, y), bottom = y;
        int x0 = 0, x1 = w - 1;
        while (a[x0] == b[x0]) ++x0;
        while (a[x1] == b[x1]) --x1;
        left = std::min(left, x0), right = std::max(right, x1);
      }
      if (right < 0) left = top = right = bottom = 0;
    }
    GraphicsControlBlock control{};
    control.DisposalMode = DISPOSE_DO_NOT;
    control.UserInputFlag = false;
    control.DelayTime = delays_[static_cast<std::size_t>(frame_)];
    control.TransparentColor = NO_TRANSPARENT_COLOR;
    GifByteType extension[4];
    EGifGCBToExtension(&control, extension);
    if (EGifPutExtension(gif_, GRAPHICS_EXT_FUNC_CODE, 4, extension) != GIF_OK ||
        EGifPutImageDesc(gif_, left, top, right - left + 1, bottom - top + 1, false, nullptr) != GIF_OK)
      return gif_failure(setup_.out, "cannot write a frame", gif_->Error);
    for (int y = top; y <= bottom; ++y) {
      auto* row = const_cast<GifPixelType*>(
          &pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(left)]);
      if (EGifPutLine(gif_, row, right - left + 1) != GIF_OK)
        return gif_failure(setup_.out, "cannot write a frame", gif_->Error);
    }
    if (stream_failed(setup_.out))
      return Status::failure(std::string("GIF: cannot write: ") + std::strerror(stream_error(setup_.out)));
    previous_ = pixels;
    ++frame_;
    return {};
  }

  bool write_all(const std::uint8_t* bytes, std::size_t count) {
    while (count > 0) {
      const ssize_t n = write(scratch_, bytes, count);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      bytes += n, count -= static_cast<std::size_t>(n);
    }
    return true;
  }

  bool read_all(std::uint8_t* bytes, std::size_t count, off_t at) {
    while (count > 0) {
      const ssize_t n = pread(scratch_, bytes, count, at);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      bytes += n, count -= static_cast<std::size_t>(n), at += n;
    }
    return true;
  }

  Status encode_kept() {
    PaletteMapper mapper(median_cut_palette(histogram_, 256));
    if (Status s = open_gif(mapper.palette()); !s) return s;
    const std::size_t bytes = 3 * static_cast<std::size_t>(setup_.width) * static_cast<std::size_t>(setup_.height);
    std::vector<std::uint8_t> rgb(bytes), indices;
    for (int i = 0; i < setup_.frames; ++i) {
      if (!read_all(rgb.data(), bytes, static_cast<off_t>(bytes) * i))
        return Status::failure(std::string("GIF: cannot read a frame back from the scratch file: ") +
                               std::strerror(errno));
      map_to_palette(rgb.data(), setup_.width, setup_.height, setup_.dither, mapper, indices);
      if (Status s = put_frame(indices); !s) return s;
    }
    return {};
  }

  EncoderSetup setup_;
  std::vector<int> delays_;
  GifFileType* gif_ = nullptr;
  int frame_ = 0;
  std::vector<std::uint8_t> previous_;
  int scratch_ = -1;
  ColorHistogram histogram_;
};

}  // namespace

std::unique_ptr<FrameEncoder> make_gif_encoder(const EncoderSetup& setup, Status& status) {
  auto encoder = std::make_unique<GifEncoder>(setup);
  status = encoder->start();
  if (!status) return nullptr;
  return encoder;
}

}  // namespace surfkit
