// depth_fill.cpp: a patch painted with its depth: the fill's spans and the
// outline's lines pixel by pixel, each kept where no earlier picture is nearer
// and recorded in the depth buffer.
#include <algorithm>

#include <surfkit/platform/frame_rows.h>
#include <surfkit/platform/graphics.h>
#include <surfkit/platform/line_walk.h>
#include <surfkit/render/patch_fill.h>
#include <surfkit/render/patch_fill_local.h>

namespace surfkit {

namespace {

// Paints pixel (x, y) in color at depth d unless an earlier picture is nearer there.
inline void put_depth_pixel(const FillContext& c, const DepthTarget& t, int x, int y, double d, double slack,
                            Word color) {
  if (x < 0 || y < c.rows.top || x >= frame_width || y > c.rows.bottom) return;
  const int i = y * frame_width + x;
  if (t.earlier && t.earlier[i] < d) return;
  if (c.shared) putpixel_in(c.rows, x, y, color);
  else putpixel(static_cast<Word>(x), static_cast<Word>(y), color);
  record_depth(*t.record, x, y, d, slack);
}

// line(), in color, its depth running from d1 to d2.
void line_depth(const FillContext& c, const DepthTarget& t, Word x1, Word y1, double d1, Word x2, Word y2,
                double d2, double slack, Word color) {
  if ((x1 < 0 && x2 < 0) || (y1 < c.rows.top && y2 < c.rows.top) || (x1 >= frame_width && x2 >= frame_width) ||
      (y1 > c.rows.bottom && y2 > c.rows.bottom))
    return;
  // The walk ends where it leaves the rows, never to come back.
  const bool down = y2 >= y1;
  // With nothing earlier to lie behind every pixel of the walk paints: the walk
  // records them, and one line draws them.
  const bool whole = !t.earlier && (c.shared || frame_rows_shareable());
  walk_line(x1, y1, x2, y2, [&](int x, int y, int i, int n) {
    if (down ? y > c.rows.bottom : y < c.rows.top) return false;
    const double d = n == 0 ? std::min(d1, d2) : d1 + (d2 - d1) * (static_cast<double>(i) / n);
    if (!whole)
      put_depth_pixel(c, t, x, y, d, slack, color);
    else if (x >= 0 && y >= c.rows.top && x < frame_width && y <= c.rows.bottom)
      record_depth(*t.record, x, y, d, slack);
    return true;
  });
  if (whole) {
    line_in(c.rows, x1, y1, x2, y2, color);
    if (!c.shared) note_drawn(1);
  }
}

}  // namespace

FillDepth triangle_depth(const DepthTarget& target, Word x0, Word y0, double d0, Word x1, Word y1, double d1,
                         Word x2, Word y2, double d2, double slack) {
  FillDepth f;
  f.target = target;
  f.x0 = x0;
  f.y0 = y0;
  f.d0 = d0;
  f.lo = std::min({d0, d1, d2});
  f.hi = std::max({d0, d1, d2});
  f.slack = slack;
  const double ax = double(x1) - x0, ay = double(y1) - y0, bx = double(x2) - x0, by = double(y2) - y0;
  const double det = ax * by - bx * ay;
  if (det == 0) {
    f.d0 = (d0 + d1 + d2) / 3;
    f.a = f.b = 0;
  } else {
    f.a = ((d1 - d0) * by - (d2 - d0) * ay) / det;
    f.b = (ax * (d2 - d0) - bx * (d1 - d0)) / det;
  }
  return f;
}

void put_row_depth(const FillContext& c, const FillDepth& f, int x, int y, const std::uint8_t* colors, int count) {
  if (y < c.rows.top || y > c.rows.bottom) return;
  const double row = f.d0 + f.b * (y - f.y0);
  if (!f.target.earlier) {
    // Nothing earlier to lie behind: the row's pixels on the screen all paint, in one call.
    const int from = std::max(x, 0), to = std::min(x + count - 1, frame_width - 1);
    if (from > to) return;
    DepthBuffer& record = *f.target.record;
    // Tile by tile: within one, the row's reaches are adjacent.
    for (int start = from; start <= to;) {
      const int end = std::min(to, (start / reach_tile_width + 1) * reach_tile_width - 1);
      ReachBits* const reach = record.reach.data() + reach_index(start, y);
      if (record.keep_depth) {
        double* const depth = record.depth.data() + static_cast<std::size_t>(y) * frame_width;
        for (int px = start; px <= end; ++px) {
          const double d = std::clamp(row + f.a * (px - f.x0), f.lo, f.hi);
          depth[px] = d;
          reach[px - start] = reach_bits(d + f.slack);
        }
      } else {
        for (int px = start; px <= end; ++px)
          reach[px - start] = reach_bits(std::clamp(row + f.a * (px - f.x0), f.lo, f.hi) + f.slack);
      }
      start = end + 1;
    }
    short& left = record.row_left[static_cast<std::size_t>(y)];
    short& right = record.row_right[static_cast<std::size_t>(y)];
    if (from < left) left = static_cast<short>(from);
    if (to > right) right = static_cast<short>(to);
    if (c.shared) putpixel_row_in(c.rows, from, y, colors + (from - x), to - from + 1);
    else putpixel_row(static_cast<Word>(from), static_cast<Word>(y), colors + (from - x), to - from + 1);
    return;
  }
  for (int k = 0; k < count; ++k) {
    const double d = std::clamp(row + f.a * (x + k - f.x0), f.lo, f.hi);
    put_depth_pixel(c, f.target, x + k, y, d, f.slack, colors[k]);
  }
}

void draw_quad_depth(FillContext& c, Word x0, Word y0, Word x1, Word y1, Word x2, Word y2, Word x3, Word y3,
                     Word edge_color, Word ink, Word paper, Word pattern, const QuadDepth& q) {
  const double* d = q.corner;
  const FillDepth first = triangle_depth(q.target, x0, y0, d[0], x1, y1, d[1], x2, y2, d[2], q.slack);
  outline_triangle(c, x0, y0, x1, y1, x2, y2);
  fill_triangle(c, ink, paper, pattern, &first);
  const FillDepth second = triangle_depth(q.target, x0, y0, d[0], x2, y2, d[2], x3, y3, d[3], q.slack);
  outline_triangle(c, x0, y0, x2, y2, x3, y3);
  fill_triangle(c, ink, paper, pattern, &second);
  if (!c.shared) setcolor(edge_color);
  line_depth(c, q.target, x0, y0, d[0], x1, y1, d[1], q.slack, edge_color);
  line_depth(c, q.target, x1, y1, d[1], x2, y2, d[2], q.slack, edge_color);
  line_depth(c, q.target, x2, y2, d[2], x3, y3, d[3], q.slack, edge_color);
  line_depth(c, q.target, x3, y3, d[3], x0, y0, d[0], q.slack, edge_color);
}

}  // namespace surfkit
