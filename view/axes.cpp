// axes.cpp: the three world axes in perspective, with their labels.
#include <surfkit/view/axes.h>

#include <surfkit/platform/graphics.h>
#include <surfkit/view/projection.h>

namespace surfkit {

// Projects the origin and each axis end through the current view, which must be set up beforehand,
// and joins them with lines.
void draw_axes(Word axis_length, Word color) {
  const Word before = getcolor();
  setcolor(color);
  Word ox, oy, ax, ay, bx, by, cx, cy;
  world_to_screen(0, 0, 0, ox, oy);
  const Real len = axis_length;
  world_to_screen(len, 0, 0, ax, ay);
  line(ox, oy, ax, ay);
  world_to_screen(0, len, 0, bx, by);
  line(ox, oy, bx, by);
  world_to_screen(0, 0, len, cx, cy);
  line(ox, oy, cx, cy);
  // Restored before outtextxy, which writes in the current colour; the projected ends are kept
  // until then.
  setcolor(before);
  outtextxy(ax, ay, "x");
  outtextxy(bx, by, "y");
  outtextxy(cx, cy, "z");
}

}  // namespace surfkit
