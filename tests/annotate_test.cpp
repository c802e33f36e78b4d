// The annotations' layout: every text inside the image and clear of the box's
// projected outline and of every other text (by a word space side by side), at sizes from the
// smallest that has annotations up to 4096 x 3072; nice tick values.
#include <surfkit/figure/annotate.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <surfkit/scene/scene.h>

namespace {

struct Xy {
  double x, y;
};

// The convex hull of points, counter-clockwise in y-down pixels (Andrew's chain).
std::vector<Xy> hull(std::vector<Xy> p) {
  // Both passes below rely on this order, with y deciding between equal x. Corners that project to
  // the same pixel become neighbours here, and their zero cross product drops the repeat. The hull
  // needs at least two points.
  std::sort(p.begin(), p.end(), [](Xy a, Xy b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
  auto cross = [](Xy o, Xy a, Xy b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); };
  // The two chains together push no more than twice the number of points, so writing at k stays in
  // range.
  std::vector<Xy> h(2 * p.size());
  std::size_t k = 0;
  for (std::size_t i = 0; i < p.size(); ++i) {
    while (k >= 2 && cross(h[k - 2], h[k - 1], p[i]) <= 0) --k;
    h[k++] = p[i];
  }
  // The test decrements i before the body runs, so the way back starts at the last point but one:
  // with 4 points it visits 2, 1, 0. The bound t keeps the first chain's end from being popped.
  for (std::size_t i = p.size() - 1, t = k + 1; i-- > 0;) {
    while (k >= t && cross(h[k - 2], h[k - 1], p[i]) <= 0) --k;
    h[k++] = p[i];
  }
  // The second pass ends by pushing the starting point again; it is dropped so that each vertex
  // stands once.
  h.resize(k - 1);
  return h;
}

// Whether a rectangle and a convex polygon overlap (separating axes: the
// rectangle's two and the polygon's edge normals).
bool overlaps(const surfkit::PlacedText& r, const std::vector<Xy>& poly) {
  double lo_x = poly[0].x, hi_x = lo_x, lo_y = poly[0].y, hi_y = lo_y;
  for (Xy q : poly) lo_x = std::min(lo_x, q.x), hi_x = std::max(hi_x, q.x), lo_y = std::min(lo_y, q.y), hi_y = std::max(hi_y, q.y);
  // The rectangle's own two axes amount to comparing bounding boxes. Touching edges count as clear
  // here and below.
  if (hi_x <= r.left || r.right <= lo_x || hi_y <= r.top || r.bottom <= lo_y) return false;
  const Xy corners[4] = {{r.left, r.top}, {r.right, r.top}, {r.right, r.bottom}, {r.left, r.bottom}};
  // j trails i and starts at the last vertex, so the closing edge is tested too.
  for (std::size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
    // The edge turned by a right angle, left unnormalised because both shapes' projections scale
    // alike. For an edge from (0, 0) to (4, 0) the normal is (0, -4): a polygon with y from 0 to 3
    // spans -12 to 0, a rectangle with y from 5 to 6 spans -24 to -20, so they are apart.
    const double nx = poly[i].y - poly[j].y, ny = poly[j].x - poly[i].x;
    double poly_min = 1e300, poly_max = -1e300, rect_min = 1e300, rect_max = -1e300;
    for (Xy q : poly) poly_min = std::min(poly_min, nx * q.x + ny * q.y), poly_max = std::max(poly_max, nx * q.x + ny * q.y);
    for (Xy q : corners) rect_min = std::min(rect_min, nx * q.x + ny * q.y), rect_max = std::max(rect_max, nx * q.x + ny * q.y);
    if (poly_max <= rect_min || rect_max <= poly_min) return false;
  }
  return true;
}

// Whether two texts overlap, or stand side by side closer than a word space
// (DejaVu Sans's is 0.318 em; closer, two numbers read as one: "4 4" as "44").
bool meet(const surfkit::PlacedText& a, const surfkit::PlacedText& b) {
  // The smaller text sets the gap. At sizes 10 and 20 it is 3 pixels, so a text ending at x = 50
  // meets one starting at 52 but not one starting at 53. Stacked texts need no gap, only no
  // overlap.
  const double g = 0.3 * std::min(a.size_px, b.size_px);
  return a.left < b.right + g && b.left < a.right + g && a.top < b.bottom && b.top < a.bottom;
}

// The direction goes in bare, as a TOML array, but the title between quotes, so it must hold no
// quote or backslash. Over these ranges z runs from -15 (u = 30, v = -20) to 18.75 (u = 30, v =
// 25).
std::string scene_text(const std::string& direction, const std::string& title) {
  return R"(
[view]
direction = )" + direction + R"(
steps = [2, 2]
[figure]
title = ")" + title + R"("
labels = ["width", "depth", "height"]
[surfaces.s]
x = "u"
y = "v"
z = "u * v / 40"
u = [-12.5, 30]
v = [-20, 25]
[[layers]]
kind = "shaded"
surface = "s"
style = { colormap = "viridis", color_by = "z" }
)";
}

TEST(AnnotateTest, EveryTextInsideTheImageAndClearOfTheBox) {
  if (!surfkit::annotations_available()) GTEST_SKIP() << "no cairo in this build";
  struct Case {
    int width, height;
  };
  const Case sizes[] = {{160, 120}, {161, 400}, {400, 120}, {320, 240}, {640, 480},
                        {1280, 960}, {1920, 1080}, {4096, 3072}};
  const char* const directions[] = {"[3, 1, 0.5]", "[-1, 2, 1.5]", "[1, 1, -0.8]", "[0, 0, 1]"};
  const char* const titles[] = {"Height over the plane", "A title far too long to be written at its size in a small figure"};
  for (const char* direction : directions)
    for (const char* title : titles) {
      surfkit::Scene scene;
      std::vector<std::string> errors;
      // The message is evaluated only when loading fails, so an empty error list does no harm on
      // success.
      ASSERT_TRUE(surfkit::load_scene_text(scene_text(direction, title), "t.toml", {}, scene, errors))
          << errors.front();
      for (const Case& size : sizes) {
        SCOPED_TRACE(std::string(direction) + " " + std::to_string(size.width) + "x" + std::to_string(size.height));
        surfkit::FigureView view;
        view.width = size.width, view.height = size.height;
        surfkit::FigureModel model;
        ASSERT_TRUE(surfkit::build_figure_model(scene, view, model).ok());
        const surfkit::FigureLayout layout = surfkit::layout_figure(model, nullptr);
        ASSERT_TRUE(layout.annotated);
        surfkit::PlacedAnnotations placed;
        ASSERT_TRUE(surfkit::place_annotations(model, layout, placed).ok());
        std::vector<Xy> corners;
        for (const auto& c : model.annotations.corners) corners.push_back({c.x, c.y});
        // A box is convex, so the hull of its projected corners is its whole outline, inner edges
        // included.
        const std::vector<Xy> box = hull(corners);
        int labels = 0;
        bool has_title = false;
        for (std::size_t i = 0; i < placed.texts.size(); ++i) {
          const surfkit::PlacedText& t = placed.texts[i];
          SCOPED_TRACE(t.text);
          EXPECT_GE(t.left, 0);
          EXPECT_GE(t.top, 0);
          EXPECT_LE(t.right, size.width);
          EXPECT_LE(t.bottom, size.height);
          EXPECT_FALSE(overlaps(t, box));
          // Comparing with earlier texts only covers each pair once, which is enough because meet
          // is symmetric.
          for (std::size_t j = 0; j < i; ++j) EXPECT_FALSE(meet(t, placed.texts[j])) << placed.texts[j].text;
          // Equality with the full string means that the long title must be placed uncut even at
          // 160 x 120.
          has_title = has_title || t.text == title;
          labels += t.text == "width" || t.text == "depth" || t.text == "height";
        }
        EXPECT_TRUE(has_title);
        // An axis seen end on has no edge to label: from straight above, z.
        EXPECT_EQ(std::string(direction) == "[0, 0, 1]" ? 2 : 3, labels);
      }
    }
}

// A box symmetric about the origin, as the sphere example's: at the corner where
// the x and y edges meet, both axes end in a number "4".
TEST(AnnotateTest, NumbersOfTwoAxesClearAtTheirCorner) {
  if (!surfkit::annotations_available()) GTEST_SKIP() << "no cairo in this build";
  const double pi = std::acos(-1.0);
  std::vector<std::string> directions;
  for (double azimuth : {0, 15, 60, 130, 225, 300})
    for (double elevation : {-25, 10, 35, 70}) {
      const double a = azimuth * pi / 180, e = elevation * pi / 180;
      // A unit vector from the two angles; the negative elevation looks at the box from below.
      directions.push_back("[" + std::to_string(std::cos(e) * std::cos(a)) + ", " +
                           std::to_string(std::cos(e) * std::sin(a)) + ", " + std::to_string(std::sin(e)) + "]");
    }
  // The sphere example's view [3, 1.5, 1.2] turned 15 degrees about z.
  const double turn = 15 * pi / 180;
  // The usual rotation of (x, y) about z, giving about [2.51, 2.23, 1.2].
  directions.push_back("[" + std::to_string(3 * std::cos(turn) - 1.5 * std::sin(turn)) + ", " +
                       std::to_string(3 * std::sin(turn) + 1.5 * std::cos(turn)) + ", 1.2]");
  const std::pair<int, int> sizes[] = {{160, 120}, {200, 300}, {320, 240}, {640, 480}, {1280, 960}};
  for (const std::string& direction : directions) {
    surfkit::Scene scene;
    std::vector<std::string> errors;
    ASSERT_TRUE(surfkit::load_scene_text("[view]\ndirection = " + direction +
                                             "\nsteps = [2, 2]\n[figure]\ntitle = \"A sphere cut by a plane\"\n"
                                             "[surfaces.s]\nx = \"u\"\ny = \"v\"\nz = \"3 * u * v / 16\"\n"
                                             "u = [-4, 4]\nv = [-4, 4]\n[[layers]]\nkind = \"shaded\"\nsurface = \"s\"\n",
                                         "t.toml", {}, scene, errors))
        << errors.front();
    for (auto [width, height] : sizes) {
      SCOPED_TRACE(direction + " " + std::to_string(width) + "x" + std::to_string(height));
      surfkit::FigureView view;
      view.width = width, view.height = height;
      surfkit::FigureModel model;
      ASSERT_TRUE(surfkit::build_figure_model(scene, view, model).ok());
      surfkit::PlacedAnnotations placed;
      ASSERT_TRUE(surfkit::place_annotations(model, surfkit::layout_figure(model, nullptr), placed).ok());
      for (std::size_t i = 0; i < placed.texts.size(); ++i) {
        const surfkit::PlacedText& t = placed.texts[i];
        SCOPED_TRACE(t.text);
        EXPECT_TRUE(t.left >= 0 && t.top >= 0 && t.right <= width && t.bottom <= height);
        for (std::size_t j = 0; j < i; ++j) EXPECT_FALSE(meet(t, placed.texts[j])) << placed.texts[j].text;
      }
    }
  }
}

TEST(AnnotateTest, NothingBelowTheSmallestSize) {
  surfkit::FigureModel model;
  model.annotations.title = "t";
  // Each pair falls one pixel short in one dimension only, so the width and height limits are
  // tested separately; 160 x 120 itself is annotated in the first test.
  for (auto [w, h] : {std::pair{159, 120}, std::pair{160, 119}}) {
    model.width = w, model.height = h;
    EXPECT_FALSE(surfkit::layout_figure(model, nullptr).annotated);
  }
}

TEST(AnnotateTest, NiceTicks) {
  // Worked by hand: the first step of 1, 2 or 5 times a power of ten that
  // gives no more than max ticks.
  struct Case {
    const char* name;
    double low, high;
    int max;
    std::vector<double> ticks;
    int decimals;
  };
  // For "unit", step 0.1 would give 11 ticks, over the 6 allowed, so 0.2 is taken with its one
  // decimal. For the symmetric row, step 2 gives 7 ticks from -6 to 6, so 5 follows. Reversed
  // limits still give rising ticks, and a zero range gives a single one.
  const Case cases[] = {
      {"unit", 0, 1, 6, {0, 0.2, 0.4, 0.6, 0.8, 1}, 1},
      {"symmetric_skips_step_2", -7, 7, 6, {-5, 0, 5}, 0},
      {"near_pi", -3.14, 3.14, 6, {-2, 0, 2}, 0},
      {"small", 0.001, 0.0042, 5, {0.001, 0.002, 0.003, 0.004}, 3},
      {"reversed", 10, 0, 3, {0, 5, 10}, 0},
      {"flat", 2, 2, 6, {2}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<double> ticks;
    // No row expects -1, so a call that leaves decimals unset fails.
    int decimals = -1;
    surfkit::nice_ticks(c.low, c.high, c.max, ticks, decimals);
    // The loop indexes both lists, so a difference in length has to end the test first.
    ASSERT_EQ(c.ticks.size(), ticks.size());
    // Multiples of a decimal step are not exact in binary: 3 * 0.2 is not quite 0.6.
    for (std::size_t i = 0; i < ticks.size(); ++i) EXPECT_NEAR(c.ticks[i], ticks[i], 1e-12);
    EXPECT_EQ(c.decimals, decimals);
  }
  // A value that rounds to zero loses its sign.
  EXPECT_EQ("0.00", surfkit::format_tick(-0.0001, 2));
  // The bytes are the UTF-8 minus sign, U+2212, not a hyphen. The literal is split because the hex
  // escape would otherwise take in the digit 2 that follows.
  EXPECT_EQ("\xE2\x88\x92" "2.5", surfkit::format_tick(-2.5, 1));
  EXPECT_EQ("10", surfkit::format_tick(10, 0));
}

}  // namespace
