// The painter's order with splitting, checked against the nearest polygon at
// each pixel centre computed directly from the input planes.
#include <surfkit/vector/depth_order.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace {

using surfkit::DepthPoint;
using surfkit::DepthPolygon;

bool inside(const std::vector<DepthPoint>& p, double x, double y, double margin) {
  // Convex either winding: inside when on one side of every edge, by margin pixels.
  int sign = 0;
  for (std::size_t i = 0, j = p.size() - 1; i < p.size(); j = i++) {
    const double ex = p[i].x - p[j].x, ey = p[i].y - p[j].y, len = std::hypot(ex, ey);
    const double s = (ex * (y - p[j].y) - ey * (x - p[j].x)) / len;
    if (std::fabs(s) < margin) return false;
    const int here = s > 0 ? 1 : -1;
    if (sign != 0 && here != sign) return false;
    sign = here;
  }
  return true;
}

// z of p's plane at (x, y), from its first three points.
double plane_z(const std::vector<DepthPoint>& p, double x, double y) {
  const DepthPoint &a = p[0], &b = p[1], &c = p[2];
  const double d = (b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y);
  const double u = ((x - a.x) * (c.y - a.y) - (c.x - a.x) * (y - a.y)) / d;
  const double v = ((b.x - a.x) * (y - a.y) - (x - a.x) * (b.y - a.y)) / d;
  return a.z + u * (b.z - a.z) + v * (c.z - a.z);
}

// Over a w x h grid of pixel centres away from every edge and crossing by a
// pixel: the paint of the last ordered piece covering a centre must be that of
// the nearest input polygon there. Returns the count of centres checked.
int check_every_pixel(const std::vector<DepthPolygon>& input, const std::vector<DepthPolygon>& ordered, int w, int h,
                      double crossing_gap) {
  int checked = 0;
  for (int py = 0; py < h; ++py)
    for (int px = 0; px < w; ++px) {
      const double x = px + 0.5, y = py + 0.5;
      double best = 0, second = 1e300;
      int want = -1;
      bool near_edge = false;
      for (const DepthPolygon& p : input) {
        if (!inside(p.points, x, y, 0)) continue;
        if (!inside(p.points, x, y, 1.0)) near_edge = true;
        const double z = plane_z(p.points, x, y);
        if (want < 0 || z < best) {
          second = want < 0 ? second : best;
          best = z;
          want = p.paint;
        } else {
          second = std::fmin(second, z);
        }
      }
      if (want < 0 || near_edge || second - best < crossing_gap) continue;
      int got = -1;
      for (const DepthPolygon& p : ordered)
        if (inside(p.points, x, y, 0)) got = p.paint;
      ++checked;
      if (want != got) {
        ADD_FAILURE() << "at pixel " << px << "," << py << ": paint " << got << ", nearest " << want;
        return -1;
      }
    }
  return checked;
}

DepthPolygon quad(DepthPoint a, DepthPoint b, DepthPoint c, DepthPoint d, int paint) {
  return {{a, b, c, d}, paint, {}};
}

// A plank from p to q, `half` wide, z from near at p to far at q.
DepthPolygon plank(double px, double py, double qx, double qy, double half, double z_p, double z_q, int paint) {
  const double dx = qx - px, dy = qy - py, len = std::hypot(dx, dy);
  const double nx = -dy / len * half, ny = dx / len * half;
  return quad({px + nx, py + ny, z_p}, {qx + nx, qy + ny, z_q}, {qx - nx, qy - ny, z_q}, {px - nx, py - ny, z_p},
              paint);
}

TEST(DepthOrderTest, CrossingPlanesMeetOnAnExactEdge) {
  // z = 10 + x/10 and z = 20 - x/10 over the same square: equal depth at x = 50.
  const std::vector<DepthPolygon> input = {
      quad({0, 0, 10}, {100, 0, 20}, {100, 80, 20}, {0, 80, 10}, 1),
      quad({0, 0, 20}, {100, 0, 10}, {100, 80, 10}, {0, 80, 20}, 2),
  };
  std::vector<DepthPolygon> ordered = input;
  surfkit::DepthOrderCounts counts;
  surfkit::order_back_to_front(ordered, &counts);
  EXPECT_EQ(1, counts.crossing_splits);
  EXPECT_EQ(3, counts.output);
  EXPECT_GT(check_every_pixel(input, ordered, 100, 80, 0.2), 6000);
  // The split piece has an edge exactly along the crossing line x = 50.
  int on_line = 0;
  for (const DepthPolygon& p : ordered)
    for (const DepthPoint& q : p.points)
      if (std::fabs(q.x - 50) < 1e-9) ++on_line;
  EXPECT_EQ(4, on_line);
}

TEST(DepthOrderTest, CyclicPlanksAreSplit) {
  // Three planks along a triangle's sides, each near at its start and far at
  // its end, so each lies over the one before it: no order of whole planks works.
  const double cx[3] = {20, 100, 60}, cy[3] = {20, 20, 90};
  std::vector<DepthPolygon> input;
  for (int k = 0; k < 3; ++k) {
    const int n = (k + 1) % 3;
    const double ex = (cx[n] - cx[k]) * 0.15, ey = (cy[n] - cy[k]) * 0.15;
    input.push_back(plank(cx[k] - ex, cy[k] - ey, cx[n] + ex, cy[n] + ey, 8, 1, 3, k + 1));
  }
  std::vector<DepthPolygon> ordered = input;
  surfkit::DepthOrderCounts counts;
  surfkit::order_back_to_front(ordered, &counts);
  EXPECT_GE(counts.cycle_splits, 1);
  EXPECT_EQ(0, counts.unresolved_cycles);
  EXPECT_GT(check_every_pixel(input, ordered, 120, 110, 0.05), 2000);
}

TEST(DepthOrderTest, TangledTrianglesAreRightEverywhereAndRepeat) {
  // Forty random triangles through each other, every pixel's nearest right, and
  // the same output bits on a second run.
  std::uint32_t seed = 12345;
  auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return (seed >> 8) / double(1 << 24);
  };
  std::vector<DepthPolygon> input;
  for (int i = 0; i < 40; ++i) {
    DepthPolygon t;
    for (int k = 0; k < 3; ++k) t.points.push_back({next() * 120, next() * 90, 5 + next() * 10});
    t.paint = i;
    input.push_back(t);
  }
  std::vector<DepthPolygon> first = input, second = input;
  surfkit::DepthOrderCounts counts;
  surfkit::order_back_to_front(first, &counts);
  surfkit::order_back_to_front(second, nullptr);
  EXPECT_GT(counts.crossing_splits, 10);
  EXPECT_EQ(0, counts.unresolved_cycles);
  EXPECT_GT(check_every_pixel(input, first, 120, 90, 0.1), 2500);
  ASSERT_EQ(first.size(), second.size());
  for (std::size_t i = 0; i < first.size(); ++i) {
    ASSERT_EQ(first[i].paint, second[i].paint);
    ASSERT_EQ(first[i].points.size(), second[i].points.size());
    for (std::size_t k = 0; k < first[i].points.size(); ++k) {
      EXPECT_EQ(first[i].points[k].x, second[i].points[k].x);
      EXPECT_EQ(first[i].points[k].z, second[i].points[k].z);
    }
  }
}

TEST(DepthOrderTest, LinesAreCutWhereCovered) {
  // A wall at depth 5 over x, y in [20, 80]; lines across it at y = 50.
  const std::vector<DepthPolygon> wall = {quad({20, 20, 5}, {80, 20, 5}, {80, 80, 5}, {20, 80, 5}, 1)};
  struct Case {
    const char* name;
    double z0, z1;                   // the line's depth at x = 0 and x = 100
    std::vector<double> piece_ends;  // x of each visible piece's ends
  };
  const Case cases[] = {
      {"behind", 9, 9, {0, 20, 80, 100}},
      {"in_front", 1, 1, {0, 100}},
      {"on_the_wall", 5, 5, {0, 100}},     // within the tolerance: a curve on its surface stays
      {"through_it", 0, 10, {0, 50.1, 80, 100}},  // behind the wall from z = 5 + 0.01, at x = 50.1
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<DepthPoint> line;
    for (int i = 0; i <= 10; ++i) line.push_back({i * 10.0, 50, c.z0 + (c.z1 - c.z0) * i / 10});
    std::vector<std::vector<DepthPoint>> pieces;
    std::vector<int> piece_line;
    surfkit::visible_line_pieces(wall, {line}, 0.01, pieces, piece_line);
    std::vector<double> ends;
    for (const auto& p : pieces) {
      ends.push_back(p.front().x);
      ends.push_back(p.back().x);
    }
    ASSERT_EQ(c.piece_ends.size(), ends.size());
    for (std::size_t i = 0; i < ends.size(); ++i) EXPECT_NEAR(c.piece_ends[i], ends[i], 1e-6);
  }
}

}  // namespace
