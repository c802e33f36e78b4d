// branch_search_test.cpp: every branch of an intersection found without a start,
// checked against curves known in closed form and against the demo's tracer.
#include <surfkit/intersect/branch_search.h>

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <utility>
#include <vector>

#include "demo/scene.h"
#include "support/fixtures.h"
#include <surfkit/intersect/intersection.h>
#include <surfkit/platform/graphics.h>
#include <surfkit/view/projection.h>
#include <surfkit/view/view_state.h>

namespace {

using surfkit::CurveBranch;
using surfkit::IntersectionCurve;
using surfkit::ParameterRect;
using surfkit::Real;
using surfkit::real_cos;
using surfkit::real_sin;

constexpr Real pi = 3.14159265358979323846264338327950288L;

// The sphere of radius 3 as examples/scenes/sphere.toml draws it, cut by z = 1.2.
Real sphere_x(Real u, Real v) { return 3 * real_sin(v) * real_sin(u); }
Real sphere_y(Real u, Real v) { return 3 * real_sin(v) * real_cos(u); }
Real sphere_z(Real, Real v) { return 3 * real_cos(v); }
Real plane_u(Real u, Real) { return u; }
Real plane_v(Real, Real v) { return v; }
Real plane_height(Real, Real) { return Real(1.2); }

// A torus about the z axis (radii 3 and 1) and the plane x = 0 through that axis.
Real torus_x(Real u, Real v) { return (3 + real_cos(v)) * real_cos(u); }
Real torus_y(Real u, Real v) { return (3 + real_cos(v)) * real_sin(u); }
Real torus_z(Real, Real v) { return real_sin(v); }
Real zero(Real, Real) { return 0; }

const surfkit::SurfaceFunctions sphere = {sphere_x, sphere_y, sphere_z};
const surfkit::SurfaceFunctions level_plane = {plane_u, plane_v, plane_height};
const surfkit::SurfaceFunctions torus = {torus_x, torus_y, torus_z};
const surfkit::SurfaceFunctions axis_plane = {zero, plane_u, plane_v};

// The largest change of one of the four parameters between neighbouring points,
// the closing pair of a closed branch included; a pair at one place in space (the
// two sides of a seam) has none.
Real widest_gap(const CurveBranch& b) {
  Real widest = 0;
  const std::size_t n = b.points.size();
  for (std::size_t i = b.closed ? 0 : 1; i < n; ++i) {
    const surfkit::CurvePoint& p = b.points[i == 0 ? n - 1 : i - 1];
    const surfkit::CurvePoint& q = b.points[i];
    if (std::hypot(q.x - p.x, q.y - p.y, q.z - p.z) <= surfkit::branch_join_distance) continue;
    for (Real d : {q.u1 - p.u1, q.v1 - p.v1, q.u2 - p.u2, q.v2 - p.v2}) widest = std::fmax(widest, std::fabs(d));
  }
  return widest;
}

TEST(BranchSearch, SphereAndPlaneGiveOneClosedCircle) {
  const Real step = Real(0.01);
  const IntersectionCurve curve =
      surfkit::find_branches(surfkit::function_surface(sphere), ParameterRect{0, 2 * pi, 0, pi},
                             surfkit::function_surface(level_plane), ParameterRect{-4, 4, -4, 4}, step);
  ASSERT_EQ(curve.branches.size(), 1u);
  const CurveBranch& circle = curve.branches[0];
  EXPECT_TRUE(circle.closed);
  const Real radius = std::sqrt(Real(9) - Real(1.2) * Real(1.2));
  for (const surfkit::CurvePoint& p : circle.points) {
    ASSERT_NEAR(double(std::hypot(p.x, p.y) - radius), 0, 1e-12);
    ASSERT_NEAR(double(p.z - Real(1.2)), 0, 1e-12);
    // The plane's parameters are the point's x and y.
    ASSERT_NEAR(double(p.u2 - p.x), 0, 1e-12);
    ASSERT_NEAR(double(p.v2 - p.y), 0, 1e-12);
  }
  EXPECT_LE(widest_gap(circle), 3 * step);
  EXPECT_NEAR(double(surfkit::branch_length(circle)), double(2 * pi * radius), 1e-3);
}

TEST(BranchSearch, TorusAndPlaneThroughItsAxisGiveTwoClosedCircles) {
  const Real step = Real(0.01);
  const IntersectionCurve curve =
      surfkit::find_branches(surfkit::function_surface(torus), ParameterRect{0, 2 * pi, 0, 2 * pi},
                             surfkit::function_surface(axis_plane), ParameterRect{-5, 5, -2, 2}, step);
  ASSERT_EQ(curve.branches.size(), 2u);
  std::set<int> sides;
  for (const CurveBranch& circle : curve.branches) {
    EXPECT_TRUE(circle.closed);
    EXPECT_LE(widest_gap(circle), 3 * step);
    // Each circle: radius 1 about (0, +-3, 0) in the plane x = 0.
    const int side = circle.points[0].y > 0 ? 1 : -1;
    sides.insert(side);
    for (const surfkit::CurvePoint& p : circle.points) {
      ASSERT_NEAR(double(p.x), 0, 1e-12);
      ASSERT_NEAR(double(std::hypot(p.y - 3 * side, p.z)), 1, 1e-12);
    }
    EXPECT_NEAR(double(surfkit::branch_length(circle)), double(2 * pi), 1e-3);
  }
  EXPECT_EQ(sides, (std::set<int>{-1, 1}));
}

TEST(BranchSearch, SurfacesThatDoNotMeetGiveNothingAndABadStepFindsNothing) {
  const surfkit::SurfaceFunctions far_plane = {plane_u, plane_v, [](Real, Real) { return Real(5); }};
  EXPECT_TRUE(surfkit::find_branches(surfkit::function_surface(sphere), ParameterRect{0, 2 * pi, 0, pi},
                                     surfkit::function_surface(far_plane), ParameterRect{-4, 4, -4, 4}, Real(0.01))
                  .branches.empty());
  for (Real step : {Real(0), Real(-1), std::numeric_limits<Real>::quiet_NaN()})
    EXPECT_TRUE(surfkit::find_branches(surfkit::function_surface(sphere), ParameterRect{0, 2 * pi, 0, pi},
                                       surfkit::function_surface(level_plane), ParameterRect{-4, 4, -4, 4}, step)
                    .branches.empty());
}

// ---- The demo pair: the search draws at least what the demo's two calls draw ----

using Pixel = std::pair<int, int>;

std::set<Pixel> lit_pixels() {
  std::set<Pixel> lit;
  const std::vector<unsigned char> screen = surfkit_test::screen_copy();
  for (int y = 0; y < surfkit::frame_height; ++y)
    for (int x = 0; x < surfkit::frame_width; ++x)
      if (screen[static_cast<std::size_t>(y * surfkit::frame_width + x)] != 0) lit.insert({x, y});
  return lit;
}

class DemoPairTest : public surfkit_test::ScreenTest {};

TEST_F(DemoPairTest, SearchDrawsEveryPixelOfTheDemosTracerCalls) {
  twosurf::set_scene_camera();
  twosurf::set_right_half_view();
  twosurf::draw_curve();
  const std::set<Pixel> traced = lit_pixels();
  ASSERT_GT(traced.size(), 500u);

  const std::vector<std::uint8_t> blank(surfkit::frame_width, 0);
  for (int y = 0; y < surfkit::frame_height; ++y) surfkit::putpixel_row(0, y, blank.data(), surfkit::frame_width);
  const surfkit::SurfaceFunctions cylinder = {twosurf::cylinder_x, twosurf::cylinder_y, twosurf::cylinder_z};
  const surfkit::SurfaceFunctions helicoid = {twosurf::helicoid_x, twosurf::helicoid_y, twosurf::helicoid_z};
  const IntersectionCurve curve = surfkit::find_branches(
      surfkit::function_surface(cylinder),
      {twosurf::cylinder_u_min, twosurf::cylinder_u_max, twosurf::cylinder_v_min, twosurf::cylinder_v_max},
      surfkit::function_surface(helicoid),
      {twosurf::helicoid_u_min, twosurf::helicoid_u_max, twosurf::helicoid_v_min, twosurf::helicoid_v_max},
      twosurf::right_half_sample_step);
  // Two helices (the helicoid's v = 3 and v = -3), each cut where it crosses the
  // cylinder's gap at u = +-3.14: open pieces, on the cylinder of radius 3.
  ASSERT_GE(curve.branches.size(), 2u);
  for (const CurveBranch& b : curve.branches) {
    EXPECT_FALSE(b.closed);
    for (const surfkit::CurvePoint& p : b.points) {
      ASSERT_NEAR(double(std::hypot(p.x, p.y)), 3, 1e-12);
      ASSERT_NEAR(double(std::fabs(p.v2)), 3, 1e-12);
    }
  }
  surfkit::setcolor(twosurf::curve_color);
  surfkit::plot_curve(curve);
  const std::set<Pixel> searched = lit_pixels();
  std::size_t missing = 0;
  for (const Pixel& p : traced) {
    bool near = false;
    for (int dy = -1; dy <= 1 && !near; ++dy)
      for (int dx = -1; dx <= 1 && !near; ++dx) near = searched.count({p.first + dx, p.second + dy}) > 0;
    if (!near) ++missing;
  }
  EXPECT_EQ(missing, 0u) << "of " << traced.size() << " traced pixels";
}

}  // namespace
