// edge_raster.cpp: triangle outlines rasterised into the process-wide point buffer.
#include <surfkit/render/patch_fill.h>
#include <surfkit/render/patch_fill_local.h>

namespace surfkit {

PointBuffer point_buffer;
OutlineRecord outline_record;

namespace {

// NOTE: a point beyond the capacity is dropped, never stored past the end; the
// buffer then keeps the first point_buffer_capacity points of the outline, and
// the walk stops at the first point dropped (every edge has at least one).
void append_edge(Word xa, Word ya, Word xb, Word yb) {
  if (point_buffer.point_count >= point_buffer_capacity) {
    outline_record.overflowed = true;
    return;
  }
  walk_edge(xa, ya, xb, yb, [](int x, int y) {
    if (point_buffer.point_count < point_buffer_capacity) {
      point_buffer.points[point_buffer.point_count] = ScreenPoint{static_cast<Word>(x), static_cast<Word>(y)};
      ++point_buffer.point_count;
      return true;
    }
    outline_record.overflowed = true;
    return false;
  });
}

}  // namespace

void rasterize_edge(Word xa, Word ya, Word xb, Word yb) {
  outline_record.triangle_only = false;  // the buffer no longer holds just one triangle
  append_edge(xa, ya, xb, yb);
}

void outline_triangle(Word x0, Word y0, Word x1, Word y1, Word x2, Word y2) {
  point_buffer.point_count = 0;
  outline_record = OutlineRecord{x0, y0, x1, y1, x2, y2, true, false};
  append_edge(x0, y0, x1, y1);
  append_edge(x1, y1, x2, y2);
  append_edge(x0, y0, x2, y2);
}

}  // namespace surfkit
