// frame_plan.h: what changes from frame to frame of an animation: the view,
// the swept constants, and the frames' times.
#ifndef SURFKIT_ANIMATE_FRAME_PLAN_H
#define SURFKIT_ANIMATE_FRAME_PLAN_H

#include <surfkit/scene/scene.h>

#include <string>
#include <vector>

namespace surfkit {

// The view of frame `frame`: the direction turned about world z by
// turn * frame / frames degrees (frame 0 keeps the view's own direction
// exactly), with its elevation and the scale's zoom where the animation
// gives them. The camera becomes the square camera.
SceneView animation_frame_view(const SceneView& view, const SceneAnimation& animation, int frame);

// Where a range stands at frame: 0 at the first frame, 1 at the last (0 for one frame).
Real animation_range_fraction(const SceneAnimation& animation, int frame);

// The scene overrides that give each swept constant its value at frame, as
// "constants.NAME=VALUE"; none without sweeps.
std::vector<std::string> animation_frame_overrides(const SceneAnimation& animation, int frame);

// Each frame's delay in hundredths of a second, so that the delays' running
// sums are the frame times 100 * (i + 1) / fps rounded to nearest (ties to even).
std::vector<int> animation_gif_delays(int frames, double fps);

// Frame i's start in milliseconds, rounded to nearest.
long long animation_frame_ms(int frame, double fps);

}  // namespace surfkit

#endif
