// edge_raster.cpp: triangle outlines rasterised into a fill's point buffer (the
// process-wide one for the public calls).
#include <surfkit/render/patch_fill.h>
#include <surfkit/render/patch_fill_local.h>

namespace surfkit {

PointBuffer point_buffer;
OutlineRecord outline_record;

namespace {

// The rows the public calls keep their band's extremes in.
int screen_row_left[fill_band_rows], screen_row_right[fill_band_rows];
FillContext screen_context{point_buffer, outline_record, screen_row_left, screen_row_right,
                           FrameRows{0, frame_height - 1}, false};

// NOTE: a point beyond the capacity is dropped, never stored past the end; the
// buffer then keeps the first point_buffer_capacity points of the outline, and
// the walk stops at the first point dropped (every edge has at least one).
void append_edge(PointBuffer& buffer, OutlineRecord& record, Word xa, Word ya, Word xb, Word yb) {
  if (buffer.point_count >= point_buffer_capacity) {
    record.overflowed = true;
    return;
  }
  walk_edge(xa, ya, xb, yb, [&buffer, &record](int x, int y) {
    if (buffer.point_count < point_buffer_capacity) {
      buffer.points[buffer.point_count] = ScreenPoint{static_cast<Word>(x), static_cast<Word>(y)};
      ++buffer.point_count;
      return true;
    }
    record.overflowed = true;
    return false;
  });
}

}  // namespace

FillContext& screen_fill() { return screen_context; }

void rasterize_edge(Word xa, Word ya, Word xb, Word yb) {
  outline_record.triangle_only = false;  // the buffer no longer holds just one triangle
  append_edge(point_buffer, outline_record, xa, ya, xb, yb);
}

void outline_triangle(FillContext& c, Word x0, Word y0, Word x1, Word y1, Word x2, Word y2) {
  c.points.point_count = 0;
  c.outline = OutlineRecord{x0, y0, x1, y1, x2, y2, true, false};
  append_edge(c.points, c.outline, x0, y0, x1, y1);
  append_edge(c.points, c.outline, x1, y1, x2, y2);
  append_edge(c.points, c.outline, x0, y0, x2, y2);
}

void outline_triangle(Word x0, Word y0, Word x1, Word y1, Word x2, Word y2) {
  outline_triangle(screen_fill(), x0, y0, x1, y1, x2, y2);
}

}  // namespace surfkit
