// gif_encoder.cpp: animated GIF through giflib. A screen scene's frames keep
// the screen's 16 colours exactly; a figure scene's share one palette made
// from every frame, so its frames wait in an unnamed scratch file until the
// last is known. Each frame after the first is the rectangle that changed,
// laid over the one before. Frames are compressed on threads of the encoder's
// own, each into bytes of its own (a frame's compression starts afresh), which
// are written in order: the same bytes as compressing them one after another.
#include <gif_lib.h>
#include <surfkit/animate/encoder.h>
#include <surfkit/animate/frame_plan.h>
#include <surfkit/animate/median_cut.h>
#include <surfkit/files/safe_save.h>
#include <surfkit/platform/palette.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

#include <surfkit/animate/gif_library.h>  // last: it routes the giflib calls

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

int append_to_bytes(GifFileType* gif, const GifByteType* bytes, int count) {
  auto* out = static_cast<std::vector<GifByteType>*>(gif->UserData);
  out->insert(out->end(), bytes, bytes + count);
  return count;
}

// The colour table giflib takes: a power of two entries, at least 2.
std::vector<GifColorType> color_table(const std::vector<Rgb>& palette) {
  std::size_t size = 2;
  while (size < palette.size()) size *= 2;
  std::vector<GifColorType> colors(size, GifColorType{0, 0, 0});
  for (std::size_t i = 0; i < palette.size(); ++i) colors[i] = {palette[i][0], palette[i][1], palette[i][2]};
  return colors;
}

// A frame to compress: its colour numbers, the frame before (null for the first)
// and its delay; then its bytes in the file.
struct PendingFrame {
  std::vector<std::uint8_t> pixels;
  std::shared_ptr<const std::vector<std::uint8_t>> previous;
  int delay = 0;
  bool started = false, done = false;
  std::vector<GifByteType> bytes;
  Status status;
};

// The frame's graphic control extension, image descriptor and compressed rows:
// the changed rectangle after the first frame, one pixel where none changed.
Status frame_bytes(const std::vector<GifColorType>& colors, int w, int h, PendingFrame& f) {
  const std::vector<std::uint8_t>& pixels = f.pixels;
  int left = 0, top = 0, right = w - 1, bottom = h - 1;
  if (f.previous) {
    const std::vector<std::uint8_t>& previous = *f.previous;
    left = w, top = h, right = -1, bottom = -1;
    for (int y = 0; y < h; ++y) {
      const std::uint8_t* a = &pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(w)];
      const std::uint8_t* b = &previous[static_cast<std::size_t>(y) * static_cast<std::size_t>(w)];
      if (std::memcmp(a, b, static_cast<std::size_t>(w)) == 0) continue;
      top = std::min(top, y), bottom = y;
      int x0 = 0, x1 = w - 1;
      while (a[x0] == b[x0]) ++x0;
      while (a[x1] == b[x1]) --x1;
      left = std::min(left, x0), right = std::max(right, x1);
    }
    if (right < 0) left = top = right = bottom = 0;
  }
  // A file of its own in memory: its header, then the frame, which is what is kept.
  std::vector<GifByteType>& out = f.bytes;
  out.clear();
  int error = 0;
  GifFileType* gif = EGifOpen(&out, append_to_bytes, &error);
  if (!gif) return gif_failure(nullptr, "cannot start", error);
  ColorMapObject* map = GifMakeMapObject(static_cast<int>(colors.size()), colors.data());
  EGifSetGifVersion(gif, true);
  Status status;
  if (!map || EGifPutScreenDesc(gif, w, h, 8, 0, map) != GIF_OK) status = gif_failure(nullptr, "cannot write a frame", gif->Error);
  GifFreeMapObject(map);
  const std::size_t header = out.size();
  GraphicsControlBlock control{};
  control.DisposalMode = DISPOSE_DO_NOT;
  control.UserInputFlag = false;
  control.DelayTime = f.delay;
  control.TransparentColor = NO_TRANSPARENT_COLOR;
  GifByteType extension[4];
  EGifGCBToExtension(&control, extension);
  if (status && (EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, extension) != GIF_OK ||
                 EGifPutImageDesc(gif, left, top, right - left + 1, bottom - top + 1, false, nullptr) != GIF_OK))
    status = gif_failure(nullptr, "cannot write a frame", gif->Error);
  for (int y = top; status && y <= bottom; ++y) {
    auto* row = const_cast<GifPixelType*>(
        &pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(left)]);
    if (EGifPutLine(gif, row, right - left + 1) != GIF_OK) status = gif_failure(nullptr, "cannot write a frame", gif->Error);
  }
  // The last row flushed the frame's compressed data; closing adds only the trailer.
  const std::size_t end = out.size();
  EGifCloseFile(gif, nullptr);
  out.resize(end);
  out.erase(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(header));
  return status;
}

class GifEncoder : public FrameEncoder {
 public:
  explicit GifEncoder(const EncoderSetup& setup)
      : setup_(setup), delays_(animation_gif_delays(setup.frames, setup.fps)) {}
  ~GifEncoder() override {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      quit_ = true;
    }
    changed_.notify_all();
    for (std::thread& t : pool_) t.join();
    if (gif_) EGifCloseFile(gif_, nullptr);
    if (scratch_ >= 0) close(scratch_);
  }

  Status start() {
    // The compressing threads take no signal: SIGINT and SIGTERM reach the one that stops the run.
    const int threads = std::max(1, setup_.threads);
    window_ = 2 * threads;
    if (threads > 1) {
      sigset_t all, before;
      sigfillset(&all);
      pthread_sigmask(SIG_BLOCK, &all, &before);
      for (int i = 0; i < threads; ++i) pool_.emplace_back([this] { compress(); });
      pthread_sigmask(SIG_SETMASK, &before, nullptr);
    }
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
    if (Status s = write_ready(0); !s) return s;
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
    colors_ = color_table(palette);
    ColorMapObject* map = GifMakeMapObject(static_cast<int>(colors_.size()), colors_.data());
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

  // Hands the frame to the compressing threads (or compresses it here with one
  // thread), writing the frames done before it in order, with at most window_
  // frames waiting.
  Status put_frame(const std::vector<std::uint8_t>& pixels) {
    auto f = std::make_shared<PendingFrame>();
    f->pixels = pixels;
    f->previous = previous_;
    f->delay = delays_[static_cast<std::size_t>(frame_++)];
    previous_ = std::make_shared<const std::vector<std::uint8_t>>(pixels);
    if (pool_.empty()) {
      f->status = frame_bytes(colors_, setup_.width, setup_.height, *f);
      f->done = true;
      std::lock_guard<std::mutex> lock(mutex_);
      pending_.push_back(std::move(f));
    } else {
      {
        std::lock_guard<std::mutex> lock(mutex_);
        pending_.push_back(std::move(f));
      }
      changed_.notify_all();
    }
    return write_ready(window_ - 1);
  }

  // Writes the finished frames at the front, waiting until at most `waiting` are left.
  Status write_ready(std::size_t waiting) {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      while (!pending_.empty() && pending_.front()->done) {
        std::shared_ptr<PendingFrame> f = std::move(pending_.front());
        pending_.pop_front();
        lock.unlock();
        if (!f->status) return f->status;
        const std::size_t n = f->bytes.size();
        if (stream_write(setup_.out, f->bytes.data(), n) != n || stream_failed(setup_.out))
          return Status::failure(std::string("GIF: cannot write: ") + std::strerror(stream_error(setup_.out)));
        lock.lock();
      }
      if (pending_.size() <= waiting) return {};
      done_.wait(lock);
    }
  }

  // A compressing thread: the first frame not started, until the encoder ends.
  void compress() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      std::shared_ptr<PendingFrame> f;
      changed_.wait(lock, [&] {
        if (quit_) return true;
        for (const std::shared_ptr<PendingFrame>& p : pending_)
          if (!p->started) return f = p, true;
        return false;
      });
      if (quit_) return;
      f->started = true;
      lock.unlock();
      Status status = frame_bytes(colors_, setup_.width, setup_.height, *f);
      lock.lock();
      f->status = std::move(status);
      f->done = true;
      f->previous.reset();
      done_.notify_all();
    }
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
  std::vector<GifColorType> colors_;
  int frame_ = 0;
  std::shared_ptr<const std::vector<std::uint8_t>> previous_;
  std::size_t window_ = 2;
  std::vector<std::thread> pool_;
  std::mutex mutex_;                   // guards pending_, its frames' flags and results, and quit_
  std::condition_variable changed_;    // a frame to compress, or quit_
  std::condition_variable done_;       // a frame compressed
  std::deque<std::shared_ptr<PendingFrame>> pending_;  // in frame order, until written
  bool quit_ = false;
  int scratch_ = -1;
  ColorHistogram histogram_;
};

}  // namespace

std::unique_ptr<FrameEncoder> make_gif_encoder(const EncoderSetup& setup, Status& status) {
  if (!gif_library()) {
    status = gif_library_status();
    return nullptr;
  }
  auto encoder = std::make_unique<GifEncoder>(setup);
  status = encoder->start();
  if (!status) return nullptr;
  return encoder;
}

}  // namespace surfkit
