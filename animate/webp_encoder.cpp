// webp_encoder.cpp: animated WebP through libwebp's animation encoder:
// lossless for a screen scene, lossy at a high quality for a figure scene,
// on one thread so that the bytes never vary.
#include <surfkit/animate/encoder.h>
#include <surfkit/animate/frame_plan.h>
#include <webp/encode.h>
#include <webp/mux.h>

#include <cstring>

#include <surfkit/animate/webp_library.h>  // last: it routes the libwebp calls

namespace surfkit {

namespace {

// Collects frames into one animated WebP in memory and writes it to the output stream at the end.
// make_webp_encoder first checks that the library is loaded, because the libwebp calls go through
// its table, and then runs start(), which fixes one configuration for the whole animation. add()
// is called per frame in order, and finish() once after the last. The count in frames_ is the
// clock: it gives each frame its start time and finally the end time.
class WebpEncoder : public FrameEncoder {
 public:
  WebpEncoder(const EncoderSetup& setup, WebpEffort lossless) : setup_(setup), lossless_(lossless) {}
  // encoder_ is still null when start() failed, and then there is nothing to delete.
  ~WebpEncoder() override {
    if (encoder_) WebPAnimEncoderDelete(encoder_);
  }

  Status start() {
    WebPAnimEncoderOptions options;
    if (!WebPAnimEncoderOptionsInit(&options) || !WebPConfigInit(&config_))
      return Status::failure("WebP: the library does not match its headers");
    options.anim_params.loop_count = 0;  // for ever
    options.allow_mixed = 0;
    config_.thread_level = 0;
    if (setup_.indexed) {
      // In lossless mode, quality sets how hard libwebp tries to compress, not how faithful the
      // pixels are.
      config_.lossless = 1;
      config_.method = lossless_.method;
      config_.quality = lossless_.quality;
    } else {
      config_.lossless = 0;
      config_.quality = 90;
      config_.method = 3;
    }
    if (!WebPValidateConfig(&config_)) return Status::failure("WebP: invalid settings");
    encoder_ = WebPAnimEncoderNew(setup_.width, setup_.height, &options);
    if (!encoder_) return Status::failure("WebP: cannot start the encoder (size or memory)");
    return {};
  }

  Status add(const AnimationFrame& frame) override {
    const std::uint8_t* rgb = frame.pixels.data();
    if (frame.indexed) {
      indexed_to_rgb(frame, rgb_);
      rgb = rgb_.data();
    }
    WebPPicture picture;
    if (!WebPPictureInit(&picture)) return Status::failure("WebP: the library does not match its headers");
    picture.width = frame.width;
    picture.height = frame.height;
    picture.use_argb = 1;
    // The last argument is the row stride in bytes, three per pixel: 1920 for a width of 640.
    if (!WebPPictureImportRGB(&picture, rgb, 3 * frame.width)) {
      WebPPictureFree(&picture);
      return Status::failure("WebP: out of memory");
    }
    const int added =
        WebPAnimEncoderAdd(encoder_, &picture, static_cast<int>(animation_frame_ms(frames_, setup_.fps)), &config_);
    WebPPictureFree(&picture);
    if (!added) return failure();
    // Counted only after success, so the next frame's time follows from the frames really added.
    ++frames_;
    return {};
  }

  Status finish() override {
    // A null picture marks the end, and its time gives the last frame a duration. After 30 frames,
    // numbers 0 to 29 were start times and 30 is the end.
    if (!WebPAnimEncoderAdd(encoder_, nullptr, static_cast<int>(animation_frame_ms(frames_, setup_.fps)), nullptr))
      return failure();
    WebPData data;
    WebPDataInit(&data);
    if (!WebPAnimEncoderAssemble(encoder_, &data)) return failure();
    const std::size_t written = stream_write(setup_.out, data.bytes, data.size);
    const bool whole = written == data.size && !stream_failed(setup_.out);
    // The assembled bytes belong to the caller and are released before the result is judged, so
    // the failure path frees them too.
    WebPDataClear(&data);
    if (!whole) return Status::failure(std::string("WebP: cannot write: ") + std::strerror(stream_error(setup_.out)));
    return {};
  }

 private:
  Status failure() const {
    const char* why = WebPAnimEncoderGetError(encoder_);
    return Status::failure(std::string("WebP: ") + (why && *why ? why : "cannot encode"));
  }

  EncoderSetup setup_;
  WebpEffort lossless_;
  WebPConfig config_{};
  WebPAnimEncoder* encoder_ = nullptr;
  int frames_ = 0;
  std::vector<std::uint8_t> rgb_;
};

}  // namespace

// Returns null with the reason in status, or a started encoder with status ok.
std::unique_ptr<FrameEncoder> make_webp_encoder(const EncoderSetup& setup, Status& status, WebpEffort lossless) {
  if (!webp_library()) {
    status = webp_library_status();
    return nullptr;
  }
  auto encoder = std::make_unique<WebpEncoder>(setup, lossless);
  status = encoder->start();
  if (!status) return nullptr;
  return encoder;
}

}  // namespace surfkit
