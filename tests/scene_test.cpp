// scene_test.cpp: the demo surfaces, the scene's constants and its view steps.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "demo/scene.h"
#include <surfkit/platform/graphics.h>
#include "support/fixtures.h"
#include <surfkit/view/view_state.h>

namespace {

using surfkit::Real;
using surfkit::view_state;

// Parameters that a double cannot hold exactly, negative zero, and values out of
// the scene's ranges: the surfaces are plain formulas over any Real.
const Real kParams[] = {0,
                        -0.0L,
                        Real(0.5),
                        Real(-3.14),
                        Real(3.14),
                        7,
                        -7,
                        1 + std::ldexp(Real(1), -62),
                        Real(2) / 3,
                        Real(-1e-30),
                        Real(123.456),
                        Real(1e300) * Real(1e10)};

// Plain == takes 0 and -0 as equal, so the sign bits are compared as well. A NaN would not be the
// same as itself, and the table holds none.
bool same(Real a, Real b) { return a == b && std::signbit(a) == std::signbit(b); }

TEST(SceneSurfaceTest, HeightsAreTheParameters) {
  for (Real u : kParams)
    for (Real v : kParams) {
      SCOPED_TRACE(::testing::Message() << double(u) << ", " << double(v));
      // The height must come back without a detour through double, which would turn 1 + 2^-62 into
      // 1 and 1e310 into infinity.
      EXPECT_TRUE(same(v, twosurf::cylinder_z(u, v)));
      EXPECT_TRUE(same(u, twosurf::helicoid_z(u, v)));
    }
}

TEST(SceneSurfaceTest, HelicoidAtZeroAngleIsTheDistance) {
  for (Real v : kParams) {
    SCOPED_TRACE(double(v));
    EXPECT_TRUE(same(v, twosurf::helicoid_x(0, v)));
    // The expected value is v * 0 rather than 0 because the sign counts in same: for v = -7 the
    // product is -0.
    EXPECT_TRUE(same(v * 0, twosurf::helicoid_y(0, v)));
  }
}

// The cylinder: the double cosine or sine of the rounded angle, widened, times
// the float 3, the product formed in Real.
Real three_times(double trig) { return Real(3.0f) * Real(trig); }

TEST(SceneSurfaceTest, CylinderMultipliesTheFloatThreeInReal) {
  int products_a_double_would_round = 0;
  for (Real u : kParams) {
    // The table's last value, 1e310, is infinite as a double. Its cosine would be NaN, which
    // equals nothing, so the comparisons below would fail whatever the surface returned.
    if (!std::isfinite(double(u))) continue;
    SCOPED_TRACE(double(u));
    const double d = static_cast<double>(u);
    // The NaN shows that v takes no part in x and y: arithmetic on it would give NaN and break the
    // equality.
    for (Real v : {Real(0), Real(7), std::numeric_limits<Real>::quiet_NaN()}) {
      EXPECT_EQ(three_times(std::cos(d)), twosurf::cylinder_x(u, v));
      EXPECT_EQ(three_times(std::sin(d)), twosurf::cylinder_y(u, v));
    }
    // Three times a 53-bit significand can need 55 bits, so a product formed in double may be
    // rounded where a wider Real keeps it whole.
    if (Real(3.0 * std::cos(d)) != three_times(std::cos(d))) ++products_a_double_would_round;
  }
  // The table holds angles where a product in double would differ.
  EXPECT_GT(products_a_double_would_round, 0);
  EXPECT_EQ(Real(3), twosurf::cylinder_radius);
}

TEST(SceneSurfaceTest, HelicoidScalesTheDoubleTrigByTheDistance) {
  for (Real u : {Real(0.25), Real(-3.14), Real(6.9), 1 + std::ldexp(Real(1), -62)})
    for (Real v : {Real(7), Real(-2.5), Real(2) / 3}) {
      // The angle is narrowed before the cosine and sine are taken, so 1 + 2^-62 must give those
      // of exactly 1. The distance stays in Real: 2/3 cut to a double would change the product.
      const double d = static_cast<double>(u);
      EXPECT_EQ(v * Real(std::cos(d)), twosurf::helicoid_x(u, v));
      EXPECT_EQ(v * Real(std::sin(d)), twosurf::helicoid_y(u, v));
    }
}

TEST(SceneConstantsTest, DecimalsAreDoubleValues) {
  EXPECT_EQ(Real(-3.14), twosurf::cylinder_u_min);
  EXPECT_EQ(Real(3.14), twosurf::cylinder_u_max);
  // The L literal is rounded to long double directly, so it keeps digits that the widened double
  // has lost. The inequality catches a constant written with the suffix.
  EXPECT_NE(3.14L, twosurf::cylinder_u_max);
  EXPECT_EQ(Real(0.005), twosurf::right_half_sample_step);
  EXPECT_NE(0.005L, twosurf::right_half_sample_step);
}

TEST(SceneConstantsTest, StylesInTheirOrder) {
  const surfkit::SurfaceStyle c = twosurf::cylinder_style, h = twosurf::helicoid_style;
  const surfkit::Word cyl[] = {c.front_edge, c.back_edge, c.front_ink, c.front_paper,
                               c.back_ink, c.back_paper, c.front_pattern, c.back_pattern};
  const surfkit::Word hel[] = {h.front_edge, h.back_edge, h.front_ink, h.front_paper,
                               h.back_ink, h.back_paper, h.front_pattern, h.back_pattern};
  // Same field order as the arrays above, so the traced index names the field: at index 2,
  // front_ink, the cylinder has 4 and the helicoid 3.
  const surfkit::Word want_cyl[] = {0, 0, 4, 0, 4, 0, 255, 85};
  const surfkit::Word want_hel[] = {0, 0, 3, 0, 3, 0, 255, 85};
  for (int i = 0; i < 8; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(want_cyl[i], cyl[i]);
    EXPECT_EQ(want_hel[i], hel[i]);
  }
}

class SceneViewTest : public surfkit_test::ScreenTest {};

TEST_F(SceneViewTest, InitGraphicsReportsSuccessOnAClearedScreen) {
  // A pixel is set first so that the 0 read at the end shows the screen was cleared.
  surfkit::putpixel(3, 3, 9);
  surfkit::closegraph();
  EXPECT_EQ(1, twosurf::init_graphics());
  EXPECT_TRUE(surfkit::graphics_active());
  EXPECT_EQ(0, surfkit::getpixel(3, 3));
}

TEST_F(SceneViewTest, CameraLooksAlongTwoOneOne) {
  twosurf::set_scene_camera();
  // The length of (2, 1, 1) is sqrt(4 + 1 + 1). The root is taken in double and then widened, and
  // the exact comparisons below depend on that rounding.
  const Real length = Real(std::sqrt(6.0));
  EXPECT_EQ(2 / length, view_state.view_dir.x);
  EXPECT_EQ(1 / length, view_state.view_dir.y);
  EXPECT_EQ(1 / length, view_state.view_dir.z);
  EXPECT_EQ(10000, view_state.eye_distance);
  EXPECT_EQ(2000, view_state.plane_distance);
  EXPECT_EQ(2, view_state.view_normal.x);  // set_up ran on (2, 1, 1)
}

TEST_F(SceneViewTest, HalvesAreCentredAndStepped) {
  twosurf::set_scene_camera();
  twosurf::set_left_half_view();
  EXPECT_EQ(159, view_state.screen_cx);
  EXPECT_EQ(239, view_state.screen_cy);
  EXPECT_EQ(25, view_state.scale);
  EXPECT_EQ(50, view_state.steps_u);
  EXPECT_EQ(50, view_state.steps_v);
  // Copied by value, since the next call changes the shared view_state and a reference would
  // compare it with itself.
  const surfkit::ViewState left = view_state;

  // The camera is not set again here, so the axes compared at the end are those left by the first
  // call.
  twosurf::set_right_half_view();
  EXPECT_EQ(479, view_state.screen_cx);
  EXPECT_EQ(239, view_state.screen_cy);
  EXPECT_EQ(25, view_state.scale);
  EXPECT_EQ(15, view_state.steps_u);
  EXPECT_EQ(15, view_state.steps_v);
  EXPECT_EQ(Real(0.005), view_state.sample_step);
  // The camera serves both halves unchanged.
  EXPECT_EQ(left.up_axis.z, view_state.up_axis.z);
  EXPECT_EQ(left.right_axis.y, view_state.right_axis.y);
  EXPECT_EQ(left.plane_offset, view_state.plane_offset);
}

}  // namespace
