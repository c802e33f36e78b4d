// projection.h: the one perspective projection, the one screen mapping, and the
// small drawing primitives built on them.
#ifndef SURFKIT_VIEW_PROJECTION_H
#define SURFKIT_VIEW_PROJECTION_H

#include "view/real.h"

namespace surfkit {

// A screen position: two words, x then y.
struct ScreenPoint {
  Word x, y;
};

// Picture-plane coordinates of the world point (x, y, z), through view_state's
// camera. Never traps: a point on the eye's plane (denominator 1 - r zero), NaN
// or infinite coordinates give infinite or NaN px, py, which to_screen maps
// through to_word like any other value.
void project_point(Real x, Real y, Real z, Real& px, Real& py);

// Screen pixel of a picture-plane point: X = trunc(px * scale + screen_cx),
// Y = trunc(screen_cy - py * scale), product first, each through to_word.
void to_screen(Real px, Real py, Word& sx, Word& sy);

// project_point then to_screen.
void world_to_screen(Real x, Real y, Real z, Word& sx, Word& sy);

// One pixel in the current colour (read with getcolor).
void plot_point(Real x, Real y, Real z);
// One pixel in color; the current colour is left alone.
void plot_point_color(Real x, Real y, Real z, Word color);
// setcolor(color), which stays current, then one line between the two ends' pixels.
void draw_segment(Real x1, Real y1, Real z1, Real x2, Real y2, Real z2, Word color);

}  // namespace surfkit

#endif
