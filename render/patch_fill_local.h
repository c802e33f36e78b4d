// patch_fill_local.h: private defs shared by the patch fill's files (edge walk,
// outline record).
#ifndef SURFKIT_RENDER_PATCH_FILL_LOCAL_H
#define SURFKIT_RENDER_PATCH_FILL_LOCAL_H

#include <surfkit/render/patch_fill.h>

namespace surfkit {

// What outline_triangle last put into point_buffer. When the outline did not fit,
// fill_triangle walks these corners' edges again instead of reading the buffer.
struct OutlineRecord {
  Word x0, y0, x1, y1, x2, y2;  // corners of the last outline_triangle
  bool triangle_only;           // nothing but that triangle's edges appended since
  bool overflowed;              // points were dropped at point_buffer_capacity
};
extern OutlineRecord outline_record;  // defined with point_buffer

// The points of the segment (xa, ya)-(xb, yb), both ends included, in the order
// rasterize_edge stores them, handed to emit(x, y). Integer midpoint algorithm in
// int: every intermediate fits for 16-bit ends, and every emitted x, y lies
// between the ends' coordinates, so it fits a word again.
template <class Emit>
inline void walk_edge(int xa, int ya, int xb, int yb, Emit&& emit) {
  // Order by x; X and Y undo the mirroring below.
  int xs = xa, ys = ya, xe = xb, ye = yb;
  if (xa > xb) {
    xs = xb, ys = yb, xe = xa, ye = ya;
  }
  const int X = xs + xe, Y = ys + ye;
  const bool falling = ys > ye;
  if (falling) {
    const int t = ys;
    ys = ye, ye = t;
  }
  const bool shallow = (ye - ys) <= (xe - xs);  // a slope of exactly 1 is shallow
  if (!shallow) {
    int t = xs;
    xs = ys, ys = t;
    t = xe;
    xe = ye, ye = t;
  }
  const int D = xe - xs, d = ye - ys;  // major and minor extent, 0 <= d <= D
  int e = 2 * d - D;
  int a = xs, b = ys;
  auto put = [&] {
    if (shallow)
      emit(a, falling ? Y - b : b);
    else
      emit(falling ? X - b : b, a);  // a steep falling edge is mirrored in x
  };
  put();
  while (a < xe) {
    if (e < 0) {
      e += 2 * d;
      ++a;
    } else {
      e += 2 * (d - D);
      ++a;
      ++b;
    }
    put();
  }
}

}  // namespace surfkit

#endif
