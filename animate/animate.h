// animate.h: a scene drawn frame by frame into an animated GIF, MP4 or WebP:
// by default a turntable, as the scene's [animation] table says
// (scene/scene_animation.h), and its frames drawn in parallel.
//
//   AnimationSource source{text, "scene.toml", {}};
//   AnimateOptions options;
//   options.output = "turn.gif";
//   Status s = animate_scene(source, options);
//
// A screen scene's frames are the toolkit's 640x480 screen, drawn in child
// processes (fork) because the toolkit's drawing state is process-wide; the
// caller must not hold locks those processes would need. A scene with the
// classic camera turns with the square camera from its first frame. The
// output is written under a temporary name and appears only when complete.
#ifndef SURFKIT_ANIMATE_ANIMATE_H
#define SURFKIT_ANIMATE_ANIMATE_H

#include <surfkit/platform/status.h>
#include <surfkit/scene/scene.h>

#include <string>

namespace surfkit {

enum class AnimationFormat { gif, mp4, webp };

// The format an output path's extension names (.gif, .mp4, .webp, any case);
// false for another.
bool animation_format_of(const std::string& path, AnimationFormat& out);
// Whether the library was built with the format's encoder.
bool animation_format_available(AnimationFormat format);
const char* animation_format_name(AnimationFormat format);  // "GIF", "MP4", "WebP"
// The libraries a format's encoder loads when it writes, "" when none are
// (MP4: FFmpeg's, "libavutil.so.57, libswscale.so.6, ...").
const char* animation_format_loads(AnimationFormat format);

// A scene as read: compiled again for every value of a swept constant.
struct AnimationSource {
  std::string text;
  std::string name;  // the display name of its messages
  SceneInput input;
};

struct AnimateOptions {
  std::string output;   // the file written; its extension names the format
  int threads = 0;      // frames drawn at once, 0 .. render_thread_limit; 0: every CPU
  bool dither = false;  // a figure scene's GIF: error diffusion over its one palette
  // Called after each frame written, with the count done and the total; may be null.
  void (*progress)(int done, int total, void* context) = nullptr;
  void* progress_context = nullptr;
  // Asked between frames and while waiting for them; true ends the run with
  // nothing written (the Status then fails with "stopped"). May be null.
  bool (*stop)(void* context) = nullptr;
  void* stop_context = nullptr;
};

// Draws and encodes every frame. A failure's message is one line.
Status animate_scene(const AnimationSource& source, const AnimateOptions& options);

}  // namespace surfkit

#endif
