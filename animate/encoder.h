// encoder.h: private to animate/: frames as the encoders take them, and the
// encoders, each built only where its library was found.
#ifndef SURFKIT_ANIMATE_ENCODER_H
#define SURFKIT_ANIMATE_ENCODER_H

#include <surfkit/animate/animate.h>
#include <surfkit/files/stream.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace surfkit {

// One frame, row by row from the top: indexed, one colour number of the
// screen's palette (platform/palette.h) a pixel; else three bytes, 8-bit sRGB.
struct AnimationFrame {
  int width = 0, height = 0;
  bool indexed = false;
  std::vector<std::uint8_t> pixels;
};

struct EncoderSetup {
  int width = 0, height = 0;
  bool indexed = false;  // every frame indexed (a screen scene), else every frame RGB
  int frames = 0;
  double fps = 24;
  bool dither = false;
  int threads = 1;  // threads an encoder may use of its own, at least 1
  FileStream* out = nullptr;  // seekable, at its start; the caller's to close
};

// Takes the frames in order, then finish once; a failure's message is one line.
class FrameEncoder {
 public:
  virtual ~FrameEncoder() = default;
  virtual Status add(const AnimationFrame& frame) = 0;
  virtual Status finish() = 0;
};

// nullptr with why in status when the encoder cannot start.
std::unique_ptr<FrameEncoder> make_gif_encoder(const EncoderSetup& setup, Status& status);
std::unique_ptr<FrameEncoder> make_mp4_encoder(const EncoderSetup& setup, Status& status);
// A lossless WebP's effort, libwebp's method (0 .. 6) and quality (0 .. 100):
// the animations take the quickest; bench/webp_bench weighs it against others.
struct WebpEffort {
  int method = 0;
  float quality = 0;
};
std::unique_ptr<FrameEncoder> make_webp_encoder(const EncoderSetup& setup, Status& status,
                                                WebpEffort lossless = WebpEffort{});

// The screen's colours as RGB, for the encoders that take no palette.
void indexed_to_rgb(const AnimationFrame& frame, std::vector<std::uint8_t>& rgb);

}  // namespace surfkit

#endif
