// The patch fill: the crossing test and the bow-tie repair, the edge rasteriser,
// the dither counter, the shade patterns, whole quads, the point buffer's
// capacity, and the off-screen shortcuts of the fill against a literal walk.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <vector>

#include <surfkit/platform/graphics.h>
#include <surfkit/render/patch_fill.h>
#include <surfkit/render/patch_fill_local.h>
#include "support/fixtures.h"

using namespace surfkit;
using surfkit_test::LineRecorder;
using surfkit_test::ScreenTest;
using surfkit_test::screen_copy;

namespace {

struct Pt {
  int x, y;
  bool operator==(const Pt&) const = default;
};

std::vector<Pt> buffered_points() {
  std::vector<Pt> out;
  for (int i = 0; i < point_buffer.point_count; ++i) out.push_back({point_buffer.points[i].x, point_buffer.points[i].y});
  return out;
}

std::vector<Pt> rasterized(Word xa, Word ya, Word xb, Word yb) {
  point_buffer.point_count = 0;
  rasterize_edge(xa, ya, xb, yb);
  return buffered_points();
}

// Every point of an edge, however many: the walk rasterize_edge stores from.
std::vector<Pt> walked(int xa, int ya, int xb, int yb) {
  std::vector<Pt> out;
  walk_edge(xa, ya, xb, yb, [&](int x, int y) { out.push_back({x, y}); });
  return out;
}

// The outline of a triangle in the order outline_triangle produces it, unbounded.
std::vector<Pt> triangle_outline(int x0, int y0, int x1, int y1, int x2, int y2) {
  std::vector<Pt> out = walked(x0, y0, x1, y1);
  for (const Pt& p : walked(x1, y1, x2, y2)) out.push_back(p);
  for (const Pt& p : walked(x0, y0, x2, y2)) out.push_back(p);
  return out;
}

// The fill as first described: search the whole point list for every row, walk
// every pixel of every span, off the screen or not, and hand each to putpixel.
void literal_fill(const std::vector<Pt>& points, Word ink, Word paper, Word pattern) {
  int dither_phase = 0;
  int top = 10000, bottom = -10000;
  for (const Pt& p : points) {
    if (p.y < top) top = p.y;
    if (p.y > bottom) bottom = p.y;
  }
  for (int y = top; y <= bottom; ++y) {
    int left = 10000, right = -10000;
    for (const Pt& p : points) {
      if (p.y != y) continue;
      if (p.x < left) left = p.x;
      if (p.x > right) right = p.x;
    }
    for (int x = left; x <= right; ++x) {
      dither_phase = (dither_phase + 1) % 8;
      putpixel(Word(x), Word(y), ((pattern >> dither_phase) & 1) ? ink : paper);
    }
  }
}

void clear_screen() {
  int driver = detect_driver, mode = 0;
  initgraph(&driver, &mode, "");
}

int count_pixels_not(unsigned char color) {
  int n = 0;
  for (unsigned char c : screen_copy()) n += c != color;
  return n;
}

constexpr Word ink = 12, paper = 9, edge = 14;

Word pattern_color(Word pattern, long index) { return ((pattern >> (index % 8)) & 1) ? ink : paper; }

// ---- Crossing test ------------------------------------------------------------

struct CrossCase {
  const char* name;
  std::int32_t px, py, qx, qy, rx, ry, sx, sy;
  Word want;
};

const CrossCase kCrossCases[] = {
    {"diagonals_cross_at_half", 0, 0, 2, 2, 0, 2, 2, 0, 1},
    {"meet_at_shared_end", 0, 0, 2, 2, 2, 2, 4, 0, 0},
    {"one_ends_on_the_other", 0, 0, 4, 0, 2, 0, 2, 3, 0},  // t = 0
    {"would_cross_if_longer", 0, 0, 1, 1, 0, 4, 4, 0, 0},  // s = 2
    {"parallel", 0, 0, 4, 1, 0, 2, 4, 3, 0},
    {"collinear_overlapping", 0, 0, 4, 0, 2, 0, 6, 0, 0},
    {"point_segment", 1, 1, 1, 1, 0, 2, 2, 0, 0},
    // Products of differences beyond 2^31: wrapped 32-bit arithmetic answers
    // both of the first two wrongly.
    {"far_vertical_crosses_falling", -20000, -10000, -20000, 32767, -32768, 10000, 32767, -10000, 1},
    {"far_horizontal_misses_lower_one", -30000, 20000, 32767, 20000, -32768, 10000, 30000, -32768, 0},
    {"far_diagonals_cross", -32768, -32768, 32767, 32767, -32768, 32767, 32767, -32768, 1},
    {"far_parallel", -32768, -32768, 32767, 32766, -32768, -32767, 32767, 32767, 0},
    {"far_converging_meet_at_end", -32768, -32768, 32767, 32766, -32768, -32767, 32767, 32766, 0},
};

TEST(SegmentsCrossTest, Cases) {
  for (const CrossCase& c : kCrossCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.want, segments_cross(c.px, c.py, c.qx, c.qy, c.rx, c.ry, c.sx, c.sy));
  }
}

// Independent formulation: a proper crossing has R, S strictly on opposite sides
// of line PQ and P, Q strictly on opposite sides of line RS.
int orientation(std::int64_t ax, std::int64_t ay, std::int64_t bx, std::int64_t by, std::int64_t cx,
                std::int64_t cy) {
  const std::int64_t o = (bx - ax) * (cy - ay) - (by - ay) * (cx - ax);
  return (o > 0) - (o < 0);
}
Word crosses_by_orientation(int px, int py, int qx, int qy, int rx, int ry, int sx, int sy) {
  const int a = orientation(px, py, qx, qy, rx, ry), b = orientation(px, py, qx, qy, sx, sy);
  const int c = orientation(rx, ry, sx, sy, px, py), d = orientation(rx, ry, sx, sy, qx, qy);
  return (a * b < 0 && c * d < 0) ? 1 : 0;
}

TEST(SegmentsCrossTest, AgreesWithOrientationOnEverySmallConfiguration) {
  // Coordinates 0..3: every touching, collinear and degenerate arrangement.
  for (int code = 0; code < (1 << 16); ++code) {
    int v[8];
    for (int i = 0; i < 8; ++i) v[i] = (code >> (2 * i)) & 3;
    ASSERT_EQ(crosses_by_orientation(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]),
              segments_cross(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]))
        << v[0] << "," << v[1] << " " << v[2] << "," << v[3] << " / " << v[4] << "," << v[5] << " " << v[6]
        << "," << v[7];
  }
}

TEST(SegmentsCrossTest, AgreesWithOrientationAcrossTheWordRange) {
  std::mt19937 rng(20240611);
  std::uniform_int_distribution<int> word(-32768, 32767);
  int crossings = 0;
  for (int i = 0; i < 200000; ++i) {
    int v[8];
    for (int& c : v) c = word(rng);
    const Word want = crosses_by_orientation(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]);
    crossings += want;
    ASSERT_EQ(want, segments_cross(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7])) << "case " << i;
  }
  EXPECT_GT(crossings, 10000);  // both answers well represented
}

// ---- Bow-tie repair -----------------------------------------------------------

struct UntwistCase {
  const char* name;
  Word in[8], out[8];
  Word result;
};

const UntwistCase kUntwistCases[] = {
    {"first_edge_crosses_third", {0, 0, 1, 1, 1, 0, 0, 1}, {0, 1, 1, 1, 1, 0, 0, 0}, 14},
    {"fourth_edge_crosses_second", {0, 0, 0, 1, 1, 0, 1, 1}, {0, 1, 0, 0, 1, 0, 1, 1}, 12},
    {"square_in_ring_order", {0, 0, 1, 0, 1, 1, 0, 1}, {0, 0, 1, 0, 1, 1, 0, 1}, 0},
    {"far_bow_tie", {-32768, -32768, 32767, 32767, 32767, -32768, -32768, 32767},
     {-32768, 32767, 32767, 32767, 32767, -32768, -32768, -32768}, 14},
};

TEST(UntwistQuadTest, Cases) {
  for (const UntwistCase& c : kUntwistCases) {
    SCOPED_TRACE(c.name);
    Word v[8];
    for (int i = 0; i < 8; ++i) v[i] = c.in[i];
    EXPECT_EQ(c.result, untwist_quad(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]));
    for (int i = 0; i < 8; ++i) EXPECT_EQ(c.out[i], v[i]) << "coordinate " << i;
  }
}

// On every quad of a small grid the repaired ring has no crossing opposite edges,
// and the result names the exchange that was made.
TEST(UntwistQuadTest, EveryRepairedRingIsSimple) {
  for (int code = 0; code < 6561; ++code) {  // 3^8: coordinates 0..2
    Word in[8], v[8];
    for (int i = 0, k = code; i < 8; ++i, k /= 3) in[i] = v[i] = Word(k % 3);
    const Word result = untwist_quad(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]);
    ASSERT_EQ(0, segments_cross(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7])) << code;
    ASSERT_EQ(0, segments_cross(v[2], v[3], v[4], v[5], v[6], v[7], v[0], v[1])) << code;
    const int swapped = result == 14 ? 3 : result == 12 ? 1 : 0;  // corner exchanged with P0
    ASSERT_TRUE(result == 0 || result == 12 || result == 14) << code;
    for (int corner = 0; corner < 4; ++corner) {
      const int from = corner == 0 ? swapped : corner == swapped ? 0 : corner;
      ASSERT_EQ(in[2 * from], v[2 * corner]) << code;
      ASSERT_EQ(in[2 * from + 1], v[2 * corner + 1]) << code;
    }
  }
}

// ---- Edge rasteriser ----------------------------------------------------------

struct EdgeCase {
  const char* name;
  Word xa, ya, xb, yb;
  std::vector<Pt> want;
};

const EdgeCase kEdgeCases[] = {
    {"shallow_rising", 0, 0, 5, 2, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}, {5, 2}}},
    {"shallow_rising_reversed", 5, 2, 0, 0, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}, {5, 2}}},
    {"steep_falling_mirrored_in_x", 0, 0, 2, -4, {{2, -4}, {1, -3}, {1, -2}, {0, -1}, {0, 0}}},
    {"steep_falling_reversed", 2, -4, 0, 0, {{2, -4}, {1, -3}, {1, -2}, {0, -1}, {0, 0}}},
    {"steep_rising", 0, 0, 2, 5, {{0, 0}, {0, 1}, {1, 2}, {1, 3}, {2, 4}, {2, 5}}},
    {"shallow_falling", 0, 0, 5, -2, {{0, 0}, {1, 0}, {2, -1}, {3, -1}, {4, -2}, {5, -2}}},
    {"slope_one_falling_is_shallow", 0, 3, 3, 0, {{0, 3}, {1, 2}, {2, 1}, {3, 0}}},
    {"single_point", 7, -3, 7, -3, {{7, -3}}},
    {"horizontal", 4, 1, -2, 1, {{-2, 1}, {-1, 1}, {0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 1}}},
    {"vertical_from_smaller_y", 2, 5, 2, 1, {{2, 1}, {2, 2}, {2, 3}, {2, 4}, {2, 5}}},
};

TEST(RasterizeEdgeTest, KnownSequences) {
  for (const EdgeCase& c : kEdgeCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.want, rasterized(c.xa, c.ya, c.xb, c.yb));
  }
}

TEST(RasterizeEdgeTest, AppendsAfterWhatIsBuffered) {
  point_buffer.point_count = 0;
  rasterize_edge(0, 0, 1, 0);
  rasterize_edge(5, 5, 5, 6);
  EXPECT_EQ((std::vector<Pt>{{0, 0}, {1, 0}, {5, 5}, {5, 6}}), buffered_points());
}

// Midpoint-line properties on random edges, far ones included: one point per
// step of the major coordinate, 8-connected, within half a pixel of the ideal
// line, the first point the end with the smaller major coordinate, and the same
// sequence whichever end comes first.
TEST(RasterizeEdgeTest, MidpointPropertiesAcrossTheWordRange) {
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> word(-32768, 32767), near(-40, 40);
  for (int i = 0; i < 3000; ++i) {
    int xa, ya, xb, yb;
    if (i % 2) {
      xa = word(rng), ya = word(rng), xb = word(rng), yb = word(rng);
    } else {
      xa = near(rng), ya = near(rng), xb = xa + near(rng), yb = ya + near(rng);
    }
    const std::vector<Pt> pts = walked(xa, ya, xb, yb);
    ASSERT_EQ(pts, walked(xb, yb, xa, ya)) << i;
    const std::int64_t dx = std::abs(xb - xa), dy = std::abs(yb - ya);
    const bool shallow = dy <= dx;
    const std::int64_t major = shallow ? dx : dy;
    ASSERT_EQ(std::size_t(major + 1), pts.size()) << i;
    // Ends ordered by the major coordinate (x for shallow, y for steep).
    const bool a_first = shallow ? xa <= xb : ya <= yb;
    const Pt start = a_first ? Pt{xa, ya} : Pt{xb, yb}, stop = a_first ? Pt{xb, yb} : Pt{xa, ya};
    ASSERT_EQ(start, pts.front()) << i;
    ASSERT_EQ(stop, pts.back()) << i;
    for (std::size_t k = 0; k < pts.size(); ++k) {
      const std::int64_t M = shallow ? pts[k].x - start.x : pts[k].y - start.y;  // major offset
      const std::int64_t m = shallow ? pts[k].y - start.y : pts[k].x - start.x;  // minor offset
      const std::int64_t minor_total = shallow ? stop.y - start.y : stop.x - start.x;
      ASSERT_EQ(std::int64_t(k), M) << i;
      // |m - minor_total * M / major| <= 1/2
      if (major > 0) {
        ASSERT_LE(std::abs(2 * m * major - 2 * minor_total * M), major) << i << " point " << k;
      }
      if (k > 0) {
        ASSERT_LE(std::abs(pts[k].x - pts[k - 1].x), 1) << i;
        ASSERT_LE(std::abs(pts[k].y - pts[k - 1].y), 1) << i;
      }
    }
  }
}

// ---- Outline and point buffer -------------------------------------------------

TEST(OutlineTriangleTest, EmptiesThenRasterisesThreeEdgesInOrder) {
  point_buffer.point_count = 17;
  outline_triangle(0, 0, 3, 0, 0, 2);
  std::vector<Pt> want = {{0, 0}, {1, 0}, {2, 0}, {3, 0}};        // P0-P1
  for (Pt p : {Pt{0, 2}, Pt{1, 1}, Pt{2, 1}, Pt{3, 0}}) want.push_back(p);  // P1-P2, from the left end
  for (Pt p : {Pt{0, 0}, Pt{0, 1}, Pt{0, 2}}) want.push_back(p);            // P0-P2
  EXPECT_EQ(want, buffered_points());
}

// A far outline keeps its first point_buffer_capacity points and writes nothing
// past the end (point_count, which follows the array, stays intact).
TEST(PointBufferTest, OverflowKeepsTheFirstPointsAndStopsAtCapacity) {
  outline_triangle(-30000, -30000, 30000, 1000, 0, 30000);
  const std::vector<Pt> all = triangle_outline(-30000, -30000, 30000, 1000, 0, 30000);
  ASSERT_GT(all.size(), std::size_t(point_buffer_capacity));
  EXPECT_EQ(point_buffer_capacity, point_buffer.point_count);
  EXPECT_EQ(std::vector<Pt>(all.begin(), all.begin() + point_buffer_capacity), buffered_points());

  point_buffer.point_count = 0;
  rasterize_edge(-5000, 3, 5000, 7);
  EXPECT_EQ(point_buffer_capacity, point_buffer.point_count);
  const std::vector<Pt> edge = walked(-5000, 3, 5000, 7);
  EXPECT_EQ(std::vector<Pt>(edge.begin(), edge.begin() + point_buffer_capacity), buffered_points());
}

// ---- Triangle fill ------------------------------------------------------------

using FillTest = ScreenTest;

TEST_F(FillTest, CoincidentCornersPaintOnePixelWithBitOne) {
  for (Word pattern : {Word(2), Word(0xFD)}) {
    SCOPED_TRACE(pattern);
    clear_screen();
    outline_triangle(30, 40, 30, 40, 30, 40);
    fill_triangle(ink, paper, pattern);
    EXPECT_EQ((pattern & 2) ? ink : paper, getpixel(30, 40));
    EXPECT_EQ(1, count_pixels_not(0));
  }
}

TEST_F(FillTest, TenPixelSpanWithPattern85AlternatesFromPaper) {
  outline_triangle(5, 7, 14, 7, 9, 7);
  fill_triangle(ink, paper, 85);
  for (int x = 5; x <= 14; ++x) EXPECT_EQ((x - 5) % 2 ? ink : paper, getpixel(x, 7)) << x;
  EXPECT_EQ(10, count_pixels_not(0));
}

// Triangle (10,10) (10,20) (20,20): row 10+k spans x = 10 .. 10+k, so pixel
// (x, y) is number k(k+1)/2 + (x-10) + 1 of the walk and takes that number's
// bit (mod 8): the counter runs on across rows.
TEST_F(FillTest, CounterRunsOverTheWholeTriangle) {
  for (Word pattern : {Word(1), Word(255), Word(-1), Word(0), Word(256), Word(178), Word(85)}) {
    SCOPED_TRACE(pattern);
    clear_screen();
    outline_triangle(10, 10, 10, 20, 20, 20);
    fill_triangle(ink, paper, pattern);
    for (int y = 0; y < 30; ++y)
      for (int x = 0; x < 30; ++x) {
        const int k = y - 10;
        const bool inside = k >= 0 && k <= 10 && x >= 10 && x <= 10 + k;
        const Word want = inside ? pattern_color(pattern, k * (k + 1) / 2 + (x - 10) + 1) : 0;
        ASSERT_EQ(want, getpixel(x, y)) << x << "," << y;
      }
  }
}

TEST_F(FillTest, EmptyBufferPaintsNothing) {
  outline_triangle(1, 1, 2, 2, 3, 3);
  point_buffer.point_count = 0;
  fill_triangle(ink, paper, 255);
  EXPECT_EQ(0, count_pixels_not(0));
}

// A triangle with corners far off the screen that covers it all paints every
// pixel: the fill is as if the buffer had held the whole outline.
TEST_F(FillTest, FarTriangleCoveringTheScreenPaintsEveryPixel) {
  outline_triangle(-32000, -32000, 32000, -20000, 0, 32000);
  ASSERT_EQ(point_buffer_capacity, point_buffer.point_count);
  fill_triangle(ink, paper, 255);
  EXPECT_EQ(0, count_pixels_not(ink));
}

// Corners far off, one edge (the diagonal y = x) across the screen: the side
// with y > x is filled, the other untouched, up to a pixel from the line.
TEST_F(FillTest, FarTriangleFillsItsSideOfAScreenCrossingEdge) {
  outline_triangle(-20000, -20000, 20000, 20000, -20000, 20000);
  fill_triangle(ink, paper, 255);
  for (int y = 0; y < frame_height; ++y)
    for (int x = 0; x < frame_width; ++x) {
      if (y - x >= 2) {
        ASSERT_EQ(ink, getpixel(x, y)) << x << "," << y;
      } else if (x - y >= 2) {
        ASSERT_EQ(0, getpixel(x, y)) << x << "," << y;
      }
    }
}

// Rows above the screen, spans beyond either side and spans cut at the search
// bounds are not walked by the fill; it must paint what the literal walk paints.
struct ClipCase {
  const char* name;
  int x0, y0, x1, y1, x2, y2;
  bool overflows;  // the outline exceeds the point buffer
};

const ClipCase kClipCases[] = {
    {"on_screen", 30, 40, 600, 200, 200, 460, false},
    {"partly_visible_in_buffer", -200, -150, 700, 240, 250, 600, false},
    {"rows_above_and_both_sides_overflowing", -1000, -800, 1800, 200, 300, 1900, true},
    {"spans_cut_at_right_bound_above_visible_rows", 11000, 100, 12000, 350, -100, 400, true},
    {"spans_cut_at_left_bound_above_visible_rows", -11000, 100, -12000, 350, 700, 400, true},
    {"thin_triangle_to_the_word_limits", -32768, 100, 32767, 300, 32767, 305, true},
};

TEST_F(FillTest, SkippingOffScreenPixelsMatchesTheLiteralWalk) {
  const Word pattern = 178;  // 10110010: no shorter period, so a counter slip shows
  for (const ClipCase& c : kClipCases) {
    SCOPED_TRACE(c.name);
    const std::vector<Pt> outline = triangle_outline(c.x0, c.y0, c.x1, c.y1, c.x2, c.y2);
    ASSERT_EQ(c.overflows, outline.size() > std::size_t(point_buffer_capacity));
    clear_screen();
    literal_fill(outline, ink, paper, pattern);
    const std::vector<unsigned char> want = screen_copy();
    ASSERT_GT(count_pixels_not(0), 0);  // the case shows something

    clear_screen();
    outline_triangle(Word(c.x0), Word(c.y0), Word(c.x1), Word(c.y1), Word(c.x2), Word(c.y2));
    fill_triangle(ink, paper, pattern);
    const std::vector<unsigned char> got = screen_copy();
    int differing = 0;
    for (std::size_t i = 0; i < want.size(); ++i) differing += want[i] != got[i];
    EXPECT_EQ(0, differing);
  }
}

// Points placed by hand, rows far apart (several bands of rows), and points
// appended by rasterize_edge beyond the capacity: the buffer as it stands is filled.
TEST_F(FillTest, HandBuiltAndTruncatedBuffersMatchTheLiteralWalk) {
  const std::vector<Pt> sparse = {{3, -20000}, {-15000, -9000}, {12000, -9000}, {5, 200}, {30, 200},
                                  {-30000, 201}, {20000, 201}, {8, 202}};
  outline_triangle(0, 0, 0, 0, 0, 0);
  point_buffer.point_count = 0;
  for (const Pt& p : sparse) point_buffer.points[point_buffer.point_count++] = {Word(p.x), Word(p.y)};
  std::vector<std::vector<Pt>> buffers = {sparse};

  outline_triangle(0, 0, 0, 0, 0, 0);
  point_buffer.point_count = 0;
  rasterize_edge(100, 300, 5000, 310);
  rasterize_edge(100, 300, 300, 400);  // dropped: the buffer is full
  buffers.push_back(buffered_points());

  for (const std::vector<Pt>& points : buffers) {
    point_buffer.point_count = 0;
    for (const Pt& p : points) point_buffer.points[point_buffer.point_count++] = {Word(p.x), Word(p.y)};
    clear_screen();
    literal_fill(points, ink, paper, 178);
    const std::vector<unsigned char> want = screen_copy();
    ASSERT_GT(count_pixels_not(0), 0);
    clear_screen();
    fill_triangle(ink, paper, 178);
    EXPECT_TRUE(want == screen_copy());
  }
}

// ---- Rows of far outlines ---------------------------------------------------------

// Every point of the three edges walked, and per row the fill's span as its
// searches give it (left from +10000, right from -10000): rows top .. bottom.
struct WalkedRows {
  int top, bottom;
  std::vector<int> left, right;  // index y - top
};

WalkedRows walked_rows(int x0, int y0, int x1, int y1, int x2, int y2) {
  const std::vector<Pt> points = triangle_outline(x0, y0, x1, y1, x2, y2);
  WalkedRows w{10000, -10000, {}, {}};
  for (const Pt& p : points) {
    w.top = std::min(w.top, p.y);
    w.bottom = std::max(w.bottom, p.y);
  }
  if (w.top > w.bottom) return w;
  w.left.assign(std::size_t(w.bottom - w.top + 1), 10000);
  w.right.assign(w.left.size(), -10000);
  for (const Pt& p : points) {
    if (p.y < w.top || p.y > w.bottom) continue;
    int& l = w.left[std::size_t(p.y - w.top)];
    int& r = w.right[std::size_t(p.y - w.top)];
    l = std::min(l, p.x);
    r = std::max(r, p.x);
  }
  return w;
}

// The literal fill of walked rows, every pixel of every span counted; those off
// the screen advance the counter without a putpixel call that would draw nothing.
void walked_fill(const WalkedRows& w, Word pattern) {
  int dither_phase = 0;
  for (int y = w.top; y <= w.bottom; ++y) {
    const int left = w.left[std::size_t(y - w.top)], right = w.right[std::size_t(y - w.top)];
    for (int x = left; x <= right; ++x) {
      dither_phase = (dither_phase + 1) % 8;
      if (y >= 0 && y < frame_height && x >= 0 && x < frame_width)
        putpixel(Word(x), Word(y), ((pattern >> dither_phase) & 1) ? ink : paper);
      else if (x < 0 && right >= 0)
        dither_phase = (dither_phase + (std::min(right, -1) - x)) % 8, x = std::min(right, -1);
      else if (x >= frame_width || y < 0 || y >= frame_height)
        dither_phase = (dither_phase + (right - x)) % 8, x = right;
    }
  }
}

// Triangles of every shape and place: corners anywhere in the word range, near
// the screen, beyond the search bounds on one side, slivers whose edges run
// side by side, flat and upright edges.
std::vector<std::array<int, 6>> far_triangles() {
  std::mt19937 rng(2027);
  auto any = [&](int lo, int hi) { return lo + int(rng() % unsigned(hi - lo + 1)); };
  std::vector<std::array<int, 6>> out;
  for (int i = 0; i < 400; ++i) {
    std::array<int, 6> t;
    switch (i % 5) {
      case 0:  // anywhere
        for (int& c : t) c = any(-32768, 32767);
        break;
      case 1:  // around the screen
        for (int k = 0; k < 6; k += 2) t[k] = any(-4000, 4640), t[k + 1] = any(-4000, 4480);
        break;
      case 2: {  // a sliver: the third corner a few pixels from the first
        for (int k = 0; k < 4; ++k) t[k] = any(-30000, 30000);
        t[4] = t[0] + any(-6, 6), t[5] = t[1] + any(-6, 6);
        break;
      }
      case 3:  // beyond the search bound on one side, crossing the screen rows
        t = {any(10001, 32767), any(-20000, 0), any(10001, 32767), any(400, 20000), any(-32768, 32767), any(0, 479)};
        if (i % 2) t[0] = -t[0], t[2] = -t[2];
        break;
      default:  // a flat or upright edge
        for (int& c : t) c = any(-20000, 20000);
        if (i % 2) t[3] = t[1]; else t[2] = t[0];
        break;
    }
    out.push_back(t);
  }
  return out;
}

// The spans of each row, and their total over any band of rows, worked out from
// the corners: exactly what walking every point gives.
TEST(TriangleRowsTest, SpansAndTotalsMatchTheWalkedOutline) {
  for (const auto& t : far_triangles()) {
    SCOPED_TRACE(testing::Message() << t[0] << "," << t[1] << " " << t[2] << "," << t[3] << " " << t[4] << "," << t[5]);
    const WalkedRows w = walked_rows(t[0], t[1], t[2], t[3], t[4], t[5]);
    const EdgeRows edges[3] = {edge_rows(t[0], t[1], t[2], t[3]), edge_rows(t[2], t[3], t[4], t[5]),
                               edge_rows(t[0], t[1], t[4], t[5])};
    std::vector<std::int64_t> prefix = {0};  // walked span lengths summed from the top
    for (int y = w.top; y <= w.bottom; ++y) {
      int left, right;
      triangle_row_span(edges, y, left, right);
      ASSERT_EQ(left, w.left[std::size_t(y - w.top)]) << "row " << y;
      ASSERT_EQ(right, w.right[std::size_t(y - w.top)]) << "row " << y;
      prefix.push_back(prefix.back() + right - left + 1);
    }
    std::mt19937 rng{static_cast<unsigned>(t[0])};
    const int rows = w.bottom - w.top + 1;
    for (int band = 0; band < 20; ++band) {
      int a = int(rng() % unsigned(rows)), b = int(rng() % unsigned(rows));
      if (band == 0) a = 0, b = rows - 1;
      if (a > b) std::swap(a, b);
      ASSERT_EQ(triangle_span_total(edges, w.top + a, w.top + b), prefix[std::size_t(b + 1)] - prefix[std::size_t(a)])
          << "rows " << w.top + a << " .. " << w.top + b;
    }
  }
}

// The fill of those triangles, outline overflowing or not, pixel for pixel and
// counter for counter what the literal walk paints.
TEST_F(FillTest, FarTrianglesMatchTheLiteralWalk) {
  const Word pattern = 178;  // 10110010: no shorter period, so a counter slip shows
  long shown = 0;
  for (const auto& t : far_triangles()) {
    SCOPED_TRACE(testing::Message() << t[0] << "," << t[1] << " " << t[2] << "," << t[3] << " " << t[4] << "," << t[5]);
    clear_screen();
    walked_fill(walked_rows(t[0], t[1], t[2], t[3], t[4], t[5]), pattern);
    const std::vector<unsigned char> want = screen_copy();
    shown += count_pixels_not(0) > 0;
    clear_screen();
    outline_triangle(Word(t[0]), Word(t[1]), Word(t[2]), Word(t[3]), Word(t[4]), Word(t[5]));
    fill_triangle(ink, paper, pattern);
    ASSERT_TRUE(want == screen_copy());
  }
  EXPECT_GT(shown, 100);  // most cases paint something to compare
}

// triangle_covers_screen says true exactly when the fill leaves no pixel unpainted.
TEST_F(FillTest, CoverTestAgreesWithTheFill) {
  std::vector<std::array<int, 6>> cases = far_triangles();
  // Near misses: a screen corner just outside or just inside an edge.
  cases.push_back({-1, -1, 2000, -1, -1, 2000});
  cases.push_back({0, 0, 2000, 0, 0, 2000});
  cases.push_back({1, 0, 2000, 0, 0, 2000});
  cases.push_back({-5000, -10, 5000, -10, 320, 30000});
  cases.push_back({-32768, -32768, 32767, -32768, 0, 32767});
  long covering = 0;
  for (const auto& t : cases) {
    SCOPED_TRACE(testing::Message() << t[0] << "," << t[1] << " " << t[2] << "," << t[3] << " " << t[4] << "," << t[5]);
    clear_screen();
    outline_triangle(Word(t[0]), Word(t[1]), Word(t[2]), Word(t[3]), Word(t[4]), Word(t[5]));
    fill_triangle(ink, ink, 255);
    const bool all = count_pixels_not(ink) == 0;
    covering += all;
    EXPECT_EQ(all, triangle_covers_screen(t[0], t[1], t[2], t[3], t[4], t[5]));
  }
  EXPECT_GT(covering, 20);
}

// ---- Shade patterns and quads -------------------------------------------------

TEST(ShadePatternTest, TableWithSignedLookup) {
  const struct {
    Word level, pattern;
  } rows[] = {{-32768, 1}, {-5, 1}, {0, 1},    {1, 17},   {2, 5},    {3, 3},    {4, 73},
              {5, 21},     {6, 7},  {7, 85},   {8, 153},  {9, 99},   {10, 51},  {11, 27},
              {12, 15},    {13, 213}, {14, 109}, {15, 219}, {16, 231}, {17, 255}, {40, 255}, {32767, 255}};
  for (const auto& r : rows) EXPECT_EQ(r.pattern, shade_pattern(r.level)) << "level " << r.level;
  int previous_ink_bits = 0;
  for (int level = -1; level <= 18; ++level) {
    const int bits = __builtin_popcount(unsigned(shade_pattern(Word(level))) & 255u);
    EXPECT_GE(bits, previous_ink_bits) << "level " << level;
    previous_ink_bits = bits;
  }
}

// The square P0 (10,10) P1 (20,10) P2 (20,20) P3 (10,20). The first triangle
// P0 P1 P2 spans x = 10+k .. 20 on row 10+k, the second P0 P2 P3 spans
// x = 10 .. 10+k and is painted last (the diagonal is its); the border is
// the outline's.
Word expected_square_pixel(int x, int y, Word pattern) {
  if (x < 10 || x > 20 || y < 10 || y > 20) return 0;
  if (x == 10 || x == 20 || y == 10 || y == 20) return edge;
  const long k = y - 10;
  if (x <= y) return pattern_color(pattern, k * (k + 1) / 2 + (x - 10) + 1);
  return pattern_color(pattern, 11 * k - k * (k - 1) / 2 + (x - (10 + k)) + 1);
}

using QuadTest = ScreenTest;

TEST_F(QuadTest, PatternAndShadedSquaresMatchTheirWorkedPixels) {
  const struct {
    const char* name;
    bool shaded;
    Word value, pattern;  // pattern or shade level; the pattern it stands for
  } cases[] = {{"pattern_178", false, 178, 178}, {"pattern_minus_one", false, -1, 255},
               {"shaded_level_9", true, 9, 99},  {"shaded_level_minus_5", true, -5, 1},
               {"shaded_level_40", true, 40, 255}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    clear_screen();
    setcolor(3);
    LineRecorder lines;
    if (c.shaded)
      draw_quad_shaded(10, 10, 20, 10, 20, 20, 10, 20, edge, ink, paper, c.value);
    else
      draw_quad_pattern(10, 10, 20, 10, 20, 20, 10, 20, edge, ink, paper, c.value);
    EXPECT_EQ(edge, getcolor());
    ASSERT_EQ(4u, lines.lines().size());
    const Word want_lines[4][4] = {{10, 10, 20, 10}, {20, 10, 20, 20}, {20, 20, 10, 20}, {10, 20, 10, 10}};
    for (int i = 0; i < 4; ++i) {
      const auto& l = lines.lines()[i];
      EXPECT_EQ(want_lines[i][0], l.x1);
      EXPECT_EQ(want_lines[i][1], l.y1);
      EXPECT_EQ(want_lines[i][2], l.x2);
      EXPECT_EQ(want_lines[i][3], l.y2);
    }
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 32; ++x) ASSERT_EQ(expected_square_pixel(x, y, c.pattern), getpixel(x, y)) << x << "," << y;
    EXPECT_EQ(triangle_outline(10, 10, 20, 20, 10, 20), buffered_points());  // the second triangle stays
  }
}

}  // namespace
