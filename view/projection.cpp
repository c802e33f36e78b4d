// projection.cpp: project_point, to_screen and the projected drawing primitives.
#include "view/projection.h"

#include "platform/graphics.h"
#include "view/view_state.h"

namespace surfkit {

void project_point(Real x, Real y, Real z, Real& px, Real& py) {
  const ViewState& s = view_state;
  const Vec3& n = s.view_normal;
  const Vec3& e = s.eye_point;
  const Vec3& p = s.plane_point;
  const Real r = (n.x * x + n.y * y + n.z * z + s.plane_offset) / (dot(n, e) + s.plane_offset);
  // IEEE arithmetic: 1 / 0 is +infinity here, not a trap (Real is is_iec559).
  const Real t = 1 / (1 - r);
  const Real yx = (x - e.x) * t + e.x;
  const Real yy = (y - e.y) * t + e.y;
  const Real yz = (z - e.z) * t + e.z;
  const Vec3& ra = s.right_axis;
  const Vec3& ua = s.up_axis;
  px = (yx - p.x) * ra.x + (yy - p.y) * ra.y + (yz - p.z) * ra.z;
  py = (yx - p.x) * ua.x + (yy - p.y) * ua.y + (yz - p.z) * ua.z;
}

void to_screen(Real px, Real py, Word& sx, Word& sy) {
  sx = to_word(px * view_state.scale + view_state.screen_cx);
  sy = to_word(view_state.screen_cy - py * view_state.scale);
}

void world_to_screen(Real x, Real y, Real z, Word& sx, Word& sy) {
  Real px, py;
  project_point(x, y, z, px, py);
  to_screen(px, py, sx, sy);
}

void plot_point(Real x, Real y, Real z) {
  const Word color = getcolor();
  Word sx, sy;
  world_to_screen(x, y, z, sx, sy);
  putpixel(sx, sy, color);
}

void plot_point_color(Real x, Real y, Real z, Word color) {
  Word sx, sy;
  world_to_screen(x, y, z, sx, sy);
  putpixel(sx, sy, color);
}

void draw_segment(Real x1, Real y1, Real z1, Real x2, Real y2, Real z2, Word color) {
  setcolor(color);
  Word ax, ay, bx, by;
  world_to_screen(x1, y1, z1, ax, ay);
  world_to_screen(x2, y2, z2, bx, by);
  line(ax, ay, bx, by);
}

}  // namespace surfkit
