// patch_fill_local.h: private defs shared by the patch fill's files (point buffer,
// triangle depth, edge walk, outline record).
#ifndef SURFKIT_RENDER_PATCH_FILL_LOCAL_H
#define SURFKIT_RENDER_PATCH_FILL_LOCAL_H

#include <cstdint>
#include <type_traits>
#include <utility>

#include <surfkit/platform/frame_rows.h>
#include <surfkit/render/patch_fill.h>

namespace surfkit {

// Points the outline of one triangle may have.
constexpr int point_buffer_capacity = 3000;

// The outline of the triangle being filled: rasterize_edge appends,
// outline_triangle empties, fill_triangle reads entries 0 .. point_count - 1.
struct PointBuffer {
  ScreenPoint points[point_buffer_capacity];
  Word point_count;
};
extern PointBuffer point_buffer;  // process-wide, not reentrant

// A triangle's depth across the screen: d0 + a (x - x0) + b (y - y0), held
// within [lo, hi] (its corners' least and greatest) so that no edge pixel strays.
struct FillDepth {
  DepthTarget target;
  int x0, y0;
  double d0, a, b, lo, hi, slack;
};
// The plane through the three screen corners at their depths; a triangle with
// no area takes its corners' mean throughout.
FillDepth triangle_depth(const DepthTarget& target, Word x0, Word y0, double d0, Word x1, Word y1, double d1,
                         Word x2, Word y2, double d2, double slack);
// The starting bounds of fill_triangle's searches: top and left start at
// +fill_search_bound, bottom and right at -fill_search_bound.
constexpr int fill_search_bound = 10000;

// What outline_triangle last put into point_buffer. When the outline did not fit,
// fill_triangle walks these corners' edges again instead of reading the buffer.
struct OutlineRecord {
  Word x0, y0, x1, y1, x2, y2;  // corners of the last outline_triangle
  bool triangle_only;           // nothing but that triangle's edges appended since
  bool overflowed;              // points were dropped at point_buffer_capacity
};
extern OutlineRecord outline_record;  // defined with point_buffer

// ---- Where a fill paints ---------------------------------------------------------
// Rows whose extremes one pass over an outline's points gathers. A triangle on
// the screen takes one band; one with corners near +/-32767 about nine.
constexpr int fill_band_rows = 4096;

// A fill's buffers and the rows it paints. The public calls paint the whole
// screen through the graphics calls (screen_fill); a painter sharing the screen
// with other threads paints rows rows.top .. rows.bottom alone, written through
// platform/frame_rows.h, every row of a triangle above them advancing the
// dither counter as painting it would.
struct FillContext {
  PointBuffer& points;
  OutlineRecord& outline;
  int* row_left;   // fill_band_rows each
  int* row_right;
  FrameRows rows;
  bool shared;  // false: the graphics calls, the current colour left as the public calls leave it
};
// The public calls' context: point_buffer, outline_record, every row.
FillContext& screen_fill();
// A context's own buffers, for a painter of rows.
struct FillBuffers {
  PointBuffer points;
  OutlineRecord outline;
  int row_left[fill_band_rows], row_right[fill_band_rows];
};
inline FillContext shared_fill(FillBuffers& b, FrameRows rows) {
  return FillContext{b.points, b.outline, b.row_left, b.row_right, rows, true};
}

// outline_triangle, fill_triangle and draw_quad_pattern in a context.
void outline_triangle(FillContext& c, Word x0, Word y0, Word x1, Word y1, Word x2, Word y2);
void fill_triangle(FillContext& c, Word ink, Word paper, Word pattern, const FillDepth* depth);
void draw_quad(FillContext& c, Word x0, Word y0, Word x1, Word y1, Word x2, Word y2, Word x3, Word y3,
               Word edge_color, Word ink, Word paper, Word pattern, const QuadDepth* depth);

// ---- Depth (depth_fill.cpp) ----------------------------------------------------
// count pixels from (x, y) rightwards in colors, as putpixel_row, each only
// where not behind depth's earlier depths, and recorded.
void put_row_depth(const FillContext& c, const FillDepth& depth, int x, int y, const std::uint8_t* colors,
                   int count);
// draw_quad with its depth: the same fills and outline, pixel by pixel.
void draw_quad_depth(FillContext& c, Word x0, Word y0, Word x1, Word y1, Word x2, Word y2, Word x3, Word y3,
                     Word edge_color, Word ink, Word paper, Word pattern, const QuadDepth& depth);

// One edge in the frame its walk uses: ordered by x, a falling edge mirrored
// in y, a steep one with x and y exchanged, so that it walks D steps along its
// major axis and rises d <= D along its minor one.
struct EdgeRows {
  int y_lo, y_hi;          // the screen rows its points occupy
  int xs, ys, D, d, X, Y;  // start, major and minor extent, mirror sums (X and Y undo the mirroring)
  bool falling, shallow;
};

inline EdgeRows edge_rows(int xa, int ya, int xb, int yb) {
  int xs = xa, ys = ya, xe = xb, ye = yb;
  if (xa > xb) xs = xb, ys = yb, xe = xa, ye = ya;
  EdgeRows e;
  e.X = xs + xe;
  e.Y = ys + ye;
  e.falling = ys > ye;
  if (e.falling) std::swap(ys, ye);
  e.shallow = (ye - ys) <= (xe - xs);  // a slope of exactly 1 is shallow
  if (!e.shallow) {
    std::swap(xs, ys);
    std::swap(xe, ye);
  }
  e.xs = xs;
  e.ys = ys;
  e.D = xe - xs;
  e.d = ye - ys;
  if (e.shallow) {
    e.y_lo = e.falling ? e.Y - ys - e.d : ys;
    e.y_hi = e.falling ? e.Y - ys : ys + e.d;
  } else {
    e.y_lo = xs;
    e.y_hi = xs + e.D;
  }
  return e;
}

// The points of the segment (xa, ya)-(xb, yb), both ends included, in the order
// rasterize_edge stores them, handed to emit(x, y); an emit that returns bool
// ends the walk by returning false. Integer midpoint algorithm in int: every
// intermediate fits for 16-bit ends, and every emitted x, y lies between the
// ends' coordinates, so it fits a word again.
template <class Emit>
inline void walk_edge(int xa, int ya, int xb, int yb, Emit&& emit) {
  const EdgeRows f = edge_rows(xa, ya, xb, yb);
  const int X = f.X, Y = f.Y, D = f.D, d = f.d, xe = f.xs + f.D;
  const bool falling = f.falling, shallow = f.shallow;
  int e = 2 * d - D;
  int a = f.xs, b = f.ys;
  auto put = [&]() -> bool {
    const int x = shallow ? a : (falling ? X - b : b);  // a steep falling edge is mirrored in x
    const int y = shallow ? (falling ? Y - b : b) : a;
    if constexpr (std::is_same_v<std::invoke_result_t<Emit&, int, int>, bool>) {
      return emit(x, y);
    } else {
      emit(x, y);
      return true;
    }
  };
  if (!put()) return;
  // The minor step chosen without a branch: on a slanted edge it goes either way
  // about as often, and a branch on it was mispredicted half the time.
  const int flat = 2 * d, slanted = 2 * (d - D);
  while (a < xe) {
    const bool minor = e >= 0;
    e += minor ? slanted : flat;
    ++a;
    b += minor;
    if (!put()) return;
  }
}

// ---- Rows of an edge without its walk ----------------------------------------
// walk_edge's k-th step (k = 0 .. D) stands at minor offset n(k) = floor((2dk + D) / 2D),
// which gives the points of any row, and sums over rows, in closed form: the
// fill of an outline too long for the point buffer costs nothing for rows off
// the screen. The results are those of the walk, point for point.

// The least and greatest x of the edge's points on row y (y_lo <= y <= y_hi).
void edge_row_extent(const EdgeRows& e, int y, int& lo, int& hi);
// The span fill_triangle gives row y of the outline of three edges: left from
// +fill_search_bound and right from -fill_search_bound down and up to the
// extremes of the points on the row (left > right when there are none).
void triangle_row_span(const EdgeRows (&edges)[3], int y, int& left, int& right);
// True when outline_triangle then fill_triangle of these corners paints every
// pixel of the screen, so that nothing painted before shows.
bool triangle_covers_screen(int x0, int y0, int x1, int y1, int x2, int y2);
// The sum of right - left + 1 over rows y0 .. y1, every one of which holds
// points of the triangle (y0 <= y1, all between its top and bottom corners).
std::int64_t triangle_span_total(const EdgeRows (&edges)[3], int y0, int y1);

}  // namespace surfkit

#endif
