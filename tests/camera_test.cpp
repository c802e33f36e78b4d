// camera_test.cpp: setup_camera on the demo's view, the axis-aligned views, the
// flipped probe, and the camera's invariance under a repeated set-up.
#include <gtest/gtest.h>

#include <cmath>

#include <algorithm>

#include <surfkit/platform/graphics.h>
#include <surfkit/render/renderers.h>
#include <surfkit/view/camera.h>
#include <surfkit/view/projection.h>
#include <surfkit/view/real.h>
#include <surfkit/view/view_state.h>
#include "support/fixtures.h"

namespace {

using surfkit::Real;
using surfkit::Vec3;
using surfkit::view_state;

// A fresh view state for each test.
class CameraTest : public ::testing::Test {
 protected:
  void SetUp() override { view_state = surfkit::ViewState{}; }

  static void set_up(Vec3 dir, Real eye = 10000, Real plane = 2000) {
    view_state.view_dir = dir;
    view_state.eye_distance = eye;
    view_state.plane_distance = plane;
    surfkit::setup_camera();
  }
};

constexpr Real kTight = Real(1e-15);  // unit vectors: a few roundings of a double root

void expect_near(const Vec3& want, const Vec3& got, Real tol) {
  EXPECT_NEAR(double(want.x), double(got.x), double(tol));
  EXPECT_NEAR(double(want.y), double(got.y), double(tol));
  EXPECT_NEAR(double(want.z), double(got.z), double(tol));
}

Vec3 scaled(Vec3 v, Real k) { return {v.x * k, v.y * k, v.z * k}; }
Real length(const Vec3& v) { return std::sqrt(double(surfkit::dot(v, v))); }

TEST_F(CameraTest, DemoView) {
  set_up({2, 1, 1});
  const Real r6 = std::sqrt(Real(6)), r30 = std::sqrt(Real(30));
  const auto& s = view_state;
  // Values of the demo's view worked out by hand: the orthogonal projections of
  // the world z and y axes onto the plane through the origin normal to (2, 1, 1),
  // with y made orthogonal to z (g = up . (-2, 5, -1)/sqrt 30 = -0.2).
  expect_near({2 / r6, 1 / r6, 1 / r6}, s.view_dir, kTight);
  expect_near({2, 1, 1}, s.view_normal, 0);
  expect_near(scaled({2 / r6, 1 / r6, 1 / r6}, 10000), s.eye_point, Real(1e-11));
  expect_near(scaled({2 / r6, 1 / r6, 1 / r6}, 2000), s.plane_point, Real(1e-11));
  EXPECT_NEAR(double(-2000 * r6), double(s.plane_offset), 1e-11);
  expect_near({-2 / r30, -1 / r30, 5 / r30}, s.up_axis, kTight);
  expect_near({Real(-2.4) / r30, Real(4.8) / r30, 0}, s.right_axis, kTight);
  EXPECT_NEAR(std::sqrt(0.96), double(std::sqrt(surfkit::dot(s.right_axis, s.right_axis))), 1e-15);
  EXPECT_NEAR(0.0, double(surfkit::dot(s.up_axis, s.right_axis)), 1e-15);
  EXPECT_NEAR(0.0, double(surfkit::dot(s.up_axis, s.view_dir)), 1e-15);
}

TEST_F(CameraTest, ViewDirIsDividedByTheDoubleRoot) {
  set_up({2, 1, 1});
  const Real length = Real(std::sqrt(6.0));  // the double root, not the 64-bit one
  EXPECT_EQ(2 / length, view_state.view_dir.x);
  EXPECT_EQ(1 / length, view_state.view_dir.y);
  EXPECT_EQ(1 / length, view_state.view_dir.z);
}

struct AxisCase {
  const char* name;
  Vec3 dir;
  Vec3 up, right;
};

// The probes of axis-aligned views involve only exact arithmetic. Views from -x
// and from +y come out mirrored left to right: right_axis is +y, resp. +x, for
// them as for the views from +x, resp. -y.
const AxisCase kAxisCases[] = {
    {"from_plus_x", {1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
    {"from_minus_x_mirrored", {-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
    {"from_plus_y_mirrored", {0, 1, 0}, {0, 0, 1}, {1, 0, 0}},
    {"from_minus_y", {0, -1, 0}, {0, 0, 1}, {1, 0, 0}},
    {"from_plus_z", {0, 0, 1}, {1, 0, 0}, {0, 1, 0}},
    {"from_minus_z", {0, 0, -1}, {1, 0, 0}, {0, 1, 0}},
    {"from_plus_x_long_vector", {7, 0, 0}, {0, 0, 1}, {0, 1, 0}},
};

TEST_F(CameraTest, AxisAlignedViews) {
  for (const AxisCase& c : kAxisCases) {
    SCOPED_TRACE(c.name);
    view_state = surfkit::ViewState{};
    set_up(c.dir);
    expect_near(c.up, view_state.up_axis, 0);
    expect_near(c.right, view_state.right_axis, 0);
  }
}

TEST_F(CameraTest, ProbeBehindTheEyeFlipsUpAxis) {
  // Eye 5 units beyond the plane: the z probe (10 long) crosses the eye's plane,
  // t = 1 / (1 - sqrt 2) < 0, and the picture of z points down the world z-axis.
  set_up({1, 0, 1}, 2005, 2000);
  const Real h = 1 / std::sqrt(Real(2));
  expect_near({h, 0, -h}, view_state.up_axis, Real(1e-12));
  expect_near({0, 1, 0}, view_state.right_axis, Real(1e-12));
}

TEST_F(CameraTest, ProbeInFrontOfTheEyeDoesNotFlip) {
  // The same view with the eye 20 units beyond the plane: t > 0, z looks up.
  set_up({1, 0, 1}, 2020, 2000);
  const Real h = 1 / std::sqrt(Real(2));
  expect_near({-h, 0, h}, view_state.up_axis, Real(1e-12));
}

TEST_F(CameraTest, ViewDirTooLongForADoubleKeepsTheAxes) {
  // 1e200 squared overflows the double root's argument: L is infinite, the
  // normalised view_dir is (0, 0, 0), and neither axis is recomputed.
  set_up({2, 1, 1});
  const Vec3 up = view_state.up_axis, right = view_state.right_axis;
  set_up({Real(1e200), 0, 0});
  EXPECT_EQ(0, view_state.view_dir.x);
  expect_near(up, view_state.up_axis, 0);
  expect_near(right, view_state.right_axis, Real(1e-15));
}

struct ViewCase {
  const char* name;
  Vec3 dir;
  Real eye, plane;
};

const ViewCase kViewCases[] = {
    {"demo", {2, 1, 1}, 10000, 2000},
    {"start_values", {3, 1, Real(0.5)}, 10000, 2000},
    {"decimal_direction", {Real(0.3), Real(-1.7), Real(2.9)}, 10000, 2000},
    {"probe_flipped", {1, 0, 1}, 2005, 2000},
    {"plane_beyond_eye", {-1, 2, Real(-0.25)}, 300, 5000},
    {"no_x_component", {0, Real(-2.5), Real(1.1)}, 10000, 2000},
    {"view_along_z", {0, 0, Real(-3.3)}, 7000, 20},
    {"uneven_distances", {Real(1.3), Real(0.7), Real(-2.1)}, Real(12345.6), Real(987.65)},
    {"short_vector", {Real(0.011), Real(0.023), Real(0.0071)}, Real(4321.1), Real(17.3)},
};

Vec3 plus(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }

// The camera's geometry, whatever the view: the eye and the plane's centre on
// the ray from the origin towards dir at their distances; points on that axis
// drawn at the centre; a unit length across the view at depth d (along the
// axis) drawn (eye - plane) / (eye - d) long; and the world axis the classic
// camera probes for up (z, or x for a view along z) drawn straight up through
// the centre, the one it probes for right (y, or x where the view has no x
// part) to the right. Bit for bit the set-up is held by the pinned pictures
// and settings files of the demo and the torus.
TEST_F(CameraTest, ClassicCameraGeometry) {
  for (const ViewCase& c : kViewCases) {
    SCOPED_TRACE(c.name);
    view_state = surfkit::ViewState{};
    set_up(c.dir, c.eye, c.plane);
    const auto& s = view_state;
    const Real len = std::sqrt(double(surfkit::dot(c.dir, c.dir)));
    const Vec3 towards = scaled(c.dir, 1 / len);
    const auto near = [](Real want, Real got) { EXPECT_NEAR(double(want), double(got), 1e-12 * std::max(1.0, std::fabs(double(want)))); };
    expect_near(c.dir, s.view_normal, 0);
    expect_near(towards, s.view_dir, kTight);
    expect_near(scaled(towards, c.eye), s.eye_point, 1e-12 * c.eye);
    expect_near(scaled(towards, c.plane), s.plane_point, 1e-12 * c.plane);
    near(0, (surfkit::dot(s.view_normal, s.plane_point) + s.plane_offset) / len);

    EXPECT_NEAR(double(length(s.up_axis)), 1, 1e-15);
    EXPECT_LE(double(length(s.right_axis)), 1 + 1e-15);
    EXPECT_NEAR(double(surfkit::dot(s.up_axis, towards)), 0, 1e-15);
    EXPECT_NEAR(double(surfkit::dot(s.right_axis, towards)), 0, 1e-15);
    EXPECT_NEAR(double(surfkit::dot(s.up_axis, s.right_axis)), 0, 1e-15);

    Real px, py;
    for (const Real depth : {Real(-5), Real(0), Real(3.5), c.plane}) {
      SCOPED_TRACE(double(depth));
      const Vec3 on_axis = scaled(towards, depth);
      surfkit::project_point(on_axis.x, on_axis.y, on_axis.z, px, py);
      near(0, px);
      near(0, py);
      const Vec3 across = plus(on_axis, s.up_axis);
      surfkit::project_point(across.x, across.y, across.z, px, py);
      near(0, px);
      near((c.eye - c.plane) / (c.eye - depth), py);
    }

    const bool along_z = c.dir.x == 0 && c.dir.y == 0;
    const Vec3 up_probe = along_z ? Vec3{1, 0, 0} : Vec3{0, 0, 1};
    const Vec3 right_probe = c.dir.x != 0 || along_z ? Vec3{0, 1, 0} : Vec3{1, 0, 0};
    for (const Real k : {Real(-4), Real(1), surfkit::axis_probe_length}) {
      SCOPED_TRACE(double(k));
      const Vec3 q = plus(s.plane_point, scaled(up_probe, k));
      surfkit::project_point(q.x, q.y, q.z, px, py);
      near(0, px);
    }
    const Vec3 up_end = plus(s.plane_point, scaled(up_probe, surfkit::axis_probe_length));
    surfkit::project_point(up_end.x, up_end.y, up_end.z, px, py);
    EXPECT_GT(double(py), 0);
    const Vec3 right_end = plus(s.plane_point, scaled(right_probe, surfkit::axis_probe_length));
    surfkit::project_point(right_end.x, right_end.y, right_end.z, px, py);
    EXPECT_GT(double(px), 0);
  }
}

const Vec3 kProbePoints[] = {{0, 0, 0}, {1, 2, 3}, {-3, 0, 7}, {3, -2.5, -7}, {100, 50, -20}};

TEST_F(CameraTest, SecondSetUpKeepsTheProjection) {
  set_up({2, 1, 1});
  const auto first = view_state;
  Real px[5], py[5];
  for (int i = 0; i < 5; ++i)
    surfkit::project_point(kProbePoints[i].x, kProbePoints[i].y, kProbePoints[i].z, px[i], py[i]);
  // The origin lies on the eye's axis: it is drawn at the picture-plane origin.
  EXPECT_NEAR(0.0, double(px[0]), 1e-12);
  EXPECT_NEAR(0.0, double(py[0]), 1e-12);

  surfkit::setup_camera();
  const auto& s = view_state;
  const Real r6 = std::sqrt(Real(6));
  expect_near(first.view_dir, s.view_dir, kTight);
  expect_near(first.eye_point, s.eye_point, Real(1e-11));
  expect_near(first.plane_point, s.plane_point, Real(1e-11));
  expect_near(first.up_axis, s.up_axis, kTight);
  expect_near(first.right_axis, s.right_axis, kTight);
  expect_near(first.view_dir, s.view_normal, kTight);          // now the unit vector
  EXPECT_NEAR(double(first.plane_offset / r6), double(s.plane_offset), 1e-11);  // -2000
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    Real qx, qy;
    surfkit::project_point(kProbePoints[i].x, kProbePoints[i].y, kProbePoints[i].z, qx, qy);
    EXPECT_NEAR(double(px[i]), double(qx), 1e-12);
    EXPECT_NEAR(double(py[i]), double(qy), 1e-12);
  }
}

TEST_F(CameraTest, ScaledViewDirGivesTheSameCamera) {
  set_up({2, 1, 1});
  const auto unit = view_state;
  set_up({Real(0.3) * 2, Real(0.3), Real(0.3)});
  expect_near(unit.view_dir, view_state.view_dir, kTight);
  expect_near(unit.eye_point, view_state.eye_point, Real(1e-11));
  expect_near(unit.plane_point, view_state.plane_point, Real(1e-11));
  expect_near(unit.up_axis, view_state.up_axis, kTight);
  expect_near(unit.right_axis, view_state.right_axis, kTight);
}

// ---- The square camera ------------------------------------------------------

struct Direction {
  const char* name;
  Vec3 dir;  // towards the eye
};

// Turntable directions at elevation e and azimuth a in degrees, with the
// libm's cos(90 degrees) = 6e-17, not 0: the view that came out empty before.
Vec3 turntable(double azimuth, double elevation) {
  const double rad = 3.14159265358979323846 / 180;
  return {std::cos(azimuth * rad) * std::cos(elevation * rad), std::sin(azimuth * rad) * std::cos(elevation * rad),
          std::sin(elevation * rad)};
}

const Direction kDirections[] = {
    {"front_oblique", {0, -1, 0.4}},
    {"three_tenths_x", {0.3, -1, 0.4}},  // drawn 185 x 288 by the classic camera
    {"six_hundredths_x", {0.06, -1, 0.4}},  // 46 x 288
    {"from_minus_x", {-1, 0, 0.3}},  // mirrored by the classic camera
    {"azimuth_90_at_39", turntable(90, 39)},
    {"azimuth_270_at_39", turntable(270, 39)},
    {"azimuth_minus_86", turntable(-86, 20)},
    {"a_degree_off_vertical", {0.0175, 0, 1}},     // up from world z
    {"within_half_a_degree", {0.005, 0.003, 1}},   // up from world y
    {"straight_down_from_above", {0, 0, 1}},
    {"straight_up_from_below", {0, 0, -1}},
};

Vec3 unit_of(const Vec3& v) { return scaled(v, 1 / length(v)); }
Vec3 cross(const Vec3& a, const Vec3& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// Unit axes, orthogonal to each other and to the view; up in the plane of the
// view and world z (world y within half a degree of vertical), on its upper
// side; and (right, up, towards the eye) right-handed, as a viewer's right,
// up and back are, so that no picture is mirrored.
TEST(SquareCameraTest, UnitOrthogonalRightHandedAxes) {
  for (const Direction& d : kDirections) {
    SCOPED_TRACE(d.name);
    const surfkit::Camera c = surfkit::square_camera(d.dir, 10000, 2000);
    const Vec3 back = unit_of(d.dir), up = c.up_axis, right = c.right_axis;
    EXPECT_NEAR(double(length(up)), 1, 1e-15);
    EXPECT_NEAR(double(length(right)), 1, 1e-15);
    EXPECT_NEAR(double(surfkit::dot(up, back)), 0, 1e-15);
    EXPECT_NEAR(double(surfkit::dot(right, back)), 0, 1e-15);
    EXPECT_NEAR(double(surfkit::dot(up, right)), 0, 1e-15);
    EXPECT_NEAR(double(surfkit::dot(cross(right, up), back)), 1, 1e-15) << "right-handed";
    const double off_vertical = std::acos(std::fabs(double(back.z))) * 180 / 3.14159265358979323846;
    const Vec3 world = off_vertical < 0.5 ? Vec3{0, 1, 0} : Vec3{0, 0, 1};
    EXPECT_NEAR(double(surfkit::dot(up, cross(world, back))), 0, 1e-15) << "up in the plane of the view and world";
    EXPECT_GT(double(surfkit::dot(up, world)), 0);
  }
}

// Where a viewer standing at the eye sees a world point: from +x with z up, +y
// is on the right; from -x on the left; from above with y up, +x on the right.
TEST(SquareCameraTest, NoViewIsMirrored) {
  struct Case {
    const char* name;
    Vec3 dir, point;
    int right;  // +1: drawn right of the centre, -1: left
  };
  const Case cases[] = {
      {"from_plus_x", {1, 0, 0}, {0, 1, 0}, +1},
      {"from_minus_x", {-1, 0, 0}, {0, 1, 0}, -1},
      {"from_plus_y", {0, 1, 0}, {1, 0, 0}, -1},
      {"from_above", {0, 0, 1}, {1, 0, 0}, +1},
      {"from_below", {0, 0, -1}, {1, 0, 0}, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const surfkit::Camera camera = surfkit::square_camera(c.dir, 10000, 2000);
    Real px, py;
    surfkit::project_point(camera, c.point.x, c.point.y, c.point.z, px, py);
    EXPECT_EQ(px > 0 ? 1 : -1, c.right);
    EXPECT_NEAR(double(py), 0, 1e-12);
  }
}

Real sphere_x(Real u, Real v) { return 3 * surfkit::real_sin(v) * surfkit::real_sin(u); }
Real sphere_y(Real u, Real v) { return 3 * surfkit::real_sin(v) * surfkit::real_cos(u); }
Real sphere_z(Real, Real v) { return 3 * surfkit::real_cos(v); }

class SquareCameraPictureTest : public surfkit_test::FileTest {};

// A sphere of radius 3 at the origin, drawn shaded through the square camera:
// from every direction its silhouette is a circle of radius
// scale * (E - P) * r / sqrt(E^2 - r^2) = 60 * 8000 * 3 / sqrt(10^8 - 9) = 144.0 pixels
// (the cone of sight lines tangent to it, cut by the picture plane).
TEST_F(SquareCameraPictureTest, ASpheresSilhouetteIsRoundFromEveryDirection) {
  const double diameter = 2 * 60 * 8000 * 3 / std::sqrt(1e8 - 9);
  for (const Direction& d : kDirections) {
    SCOPED_TRACE(d.name);
    surfkit::closegraph();
    int driver = surfkit::detect_driver, mode = 0;
    surfkit::initgraph(&driver, &mode, "");
    view_state = surfkit::ViewState{};
    view_state.view_dir = d.dir;
    view_state.scale = 60;
    // Half a pixel off, so that the outline, at 144.0000065 pixels, is not cut
    // at a pixel's edge, where a hundred-thousandth decides between two pixels.
    view_state.screen_cx = 320.5;
    view_state.screen_cy = 240.5;
    // Fine enough that the polygon strays from the sphere by a fifth of a pixel
    // (144 * (1 - cos 3 degrees)); at 36 steps it strays a pixel a side.
    view_state.steps_u = view_state.steps_v = 60;
    surfkit::setup_square_camera();
    const surfkit::SurfaceStyle solid = {14, 14, 14, 14, 14, 14, 255, 255};
    surfkit::Box box;
    ASSERT_EQ(surfkit::render_surface(sphere_x, sphere_y, sphere_z, 0, 2 * 3.14159265358979323846L, 0,
                                      3.14159265358979323846L, box, solid, "SPH", -1),
              1);
    int left = surfkit::frame_width, right = -1, top = surfkit::frame_height, bottom = -1;
    for (int y = 0; y < surfkit::frame_height; ++y)
      for (int x = 0; x < surfkit::frame_width; ++x)
        if (surfkit::getpixel(static_cast<surfkit::Word>(x), static_cast<surfkit::Word>(y)) == 14)
          left = std::min(left, x), right = std::max(right, x), top = std::min(top, y), bottom = std::max(bottom, y);
    const int width = right - left + 1, height = bottom - top + 1;
    EXPECT_NEAR(width, height, 1) << "columns " << left << " to " << right << ", rows " << top << " to " << bottom;
    EXPECT_NEAR(width, diameter + 1, 1) << "pixels from -R to +R, both ends";
    EXPECT_NEAR(height, diameter + 1, 1);
  }
}

}  // namespace
