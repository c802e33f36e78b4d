// projection.h: the one perspective projection, the one screen mapping, and the
// small drawing primitives built on them.
#ifndef SURFKIT_VIEW_PROJECTION_H
#define SURFKIT_VIEW_PROJECTION_H

#include <cmath>

#include <surfkit/view/real.h>
#include <surfkit/view/view_state.h>

namespace surfkit {

// A screen position: two words, x then y.
struct ScreenPoint {
  Word x, y;
};

// ---- Projection ----------------------------------------------------------------
// Defined here so that every renderer's inner loop compiles them in place; there
// is still one definition of each, and the x87 computes them bit for bit alike
// wherever they are inlined (every register holds a full Real).

// Picture-plane coordinates of the world point (x, y, z), through view_state's
// camera. Never traps and has no undefined case: a point on the eye's plane
// (denominator 1 - r zero) gives an infinite t, and it or a NaN or infinite
// coordinate gives infinite or NaN px, py, which to_screen maps through to_word
// like any other value (to 0, see to_word); the drawing routines skip such a
// point (world_to_screen_finite).
// divisor: projection_divisor(), which no point changes, worked out once by
// loops over many points.
inline Real projection_divisor() { return dot(view_state.view_normal, view_state.eye_point) + view_state.plane_offset; }
inline void project_point(Real divisor, Real x, Real y, Real z, Real& px, Real& py) {
  const ViewState& s = view_state;
  const Vec3& n = s.view_normal;
  const Vec3& e = s.eye_point;
  const Vec3& p = s.plane_point;
  const Real r = (n.x * x + n.y * y + n.z * z + s.plane_offset) / divisor;
  const Real t = 1 / (1 - r);  // IEEE division: 1 / 0 is infinite, not a trap
  const Real yx = (x - e.x) * t + e.x;
  const Real yy = (y - e.y) * t + e.y;
  const Real yz = (z - e.z) * t + e.z;
  const Vec3& ra = s.right_axis;
  const Vec3& ua = s.up_axis;
  px = (yx - p.x) * ra.x + (yy - p.y) * ra.y + (yz - p.z) * ra.z;
  py = (yx - p.x) * ua.x + (yy - p.y) * ua.y + (yz - p.z) * ua.z;
}
inline void project_point(Real x, Real y, Real z, Real& px, Real& py) {
  project_point(projection_divisor(), x, y, z, px, py);
}

// Screen pixel of a picture-plane point: X = trunc(px * scale + screen_cx),
// Y = trunc(screen_cy - py * scale), product first, each through to_word
// (truncation toward zero, low 16 bits kept: 40000 gives -25536).
inline void to_screen(Real px, Real py, Word& sx, Word& sy) {
  sx = to_word(px * view_state.scale + view_state.screen_cx);
  sy = to_word(view_state.screen_cy - py * view_state.scale);
}

// project_point then to_screen.
inline void world_to_screen(Real x, Real y, Real z, Word& sx, Word& sy) {
  Real px, py;
  project_point(x, y, z, px, py);
  to_screen(px, py, sx, sy);
}

// world_to_screen for a point that is drawn: false when px or py is NaN or
// infinite (such a point is not drawn, not put at to_word's 0). A finite point
// gets its screen values as world_to_screen gives them, beyond a word's range too.
inline bool world_to_screen_finite(Real divisor, Real x, Real y, Real z, Word& sx, Word& sy) {
  Real px, py;
  project_point(divisor, x, y, z, px, py);
  to_screen(px, py, sx, sy);
  return std::isfinite(px) && std::isfinite(py);
}
inline bool world_to_screen_finite(Real x, Real y, Real z, Word& sx, Word& sy) {
  return world_to_screen_finite(projection_divisor(), x, y, z, sx, sy);
}

// ---- Projected drawing ---------------------------------------------------------
// A point whose px or py is not finite draws nothing.
// One pixel in the current colour (read with getcolor before projecting).
void plot_point(Real x, Real y, Real z);
// One pixel in color; the current colour is left alone.
void plot_point_color(Real x, Real y, Real z, Word color);
// setcolor(color), which stays current, then one line from the first end's
// pixel to the second's; the segment is not subdivided, and not drawn when an
// end does not project to a finite point.
void draw_segment(Real x1, Real y1, Real z1, Real x2, Real y2, Real z2, Word color);

}  // namespace surfkit

#endif
