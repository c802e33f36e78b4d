// projection_test.cpp: project_point, to_screen, the projected drawing primitives
// and draw_axes.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "demo/scene.h"
#include <surfkit/platform/graphics.h>
#include "support/fixtures.h"
#include <surfkit/view/axes.h>
#include <surfkit/view/projection.h>
#include <surfkit/view/view_state.h>

namespace {

using surfkit::Real;
using surfkit::Word;
using surfkit_test::LineRecorder;
using surfkit_test::RecordedLine;

constexpr Real nan = std::numeric_limits<Real>::quiet_NaN();
constexpr Real inf = std::numeric_limits<Real>::infinity();

// The view along the world x-axis, eye at 10000, plane at 2000: up is world z,
// right is world y (both unit), so a point (2000, y, z) of the picture plane has
// px = y, py = z, and the whole projection can be worked out by hand.
class AxisViewTest : public surfkit_test::ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    surfkit::view_state.view_dir = {1, 0, 0};
    surfkit::setup_camera();
    surfkit::view_state.scale = 1;
    surfkit::view_state.screen_cx = 320;
    surfkit::view_state.screen_cy = 240;
  }
};

struct ProjectCase {
  const char* name;
  Real x, y, z;
  Real want_px, want_py;
};

// Worked by hand for AxisViewTest: r = (x - 2000) / 8000, t = 1 / (1 - r).
const ProjectCase kProjectCases[] = {
    {"plane_point_projects_to_itself", 2000, 3, 4, 3, 4},       // r = 0, t = 1
    {"plane_origin", 2000, 0, 0, 0, 0},
    // X = E + (E - Q) for Q = (2000, 3, 4): r = 2, t = -1; X lies at (-3, -4)
    // off the view axis but meets the plane through the eye at (+3, +4).
    {"behind_eye_lands_opposite", 18000, -3, -4, 3, 4},
    {"world_origin_is_on_the_view_axis", 0, 0, 0, 0, 0},       // Y = 0.2 E = P
    {"between_plane_and_eye_spreads_out", 6000, 1, -1, 2, -2},  // r = 0.5, t = 2
};

TEST_F(AxisViewTest, ProjectPointWorkedCases) {
  for (const ProjectCase& c : kProjectCases) {
    SCOPED_TRACE(c.name);
    Real px = -1, py = -1;
    surfkit::project_point(c.x, c.y, c.z, px, py);
    EXPECT_EQ(c.want_px, px);
    EXPECT_EQ(c.want_py, py);
  }
}

TEST_F(AxisViewTest, PointBeforeThePlaneShrinksTowardsTheAxis) {
  // r = -0.25, t = 0.8: the point is drawn at 0.8 of its offset (0.8 is inexact).
  Real px, py;
  surfkit::project_point(0, 10, -5, px, py);
  EXPECT_NEAR(8, static_cast<double>(px), 1e-15);
  EXPECT_NEAR(-4, static_cast<double>(py), 1e-15);
}

TEST(ProjectionDemoViewTest, PictureOfAPlanePointIsItsOffset) {
  // In the demo view a point P + a R + b U of the picture plane gives px = a |R|^2,
  // py = b: R and U are orthogonal, U is unit and |R|^2 = 0.96.
  surfkit::view_state = surfkit::ViewState{};
  twosurf::set_scene_camera();
  const surfkit::ViewState& s = surfkit::view_state;
  const Real a = 3, b = -2;
  const Real x = s.plane_point.x + a * s.right_axis.x + b * s.up_axis.x;
  const Real y = s.plane_point.y + a * s.right_axis.y + b * s.up_axis.y;
  const Real z = s.plane_point.z + a * s.right_axis.z + b * s.up_axis.z;
  Real px, py;
  surfkit::project_point(x, y, z, px, py);
  EXPECT_NEAR(a * 0.96, static_cast<double>(px), 1e-12);
  EXPECT_NEAR(b, static_cast<double>(py), 1e-12);
}

TEST(ProjectionDemoViewTest, ZAxisPointsUpTheScreen) {
  surfkit::view_state = surfkit::ViewState{};
  twosurf::set_scene_camera();
  twosurf::set_right_half_view();
  Word ox, oy, zx, zy, dx, dy;
  surfkit::world_to_screen(0, 0, 0, ox, oy);
  surfkit::world_to_screen(0, 0, 5, zx, zy);
  surfkit::world_to_screen(0, 0, -5, dx, dy);
  EXPECT_NEAR(479, ox, 1);  // the origin sits at the right half's centre
  EXPECT_NEAR(239, oy, 1);
  EXPECT_LT(zy, oy - 50);  // 5 units at scale 25, shrunk by the perspective
  EXPECT_GT(dy, oy + 50);
  EXPECT_NEAR(ox, zx, 1);  // the z-axis stays vertical on the screen
}

struct ScreenCase {
  const char* name;
  Real value;  // px * scale + screen_cx, and screen_cy - py * scale
  Word want;
};

// Truncation toward zero, then the low 16 bits read as signed.
const ScreenCase kScreenCases[] = {
    {"truncates_not_rounds", Real(12.9), 12},
    {"negative_half_truncates_to_zero", Real(-0.5), 0},
    {"negative_truncates_up", Real(-1.5), -1},
    {"wraps_beyond_16_bits", 40000, -25536},
    {"largest_word", 32767, 32767},
    {"nan_maps_to_zero", nan, 0},
    {"infinity_maps_to_zero", inf, 0},
};

TEST_F(AxisViewTest, ToScreenTruncatesAndWraps) {
  surfkit::view_state.screen_cx = 0;
  surfkit::view_state.screen_cy = 0;
  for (const ScreenCase& c : kScreenCases) {
    SCOPED_TRACE(c.name);
    Word sx = 1, sy = 1;
    surfkit::to_screen(c.value, -c.value, sx, sy);
    EXPECT_EQ(c.want, sx);
    EXPECT_EQ(c.want, sy);
  }
}

TEST_F(AxisViewTest, ToScreenFormsTheProductFirst) {
  // 2.6 * 25 = 65 and 239 - 65 = 174; with scale 25 and centre (479, 239).
  surfkit::view_state.scale = 25;
  surfkit::view_state.screen_cx = 479;
  surfkit::view_state.screen_cy = 239;
  Word sx, sy;
  surfkit::to_screen(-2, 2, sx, sy);
  EXPECT_EQ(429, sx);
  EXPECT_EQ(189, sy);
  surfkit::to_screen(Real(0.01), Real(-0.01), sx, sy);  // 479.25 and 239.25
  EXPECT_EQ(479, sx);
  EXPECT_EQ(239, sy);
}

struct DegenerateCase {
  const char* name;
  Real x, y, z;
};

// None of these may trap: each maps through to_word, which sends NaN and
// infinities to 0.
const DegenerateCase kDegenerateCases[] = {
    {"the_eye_itself", 10000, 0, 0},         // r = 1 exactly: t infinite, 0 * inf
    {"on_the_eye_plane_off_axis", 10000, 5, -3},
    {"nan_coordinate", nan, 0, 0},
    {"nan_in_z", 2000, 1, nan},
    {"infinite_x", inf, 0, 0},
    {"infinite_y", 2000, -inf, 0},
};

TEST_F(AxisViewTest, DegeneratePointsMapThroughToWord) {
  for (const DegenerateCase& c : kDegenerateCases) {
    SCOPED_TRACE(c.name);
    Word sx = 1, sy = 1;
    surfkit::world_to_screen(c.x, c.y, c.z, sx, sy);
    EXPECT_EQ(0, sx);
    EXPECT_EQ(0, sy);
  }
}

// The same points are not drawn at all: no pixel (to_word's 0 would put them
// at the corner), no line from or to them.
TEST_F(AxisViewTest, PointsThatProjectNowhereAreNotDrawn) {
  for (const DegenerateCase& c : kDegenerateCases) {
    SCOPED_TRACE(c.name);
    Word sx, sy;
    EXPECT_FALSE(surfkit::world_to_screen_finite(c.x, c.y, c.z, sx, sy));
    const std::vector<unsigned char> before = surfkit_test::screen_copy();
    LineRecorder lines;
    surfkit::setcolor(5);
    surfkit::plot_point(c.x, c.y, c.z);
    surfkit::plot_point_color(c.x, c.y, c.z, 6);
    surfkit::draw_segment(c.x, c.y, c.z, 2000, 10, 20, 7);
    surfkit::draw_segment(2000, 10, 20, c.x, c.y, c.z, 7);
    EXPECT_TRUE(lines.lines().empty());
    EXPECT_EQ(surfkit_test::screen_copy(), before);
  }
}

// Finite points keep their screen values, also past a word's range, where the
// low 16 bits wrap: 320 + 39680 = 40000 gives -25536.
TEST_F(AxisViewTest, FinitePointsKeepTheirScreenValues) {
  const struct {
    const char* name;
    Real x, y, z;
    Word want_x, want_y;
  } cases[] = {
      {"on_screen", 2000, 10, 20, 330, 220},
      {"past_a_word", 2000, 39680, 0, -25536, 240},
      {"behind_the_eye", 18000, -10, -20, 330, 220},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Word sx = 1, sy = 1;
    EXPECT_TRUE(surfkit::world_to_screen_finite(c.x, c.y, c.z, sx, sy));
    EXPECT_EQ(c.want_x, sx);
    EXPECT_EQ(c.want_y, sy);
  }
  LineRecorder lines;
  surfkit::draw_segment(2000, 39680, 0, 2000, 10, 20, 7);
  ASSERT_EQ(lines.lines().size(), 1u);
  EXPECT_EQ(lines.lines()[0].x1, -25536);
}

TEST_F(AxisViewTest, WorldToScreenOfPlanePoints) {
  Word sx, sy;
  surfkit::world_to_screen(2000, 10, 20, sx, sy);
  EXPECT_EQ(330, sx);
  EXPECT_EQ(220, sy);
  surfkit::world_to_screen(18000, -10, -20, sx, sy);  // behind the eye: mirrored back
  EXPECT_EQ(330, sx);
  EXPECT_EQ(220, sy);
}

TEST_F(AxisViewTest, PlotPointUsesTheCurrentColour) {
  surfkit::setcolor(5);
  surfkit::plot_point(2000, 10, 20);
  EXPECT_EQ(5, surfkit::getpixel(330, 220));
  EXPECT_EQ(5, surfkit::getcolor());
}

TEST_F(AxisViewTest, PlotPointColorLeavesTheCurrentColour) {
  surfkit::setcolor(3);
  surfkit::plot_point_color(2000, 10, 20, 7);
  EXPECT_EQ(7, surfkit::getpixel(330, 220));
  EXPECT_EQ(3, surfkit::getcolor());
}

TEST_F(AxisViewTest, DrawSegmentKeepsItsColourCurrent) {
  surfkit::setcolor(3);
  LineRecorder lines;
  surfkit::draw_segment(2000, -50, 0, 2000, 50, 10, 7);
  EXPECT_EQ(7, surfkit::getcolor());
  ASSERT_EQ(1u, lines.lines().size());  // not subdivided, first end first
  const RecordedLine& l = lines.lines()[0];
  EXPECT_EQ(270, l.x1);
  EXPECT_EQ(240, l.y1);
  EXPECT_EQ(370, l.x2);
  EXPECT_EQ(230, l.y2);
  EXPECT_EQ(7, surfkit::getpixel(270, 240));
  EXPECT_EQ(7, surfkit::getpixel(370, 230));
  EXPECT_EQ(7, surfkit::getpixel(320, 235));
}

// ---- draw_axes ------------------------------------------------------------------

class AxesTest : public surfkit_test::ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    twosurf::set_scene_camera();
    twosurf::set_right_half_view();
  }
};

struct ScreenSpot {
  Word x, y;
};

ScreenSpot spot(Real x, Real y, Real z) {
  ScreenSpot s;
  surfkit::world_to_screen(x, y, z, s.x, s.y);
  return s;
}

constexpr int glyph_size = 8;  // outtextxy's 8x8 font

bool in_label_box(int x, int y, ScreenSpot corner) {
  return x >= corner.x && x < corner.x + glyph_size && y >= corner.y && y < corner.y + glyph_size;
}

struct AxesCase {
  const char* name;
  Word length;
};

const AxesCase kAxesCases[] = {{"positive", 5}, {"negative_points_the_other_way", -5}, {"zero_all_at_origin", 0}};

TEST_F(AxesTest, LinesInColourLabelsInTheColourBefore) {
  constexpr Word before = 2, axis_color = 9;
  for (const AxesCase& c : kAxesCases) {
    SCOPED_TRACE(c.name);
    int driver = surfkit::detect_driver, mode = 0;
    surfkit::initgraph(&driver, &mode, "");  // a cleared screen per case
    surfkit::setcolor(before);
    const Real len = c.length;
    const ScreenSpot o = spot(0, 0, 0), ends[3] = {spot(len, 0, 0), spot(0, len, 0), spot(0, 0, len)};
    LineRecorder recorder;
    surfkit::draw_axes(c.length, axis_color);
    EXPECT_EQ(before, surfkit::getcolor());

    // Three lines from the origin's pixel to each axis end, x then y then z.
    const auto& lines = recorder.lines();
    ASSERT_EQ(3u, lines.size());
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(o.x, lines[i].x1);
      EXPECT_EQ(o.y, lines[i].y1);
      EXPECT_EQ(ends[i].x, lines[i].x2);
      EXPECT_EQ(ends[i].y, lines[i].y2);
    }

    // Every lit pixel is a line pixel in axis_color or a label pixel in the
    // colour before, and label pixels lie in the 8x8 boxes whose top-left
    // corners are the axis ends; each box holds some.
    int in_box[3] = {0, 0, 0}, line_pixels = 0;
    for (int y = 0; y < surfkit::frame_height; ++y)
      for (int x = 0; x < surfkit::frame_width; ++x) {
        const Word p = surfkit::getpixel(x, y);
        if (p == 0) continue;
        if (p == axis_color) {
          ++line_pixels;
          continue;
        }
        ASSERT_EQ(before, p) << x << "," << y;
        bool placed = false;
        for (int i = 0; i < 3; ++i)
          if (in_label_box(x, y, ends[i])) {
            ++in_box[i];
            placed = true;
          }
        EXPECT_TRUE(placed) << x << "," << y;
      }
    for (int i = 0; i < 3; ++i) EXPECT_GT(in_box[i], 0) << "label " << "xyz"[i];
    EXPECT_GT(line_pixels, c.length == 0 ? -1 : 100);
  }
}

TEST_F(AxesTest, ZeroLengthSetsOnlyTheOriginPixel) {
  // One pixel at the projected origin, perhaps under the three labels drawn there.
  surfkit::setcolor(2);
  surfkit::draw_axes(0, 12);
  const ScreenSpot o = spot(0, 0, 0);
  int axis_pixels = 0;
  for (int y = 0; y < surfkit::frame_height; ++y)
    for (int x = 0; x < surfkit::frame_width; ++x) axis_pixels += surfkit::getpixel(x, y) == 12;
  const Word at_origin = surfkit::getpixel(o.x, o.y);
  EXPECT_TRUE(at_origin == 12 || at_origin == 2);
  EXPECT_EQ(at_origin == 12 ? 1 : 0, axis_pixels);
}

TEST_F(AxesTest, DemoViewZAxisEndsAboveTheOrigin) {
  LineRecorder recorder;
  surfkit::draw_axes(5, 9);
  ASSERT_EQ(3u, recorder.lines().size());
  const RecordedLine& z = recorder.lines()[2];
  EXPECT_LT(z.y2, z.y1);
}

}  // namespace
