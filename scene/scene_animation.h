// scene_animation.h: the [animation] table of a scene: how `surfkit animate`
// moves the view and the constants from the first frame to the last.
//
// A turn goes round world z by `turn` degrees over the whole animation, frame i
// at turn * i / frames, so a full turn loops without repeating a frame. The
// ranges (elevation, zoom, sweeps) run from their first value at frame 0 to
// their second at the last frame.
#ifndef SURFKIT_SCENE_SCENE_ANIMATION_H
#define SURFKIT_SCENE_SCENE_ANIMATION_H

#include <surfkit/view/real.h>

#include <string>
#include <vector>

namespace surfkit {

// The most frames an animation may have, and its slowest and fastest rates.
constexpr int max_animation_frames = 10000;
constexpr double min_animation_fps = 0.1;
constexpr double max_animation_fps = 100;  // a GIF's delays are whole hundredths

// A constant of [constants] moved from one value to another.
struct SceneSweep {
  std::string name;
  Real from = 0, to = 0;
};

struct SceneAnimation {
  int frames = 72;
  Real fps = 24;
  Real turn =
      360;  // degrees about world z over the animation; positive: the eye goes counter-clockwise seen from above
  // Degrees of the view direction above the xy plane, -90 .. 90, instead of the view's own.
  bool has_elevation = false;
  Real elevation_from = 0, elevation_to = 0;
  // Factors of the view's scale, > 0.
  bool has_zoom = false;
  Real zoom_from = 1, zoom_to = 1;
  std::vector<SceneSweep> sweeps;  // in the order of the file, each constant once
};

}  // namespace surfkit

#endif
