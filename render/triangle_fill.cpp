// triangle_fill.cpp: the dithered scan-line fill of the outline in point_buffer.
//
// Each row y from the top to the bottom buffered point is painted from its
// leftmost to its rightmost buffered point, the searches starting at
// +/-fill_search_bound. A counter running over every pixel of the triangle, rows
// in turn, picks the pattern bit: bit 1 for the first pixel, bit 0 for the eighth.
//
// Two shortcuts leave every on-screen pixel as that walk paints it:
// - one pass over the points gathers the extremes of a band of rows, instead of
//   one search of the whole buffer per row;
// - rows above the screen and the parts of a span left or right of it are not
//   walked: the counter is advanced by their length (mod 8). Rows below the
//   screen end the walk, since nothing after them is drawn.
#include <surfkit/platform/graphics.h>
#include <surfkit/render/patch_fill.h>
#include <surfkit/render/patch_fill_local.h>

namespace surfkit {

namespace {

// The starting bounds of the span searches.
constexpr int fill_search_bound = 10000;

// Rows whose extremes one pass over the points gathers. A triangle on the screen
// takes one band; one with corners near +/-32767 about nine.
constexpr int band_rows = 4096;
int band_left[band_rows], band_right[band_rows];

// for_each_point(f) hands every outline point to f(x, y), in any order, the same
// points each time it is called.
template <class ForEachPoint>
void fill_rows(ForEachPoint&& for_each_point, Word ink, Word paper, Word pattern) {
  int top = fill_search_bound, bottom = -fill_search_bound;
  for_each_point([&](int, int y) {
    if (y < top) top = y;
    if (y > bottom) bottom = y;
  });
  const int max_x = getmaxx(), max_y = getmaxy();
  const int last = bottom < max_y ? bottom : max_y;
  if (last < 0 || top > last) return;  // no row of the triangle is on the screen

  Word color[8];  // colour of the pixel whose counter reads p
  for (int p = 0; p < 8; ++p) color[p] = ((static_cast<unsigned>(pattern) >> p) & 1u) ? ink : paper;

  int dither_phase = 0;
  for (int first = top; first <= last; first += band_rows) {
    const int end = last - first < band_rows ? last : first + band_rows - 1;
    for (int y = first; y <= end; ++y) {
      band_left[y - first] = fill_search_bound;
      band_right[y - first] = -fill_search_bound;
    }
    for_each_point([&](int x, int y) {
      if (y < first || y > end) return;
      if (x < band_left[y - first]) band_left[y - first] = x;
      if (x > band_right[y - first]) band_right[y - first] = x;
    });
    for (int y = first; y <= end; ++y) {
      const int left = band_left[y - first], right = band_right[y - first];
      if (left > right) continue;  // no point on this row: nothing painted, counter unmoved
      const int from = left > 0 ? left : 0, to = right < max_x ? right : max_x;
      if (y < 0 || from > to) {
        dither_phase = (dither_phase + (right - left + 1)) & 7;
        continue;
      }
      dither_phase = (dither_phase + (from - left)) & 7;
      for (int x = from; x <= to; ++x) {
        dither_phase = (dither_phase + 1) & 7;
        putpixel(static_cast<Word>(x), static_cast<Word>(y), color[dither_phase]);
      }
      dither_phase = (dither_phase + (right - to)) & 7;
    }
  }
}

}  // namespace

// NOTE: an outline that did not fit is filled as if the buffer had held it all:
// its edges are walked again from the corners outline_triangle recorded. Points
// appended by rasterize_edge alone are filled as far as they were stored.
void fill_triangle(Word ink, Word paper, Word pattern) {
  const OutlineRecord& r = outline_record;
  if (r.triangle_only && r.overflowed && point_buffer.point_count == point_buffer_capacity) {
    fill_rows(
        [&](auto&& f) {
          walk_edge(r.x0, r.y0, r.x1, r.y1, f);
          walk_edge(r.x1, r.y1, r.x2, r.y2, f);
          walk_edge(r.x0, r.y0, r.x2, r.y2, f);
        },
        ink, paper, pattern);
    return;
  }
  const int count = point_buffer.point_count < point_buffer_capacity ? point_buffer.point_count
                                                                     : point_buffer_capacity;
  fill_rows(
      [count](auto&& f) {
        for (int i = 0; i < count; ++i) f(point_buffer.points[i].x, point_buffer.points[i].y);
      },
      ink, paper, pattern);
}

}  // namespace surfkit
