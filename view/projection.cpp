// projection.cpp: the projected drawing primitives (the projection itself is
// inline in projection.h).
#include <surfkit/view/projection.h>

#include <surfkit/platform/graphics.h>

namespace surfkit {

// Each primitive projects its world points through view_state's camera and passes pixels to the
// graphics calls only when every projection is finite, so setup_camera must have run first.
void plot_point(Real x, Real y, Real z) {
  const Word color = getcolor();
  Word sx, sy;
  if (world_to_screen_finite(x, y, z, sx, sy)) putpixel(sx, sy, color);
}

void plot_point_color(Real x, Real y, Real z, Word color) {
  Word sx, sy;
  if (world_to_screen_finite(x, y, z, sx, sy)) putpixel(sx, sy, color);
}

void draw_segment(Real x1, Real y1, Real z1, Real x2, Real y2, Real z2, Word color) {
  // Set before the ends are tested, so the current colour changes even when no line is drawn.
  setcolor(color);
  Word ax, ay, bx, by;
  const bool a = world_to_screen_finite(x1, y1, z1, ax, ay);
  const bool b = world_to_screen_finite(x2, y2, z2, bx, by);
  if (a && b) line(ax, ay, bx, by);
}

}  // namespace surfkit
