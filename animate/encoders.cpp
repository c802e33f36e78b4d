// encoders.cpp: which encoders this build holds, and the formats' names.
#include <strings.h>
#include <surfkit/animate/encoder.h>
#include <surfkit/platform/palette.h>
#if SURFKIT_ANIMATE_MP4
#include <surfkit/animate/ffmpeg_library.h>
#endif

namespace surfkit {

// Sets out only when the extension is recognised, so on false the caller's value is unchanged. A
// name ending in a dot has an empty extension and is refused.
bool animation_format_of(const std::string& path, AnimationFormat& out) {
  const std::size_t dot = path.rfind('.');
  // The last dot counts only if no slash follows it: in "out.d/turn" it belongs to the directory,
  // so the path has no extension.
  if (dot == std::string::npos || path.find('/', dot) != std::string::npos) return false;
  const char* extension = path.c_str() + dot + 1;
  if (strcasecmp(extension, "gif") == 0)
    out = AnimationFormat::gif;
  else if (strcasecmp(extension, "mp4") == 0)
    out = AnimationFormat::mp4;
  else if (strcasecmp(extension, "webp") == 0)
    out = AnimationFormat::webp;
  else
    return false;
  return true;
}

bool animation_format_available(AnimationFormat format) {
  switch (format) {
    case AnimationFormat::gif:
      // The macro is used here as an expression as well as in #if, so the build must define it
      // even when the encoder is left out.
      return SURFKIT_ANIMATE_GIF;
    case AnimationFormat::mp4:
      return SURFKIT_ANIMATE_MP4;
    case AnimationFormat::webp:
      return SURFKIT_ANIMATE_WEBP;
  }
  return false;
}

const char* animation_format_name(AnimationFormat format) {
  switch (format) {
    case AnimationFormat::gif:
      return "GIF";
    case AnimationFormat::mp4:
      return "MP4";
    case AnimationFormat::webp:
      return "WebP";
  }
  return "";
}

const char* animation_format_loads(AnimationFormat format) {
#if SURFKIT_ANIMATE_MP4
  // The names come from the build's own list, so asking for them opens no library.
  if (format == AnimationFormat::mp4) return ffmpeg_library_names();
#endif
  (void)format;
  return "";
}

// Each byte of the frame is read as one colour number, so the frame must be indexed. Pixel i fills
// bytes 3i to 3i + 2: pixel 2 goes to bytes 6, 7 and 8.
void indexed_to_rgb(const AnimationFrame& frame, std::vector<std::uint8_t>& rgb) {
  rgb.resize(3 * frame.pixels.size());
  for (std::size_t i = 0; i < frame.pixels.size(); ++i) {
    // The mask keeps the index within sixteen colours: a stray 17 reads colour 1 instead of
    // running past the palette.
    const PaletteColor& c = default_palette[frame.pixels[i] & 15];
    rgb[3 * i] = c.r, rgb[3 * i + 1] = c.g, rgb[3 * i + 2] = c.b;
  }
}

// The encoders left out of this build.
#if !SURFKIT_ANIMATE_GIF
std::unique_ptr<FrameEncoder> make_gif_encoder(const EncoderSetup&, Status& status) {
  // This definition lets make_encoder link in every build. animate_scene asks
  // animation_format_available first, so this message is for callers that come here directly.
  status = Status::failure("this surfkit was built without GIF (giflib)");
  return nullptr;
}
#endif
#if !SURFKIT_ANIMATE_MP4
std::unique_ptr<FrameEncoder> make_mp4_encoder(const EncoderSetup&, Status& status) {
  status = Status::failure("this surfkit was built without MP4 (FFmpeg's libavcodec, libavformat, libswscale)");
  return nullptr;
}
#endif
#if !SURFKIT_ANIMATE_WEBP
std::unique_ptr<FrameEncoder> make_webp_encoder(const EncoderSetup&, Status& status, WebpEffort) {
  status = Status::failure("this surfkit was built without WebP (libwebp)");
  return nullptr;
}
#endif

}  // namespace surfkit
