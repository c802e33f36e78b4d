// triangle_fill.cpp: the dithered scan-line fill of the outline in point_buffer.
//
// Each row y from the top to the bottom buffered point is painted from its
// leftmost to its rightmost buffered point, the searches starting at
// +/-fill_search_bound. A counter running over every pixel of the triangle, rows
// in turn, picks the pattern bit: bit 1 for the first pixel, bit 0 for the eighth.
//
// Three shortcuts leave every on-screen pixel as that walk paints it:
// - one pass over the points gathers the extremes of a band of rows, instead of
//   one search of the whole buffer per row;
// - rows above the screen and the parts of a span left or right of it are not
//   walked: the counter is advanced by their length (mod 8). Rows below the
//   screen end the walk, since nothing after them is drawn;
// - an outline too long for the point buffer is not walked at all: its rows'
//   spans, and their total length above the screen, come from its corners
//   (triangle_rows.cpp).
// A painter of some rows only (FillContext) takes the rows above its own as the
// rows above the screen, and stops below its last.
#include <algorithm>
#include <cstring>

#include <surfkit/platform/graphics.h>
#include <surfkit/render/patch_fill.h>
#include <surfkit/render/patch_fill_local.h>

namespace surfkit {

namespace {

// The colours of a row's pixels as the counter runs: pixel i of a run that
// starts with the counter at p (before its advance) takes run[(p + 1) % 8 + i].
// Filled as far as the longest span so far needs (a small patch needs a few bytes).
struct PatternRun {
  std::uint8_t run[8 + frame_width];
  int filled;  // run[0 .. filled-1] hold their colours; a multiple of 8
};

void pattern_colors(Word ink, Word paper, Word pattern, PatternRun& colors) {
  for (int i = 0; i < 8; ++i)
    colors.run[i] = static_cast<std::uint8_t>(((static_cast<unsigned>(pattern) >> i) & 1u) ? ink : paper);
  colors.filled = 8;
}

// Makes run[0 .. count-1] hold their colours (count <= 8 + frame_width).
inline void extend_run(PatternRun& colors, int count) {
  while (colors.filled < count) {
    const int copy = std::min(colors.filled, 8 + frame_width - colors.filled);
    std::memcpy(colors.run + colors.filled, colors.run, static_cast<std::size_t>(copy));
    colors.filled += copy;
  }
}

// Row y's span from left to right, the counter running on in dither_phase; the
// parts off the screen only advance it. A row with no point (left > right)
// paints nothing and leaves the counter.
void paint_span(const FillContext& c, int y, int left, int right, PatternRun& colors, int& dither_phase,
                const FillDepth* depth) {
  if (left > right) return;
  const int max_x = getmaxx();
  const int from = left > 0 ? left : 0, to = right < max_x ? right : max_x;
  if (y < c.rows.top || from > to) {
    dither_phase = (dither_phase + (right - left + 1)) & 7;
    return;
  }
  dither_phase = (dither_phase + (from - left)) & 7;
  // putpixel for every pixel from `from` to `to`, in one call.
  const int start = (dither_phase + 1) & 7, count = to - from + 1;
  extend_run(colors, start + count);
  if (depth)
    put_row_depth(c, *depth, from, y, colors.run + start, count);
  else if (c.shared)
    putpixel_row_in(c.rows, from, y, colors.run + start, count);
  else
    putpixel_row(static_cast<Word>(from), static_cast<Word>(y), colors.run + start, count);
  dither_phase = (dither_phase + (to - from + 1) + (right - to)) & 7;
}

// for_each_point(f) hands every outline point to f(x, y), in any order, the same
// points each time it is called.
template <class ForEachPoint>
void fill_rows(const FillContext& c, ForEachPoint&& for_each_point, Word ink, Word paper, Word pattern,
               const FillDepth* depth) {
  int top = fill_search_bound, bottom = -fill_search_bound;
  for_each_point([&](int, int y) {
    if (y < top) top = y;
    if (y > bottom) bottom = y;
  });
  const int last = bottom < c.rows.bottom ? bottom : c.rows.bottom;
  if (last < c.rows.top || top > last) return;  // no row of the triangle is in the rows painted

  PatternRun colors;
  pattern_colors(ink, paper, pattern, colors);

  int dither_phase = 0;
  int* const band_left = c.row_left;
  int* const band_right = c.row_right;
  for (int first = top; first <= last; first += fill_band_rows) {
    const int end = last - first < fill_band_rows ? last : first + fill_band_rows - 1;
    for (int y = first; y <= end; ++y) {
      band_left[y - first] = fill_search_bound;
      band_right[y - first] = -fill_search_bound;
    }
    for_each_point([&](int x, int y) {
      if (y < first || y > end) return;
      // Stored whether or not they change: a branch per point on the outline's
      // shape was mispredicted often.
      int& left = band_left[y - first];
      int& right = band_right[y - first];
      left = x < left ? x : left;
      right = x > right ? x : right;
    });
    for (int y = first; y <= end; ++y)
      paint_span(c, y, band_left[y - first], band_right[y - first], colors, dither_phase, depth);
  }
}

// The outline of corners r, walked or not, filled from its corners alone.
void fill_from_corners(const FillContext& c, const OutlineRecord& r, Word ink, Word paper, Word pattern,
                       const FillDepth* depth) {
  const EdgeRows edges[3] = {edge_rows(r.x0, r.y0, r.x1, r.y1), edge_rows(r.x1, r.y1, r.x2, r.y2),
                             edge_rows(r.x0, r.y0, r.x2, r.y2)};
  int top = fill_search_bound, bottom = -fill_search_bound;
  for (const EdgeRows& e : edges) {
    if (e.y_lo < top) top = e.y_lo;
    if (e.y_hi > bottom) bottom = e.y_hi;
  }
  const int last = bottom < c.rows.bottom ? bottom : c.rows.bottom;
  const int start = top > c.rows.top ? top : c.rows.top;
  if (start > last) return;  // no row of the triangle is in the rows painted

  PatternRun colors;
  pattern_colors(ink, paper, pattern, colors);
  // Every row from top to bottom holds outline points; those above the rows painted only advance the counter.
  int dither_phase = top < start ? static_cast<int>(triangle_span_total(edges, top, start - 1) & 7) : 0;
  for (int y = start; y <= last; ++y) {
    int left, right;
    triangle_row_span(edges, y, left, right);
    paint_span(c, y, left, right, colors, dither_phase, depth);
  }
}

}  // namespace

bool triangle_covers_screen(int x0, int y0, int x1, int y1, int x2, int y2) {
  const int max_x = getmaxx(), max_y = getmaxy();
  // The corners' box must hold the screen: most triangles fail here.
  if (std::min({x0, x1, x2}) > 0 || std::max({x0, x1, x2}) < max_x || std::min({y0, y1, y2}) > 0 ||
      std::max({y0, y1, y2}) < max_y)
    return false;
  // Rows top to bottom all hold outline points, and the fill paints each from its left to its right.
  const EdgeRows edges[3] = {edge_rows(x0, y0, x1, y1), edge_rows(x1, y1, x2, y2), edge_rows(x0, y0, x2, y2)};
  for (int y = 0; y <= max_y; ++y) {
    int left, right;
    triangle_row_span(edges, y, left, right);
    if (left > 0 || right < max_x) return false;
  }
  return true;
}

// NOTE: an outline that did not fit is filled as if the buffer had held it all,
// from the corners outline_triangle recorded. Points appended by rasterize_edge
// alone are filled as far as they were stored.
void fill_triangle(FillContext& c, Word ink, Word paper, Word pattern, const FillDepth* depth) {
  const OutlineRecord& r = c.outline;
  const PointBuffer& buffer = c.points;
  if (r.triangle_only && r.overflowed && buffer.point_count == point_buffer_capacity) {
    fill_from_corners(c, r, ink, paper, pattern, depth);
    return;
  }
  const int count = buffer.point_count < point_buffer_capacity ? buffer.point_count : point_buffer_capacity;
  const ScreenPoint* points = buffer.points;
  fill_rows(
      c,
      [count, points](auto&& f) {
        for (int i = 0; i < count; ++i) f(points[i].x, points[i].y);
      },
      ink, paper, pattern, depth);
}

void fill_triangle(Word ink, Word paper, Word pattern, const FillDepth* depth) {
  fill_triangle(screen_fill(), ink, paper, pattern, depth);
}

}  // namespace surfkit
