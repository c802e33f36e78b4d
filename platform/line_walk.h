// line_walk.h: the pixels of line(), in the order it sets them, for drawings that
// must decide pixel by pixel (a line hidden where a surface covers it).
#ifndef SURFKIT_PLATFORM_LINE_WALK_H
#define SURFKIT_PLATFORM_LINE_WALK_H

#include <cstdlib>
#include <type_traits>

namespace surfkit {

// Hands emit(x, y, i, n) each pixel of the Bresenham line from (x1, y1) to
// (x2, y2), both ends included, the i-th of n + 1 (n = the larger of |dx| and
// |dy|, so i / n runs from 0 to 1 along the line). Off-screen pixels are
// handed too; the caller clips. An emit that returns bool ends the walk by
// returning false (along the line y only rises or only falls).
template <class Emit>
inline void walk_line(int x1, int y1, int x2, int y2, Emit&& emit) {
  int x = x1, y = y1;
  const int dx = std::abs(x2 - x1), dy = std::abs(y2 - y1);
  const int sx = x2 >= x1 ? 1 : -1, sy = y2 >= y1 ? 1 : -1;
  const int n = dx > dy ? dx : dy;
  int err = dx - dy;
  for (int i = 0;; ++i) {
    if constexpr (std::is_same_v<std::invoke_result_t<Emit&, int, int, int, int>, bool>) {
      if (!emit(x, y, i, n)) break;
    } else {
      emit(x, y, i, n);
    }
    if (x == x2 && y == y2) break;
    const int e2 = 2 * err;
    if (e2 > -dy) {
      err -= dy;
      x += sx;
    }
    if (e2 < dx) {
      err += dx;
      y += sy;
    }
  }
}

}  // namespace surfkit

#endif
