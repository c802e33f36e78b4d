// intersection_test.cpp: the intersection tracer: its residuals over the surfaces
// of the running call, the bounding boxes, the scan values, the acceptance tests
// and the curves it plots, for the demo pair and for a sphere cut by a plane.
#include <surfkit/intersect/intersection.h>
#include <surfkit/intersect/intersection_local.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <mutex>
#include <set>
#include <utility>
#include <vector>

#include "demo/scene.h"
#include <surfkit/platform/graphics.h>
#include "support/fixtures.h"
#include <surfkit/platform/workers.h>
#include <surfkit/view/projection.h>
#include <surfkit/view/view_state.h>

namespace {

using surfkit::Box;
using surfkit::fixed_parameter;
using surfkit::Real;
using surfkit::ResidualFn;
using surfkit::SurfaceFn;
using surfkit::Word;
using surfkit_test::ScreenTest;

constexpr Real nan = std::numeric_limits<Real>::quiet_NaN();
constexpr Word ink = 14;

// ---- Screen helpers ---------------------------------------------------------
using Pixel = std::pair<int, int>;

Pixel pixel_of(Real x, Real y, Real z) {
  Word sx, sy;
  surfkit::world_to_screen(x, y, z, sx, sy);
  return {sx, sy};
}

std::set<Pixel> lit_pixels() {
  std::set<Pixel> lit;
  const std::vector<unsigned char> screen = surfkit_test::screen_copy();
  for (int y = 0; y < surfkit::frame_height; ++y)
    for (int x = 0; x < surfkit::frame_width; ++x)
      if (screen[y * surfkit::frame_width + x] != 0) lit.insert({x, y});
  return lit;
}

// The pixel of each point and its eight neighbours: a point within a pixel of
// the true curve may truncate to either side of a pixel edge.
void add_with_neighbours(std::set<Pixel>& set, Pixel p) {
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx) set.insert({p.first + dx, p.second + dy});
}

// Whether p or one of its eight neighbours is lit.
bool lit_near(const std::set<Pixel>& lit, Pixel p) {
  std::set<Pixel> near;
  add_with_neighbours(near, p);
  for (const Pixel& q : near)
    if (lit.count(q)) return true;
  return false;
}

class TracerTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    twosurf::set_scene_camera();
    surfkit::view_state.screen_cx = 320;
    surfkit::view_state.screen_cy = 240;
    surfkit::setcolor(ink);
  }
};

// ---- Residuals --------------------------------------------------------------
// Six distinct linear forms, so a swapped surface, coordinate or argument shows.
Real lin_1x(Real u, Real v) { return u + 2 * v; }
Real lin_1y(Real u, Real v) { return 3 * u + 5 * v; }
Real lin_1z(Real u, Real v) { return 7 * u + 11 * v; }
Real lin_2x(Real u, Real v) { return 13 * u + 17 * v; }
Real lin_2y(Real u, Real v) { return 19 * u + 23 * v; }
Real lin_2z(Real u, Real v) { return 29 * u + 31 * v; }

enum Which { s1x, s1y, s1z, s2x, s2y, s2z };
const SurfaceFn lin[6] = {lin_1x, lin_1y, lin_1z, lin_2x, lin_2y, lin_2z};

struct ResidualCase {
  const char* name;
  ResidualFn f;
  Which first, second;
  bool held_as_v;  // second term at (c, fixed) rather than (fixed, c)
};

const ResidualCase residual_cases[] = {
    {"fix_u2_x", surfkit::residual_fix_u2_x, s1x, s2x, false},
    {"fix_u2_y", surfkit::residual_fix_u2_y, s1y, s2y, false},
    {"fix_u2_z", surfkit::residual_fix_u2_z, s1z, s2z, false},
    {"fix_u1_x", surfkit::residual_fix_u1_x, s2x, s1x, false},
    {"fix_u1_y", surfkit::residual_fix_u1_y, s2y, s1y, false},
    {"fix_u1_z", surfkit::residual_fix_u1_z, s2z, s1z, false},
    {"fix_v2_x", surfkit::residual_fix_v2_x, s1x, s2x, true},
    {"fix_v2_y", surfkit::residual_fix_v2_y, s1y, s2y, true},
    {"fix_v2_z", surfkit::residual_fix_v2_z, s1z, s2z, true},
    {"fix_v1_x", surfkit::residual_fix_v1_x, s2x, s1x, true},
    {"fix_v1_y", surfkit::residual_fix_v1_y, s2y, s1y, true},
    {"fix_v1_z", surfkit::residual_fix_v1_z, s2z, s1z, true},
};
constexpr int residual_count = sizeof residual_cases / sizeof residual_cases[0];

// What the twelve residuals gave when probed from inside a running call, and
// the surfaces they called, in order.
struct Probe {
  bool done = false, probing = false;
  Real value[residual_count];
  std::vector<Which> calls[residual_count];
  int current = 0;
} probe;

constexpr Real probe_a = 1, probe_b = 10, probe_c = 100, probe_fixed = 1000;

template <Which W>
Real probing_surface(Real u, Real v) {
  if (probe.probing) {
    probe.calls[probe.current].push_back(W);
  } else if (!probe.done) {
    probe.probing = true;
    for (int i = 0; i < residual_count; ++i) {
      probe.current = i;
      probe.value[i] = residual_cases[i].f(probe_a, probe_b, probe_c);
    }
    probe.probing = false;
    probe.done = true;
  }
  return lin[W](u, v);
}

TEST_F(TracerTest, ResidualsEvaluateTheSurfacesOfTheCall) {
  for (const ResidualCase& c : residual_cases) EXPECT_TRUE(std::isnan(c.f(1, 2, 3))) << c.name << " before";

  // The first surface call is the bounding box's, before any solve: the probe
  // then sees the test's own fixed_parameter.
  fixed_parameter = probe_fixed;
  probe = Probe{};
  surfkit::draw_intersection(probing_surface<s1x>, probing_surface<s1y>, probing_surface<s1z>,
                             probing_surface<s2x>, probing_surface<s2y>, probing_surface<s2z>, 0, 1, 0, 1, 0, 0,
                             0);
  ASSERT_TRUE(probe.done);
  for (int i = 0; i < residual_count; ++i) {
    const ResidualCase& c = residual_cases[i];
    SCOPED_TRACE(c.name);
    const Real second = c.held_as_v ? lin[c.second](probe_c, probe_fixed) : lin[c.second](probe_fixed, probe_c);
    EXPECT_EQ(lin[c.first](probe_a, probe_b) - second, probe.value[i]);
    EXPECT_EQ((std::vector<Which>{c.first, c.second}), probe.calls[i]);  // first term first
  }

  for (const ResidualCase& c : residual_cases) EXPECT_TRUE(std::isnan(c.f(1, 2, 3))) << c.name << " after";
}

// ---- surface_bounds ---------------------------------------------------------
int surface_calls = 0;
Real counted(Real value) {
  ++surface_calls;
  return value;
}
Real grid_x(Real u, Real) { return counted(u); }
Real grid_y(Real, Real v) { return counted(v); }
Real grid_z(Real u, Real v) { return counted(-(u * v)); }

struct BoundsCase {
  const char* name;
  Real u_lo, u_hi, v_lo, v_hi, steps_u, steps_v;
  Box want;
  int want_calls;  // 3 at (u_lo, v_lo), then 3 at each distinct grid node
};

// Steps of whole binary fractions, so every grid node is exact.
const BoundsCase bounds_cases[] = {
    {"grid_of_nodes", 0, 1, -2, 2, 4, 2, {0, 1, -2, 2, -2, 2}, 3 + 3 * 5 * 3},
    {"reversed_u_is_start_point", 1, 0, -2, 2, 4, 2, {1, 1, -2, -2, 2, 2}, 3},
    {"reversed_v_is_start_point", 0, 1, 2, -2, 4, 2, {0, 0, 2, 2, 0, 0}, 3},
    {"equal_u_ends_one_pass", 0.5, 0.5, -2, 2, 4, 2, {0.5, 0.5, -2, 2, -1, 1}, 3 + 3 * 3},
    {"equal_v_ends_one_pass", 0, 1, 2, 2, 4, 2, {0, 1, 2, 2, -2, 0}, 3 + 3 * 5},
    {"both_ends_equal", 3, 3, -1, -1, 4, 2, {3, 3, -1, -1, 3, 3}, 3 + 3},
    {"zero_steps_is_start_point", 0, 1, -2, 2, 0, 2, {0, 0, -2, -2, 0, 0}, 3},
    {"negative_steps_is_start_point", 0, 1, -2, 2, 4, -2, {0, 0, -2, -2, 0, 0}, 3},
    {"nan_range_is_start_point", 0, nan, -2, 2, 4, 2, {0, 0, -2, -2, 0, 0}, 3},
    {"infinite_range_is_start_point", 0, std::numeric_limits<Real>::infinity(), -2, 2, 4, 2, {0, 0, -2, -2, 0, 0}, 3},
    // A quarter of one unit in the last place cannot move u: no pass, not an endless one.
    {"step_too_small_to_move", 1e10, std::nextafter(Real(1e10), Real(2e10)), 0, 1, 4, 1, {1e10, 1e10, 0, 0, 0, 0}, 3},
};

TEST(SurfaceBoundsTest, BoxOfTheGridNodes) {
  for (const BoundsCase& c : bounds_cases) {
    SCOPED_TRACE(c.name);
    surfkit::view_state = surfkit::ViewState{};
    surfkit::view_state.steps_u = c.steps_u;
    surfkit::view_state.steps_v = c.steps_v;
    surface_calls = 0;
    Box b;
    surfkit::surface_bounds(grid_x, grid_y, grid_z, c.u_lo, c.u_hi, c.v_lo, c.v_hi, b);
    EXPECT_EQ(c.want_calls, surface_calls);
    EXPECT_EQ(c.want.x_min, b.x_min);
    EXPECT_EQ(c.want.x_max, b.x_max);
    EXPECT_EQ(c.want.y_min, b.y_min);
    EXPECT_EQ(c.want.y_max, b.y_max);
    EXPECT_EQ(c.want.z_min, b.z_min);
    EXPECT_EQ(c.want.z_max, b.z_max);
  }
}

TEST(SurfaceBoundsTest, HalfStepSlackAdmitsTheLastGridLine) {
  // Ten additions of 1/10 and six of 2/6 end one unit in the last place above
  // the upper ends: the slack must still admit those last lines.
  surfkit::view_state = surfkit::ViewState{};
  surfkit::view_state.steps_u = 10;
  surfkit::view_state.steps_v = 6;
  surface_calls = 0;
  Box b;
  surfkit::surface_bounds(grid_x, grid_y, grid_z, 0, 1, -1, 1, b);
  // Every node of the 11 x 7, some twice where u - du misses the last column's u.
  EXPECT_GE(surface_calls, 3 + 3 * 11 * 7);
  EXPECT_LE(surface_calls, 3 + 12 * 10 * 6);
  EXPECT_NEAR(1, b.x_max, 1e-15);
  EXPECT_NEAR(1, b.y_max, 1e-15);
  EXPECT_EQ(0, b.x_min);
  EXPECT_EQ(-1, b.y_min);
}

// Every corner of every cell folded in turn, four a cell, as the box is defined:
// the model the fold that skips corners already seen must match bit for bit.
Box folded_corners(SurfaceFn fx, SurfaceFn fy, SurfaceFn fz, Real u_lo, Real u_hi, Real v_lo, Real v_hi) {
  const surfkit::ViewState& s = surfkit::view_state;
  auto fold = [](Box& b, Real x, Real y, Real z) {
    if (x > b.x_max) b.x_max = x;
    if (x < b.x_min) b.x_min = x;
    if (y > b.y_max) b.y_max = y;
    if (y < b.y_min) b.y_min = y;
    if (z > b.z_max) b.z_max = z;
    if (z < b.z_min) b.z_min = z;
  };
  const Real x0 = fx(u_lo, v_lo), y0 = fy(u_lo, v_lo), z0 = fz(u_lo, v_lo);
  Box b = {x0, x0, y0, y0, z0, z0};
  const Real du = (u_hi - u_lo) / s.steps_u, dv = (v_hi - v_lo) / s.steps_v;
  const Real u_end = u_hi + (u_hi - u_lo) / (Real(2.0) * s.steps_u);
  const Real v_end = v_hi + (v_hi - v_lo) / (Real(2.0) * s.steps_v);
  for (Real u = u_lo + du; u <= u_end; u += du)
    for (Real v = v_lo + dv; v <= v_end; v += dv)
      for (const auto& [a, c] : {std::pair{u, v}, {u - du, v}, {u, v - dv}, {u - du, v - dv}}) {
        const Real x = fx(a, c), y = fy(a, c), z = fz(a, c);
        fold(b, x, y, z);
      }
  return b;
}

// Zeros of both signs on either side of a row and a column, and NaN on a band
// of rows: which zero ends in the box depends on the order corners are folded in.
Real zeros_x(Real, Real v) { return v > Real(0.3) ? Real(0) : -Real(0); }
Real zeros_y(Real u, Real v) { return std::floor(v * 37) == 9 ? nan : (u < Real(0.6) ? -Real(0) : Real(0)); }
Real zeros_z(Real u, Real v) { return u * v - v; }
// 1 at a u (v) that is none of the columns' (rows') values, u_lo (v_lo) and
// the values stepped to from it: a corner a unit in the last place off a grid
// line shows in the box.
std::set<Real> grid_us, grid_vs;
Real off_grid_x(Real u, Real) { return grid_us.count(u) ? 0 : 1; }
Real off_grid_y(Real, Real v) { return grid_vs.count(v) ? 0 : 1; }
std::set<Real> stepped(Real lo, Real hi, Real steps) {
  std::set<Real> values = {lo};
  const Real d = (hi - lo) / steps, end = hi + (hi - lo) / (Real(2.0) * steps);
  for (Real t = lo + d; t <= end; t += d) values.insert(t);
  return values;
}

TEST(SurfaceBoundsTest, SameBoxAsEveryCornerFoldedInTurnOnAnyThreads) {
  struct Grid {
    Real steps_u, steps_v;
  };
  // Inexact steps (u - du off the last column), and columns of several blocks of rows.
  int off_grid = 0;  // grids with corners off their lines: the case must arise
  for (const Grid g : {Grid{10, 6}, Grid{7, 700}, Grid{Real(3.3), 1031}}) {
    surfkit::view_state = surfkit::ViewState{};
    surfkit::view_state.steps_u = g.steps_u;
    surfkit::view_state.steps_v = g.steps_v;
    grid_us = stepped(0, 1, g.steps_u);
    grid_vs = stepped(-Real(0.1), 1, g.steps_v);
    for (const auto& [fx, fy] : {std::pair<SurfaceFn, SurfaceFn>{zeros_x, zeros_y}, {zeros_y, zeros_x}, {off_grid_x, off_grid_y}}) {
      const Box want = folded_corners(fx, fy, zeros_z, 0, 1, -Real(0.1), 1);
      if (fx == off_grid_x) off_grid += (want.x_max == 1) + (want.y_max == 1);
      for (int threads : {1, 4}) {
        SCOPED_TRACE(testing::Message() << g.steps_u << " x " << g.steps_v << ", " << threads << " threads");
        surfkit::set_worker_threads(threads);
        Box b;
        surfkit::surface_bounds(fx, fy, zeros_z, 0, 1, -Real(0.1), 1, b);
        surfkit::set_worker_threads(1);
        const Real got[6] = {b.x_min, b.x_max, b.y_min, b.y_max, b.z_min, b.z_max};
        const Real wanted[6] = {want.x_min, want.x_max, want.y_min, want.y_max, want.z_min, want.z_max};
        for (int i = 0; i < 6; ++i) EXPECT_EQ(0, std::memcmp(&got[i], &wanted[i], 10)) << "field " << i;
      }
    }
  }
  EXPECT_GT(off_grid, 0);
}

// ---- Scan values ------------------------------------------------------------
// Constant surfaces: every solve is singular at once, after one step that calls
// each of the three functions of the plotted surface at five arguments and of the
// other at three, all with fixed_parameter at the scan value.
std::vector<Real> seen;  // fixed_parameter at every surface call, the boxes' (NaN) left out
Real seen_zero(Real, Real) {
  if (!std::isnan(fixed_parameter)) seen.push_back(fixed_parameter);
  return 0;
}
Real seen_one(Real, Real) {
  if (!std::isnan(fixed_parameter)) seen.push_back(fixed_parameter);
  return 1;
}
constexpr int calls_per_singular_solve = 3 * 5 + 3 * 3;

struct ScanCase {
  const char* name;
  Real lower, upper, sample_step;
  std::vector<Real> want;
};

const Real tenth = 2 * Real(0.05);  // the accumulated step of the overshoot case
const ScanCase scan_cases[] = {
    {"upper_end_reached_exactly", 0, 1, 0.125, {0, 0.25, 0.5, 0.75, 1}},
    {"no_slack_below_upper", 0, 0.99, 0.125, {0, 0.25, 0.5, 0.75}},
    // 3 * (2 * 0.05) lands just above the double 0.3, so 0.3 is not solved.
    {"accumulated_overshoot_excluded", 0, Real(0.3), Real(0.05), {0, tenth, tenth + tenth}},
    {"equal_ends_solve_once", 0.5, 0.5, 0.125, {0.5}},
    // 0.25 cannot move 1e20 (one unit in the last place is 8): no pass at all.
    {"step_cannot_move_lower_end", 1e20, 1e20, 0.125, {}},
    {"empty_range", 1, 0, 0.125, {}},
    {"zero_sample_step", 0, 1, 0, {}},
    {"nan_sample_step", 0, 1, nan, {}},
    {"infinite_upper_end", 0, std::numeric_limits<Real>::infinity(), 0.125, {}},
};

TEST_F(TracerTest, ScanValuesOfAPass) {
  for (const ScanCase& c : scan_cases) {
    SCOPED_TRACE(c.name);
    surfkit::view_state.sample_step = c.sample_step;
    seen.clear();
    fixed_parameter = nan;
    // The same range for u and v: the four passes scan the same values.
    surfkit::draw_intersection(seen_zero, seen_zero, seen_zero, seen_one, seen_one, seen_one, c.lower, c.upper,
                               c.lower, c.upper, 0, 0, 0);
    ASSERT_EQ(0u, seen.size() % calls_per_singular_solve);
    std::vector<Real> solved;
    for (std::size_t i = 0; i < seen.size(); i += calls_per_singular_solve) {
      for (std::size_t k = i; k < i + calls_per_singular_solve; ++k) ASSERT_EQ(seen[i], seen[k]);
      solved.push_back(seen[i]);
    }
    std::vector<Real> want;
    for (int pass = 0; pass < 4; ++pass) want.insert(want.end(), c.want.begin(), c.want.end());
    EXPECT_EQ(want, solved);
    if (!c.want.empty()) {
      EXPECT_EQ(c.want.back(), fixed_parameter);  // the last value solved for
    }
  }
  EXPECT_TRUE(lit_pixels().empty());
}

// ---- Acceptance: the box and the distance -----------------------------------
// Surface 1 is the plane (u, v, 0); surface 2 the z-axis segment (0, 0, k - v)
// with a spike at 1e-9 < v < 1e-7. From the origin, pass 1 takes one step of
// about k to v2 ~ k, inside the spike that the solver never sampled: it ends
// converged with P = (0, 0, 0) and Q = (0, 0, spike). The other passes are
// singular. With the rectangle a single point, P lies on five faces of the box.
constexpr Real spike_k = 5e-9;
Real spike = 0;
Real plane_u(Real u, Real) { return u; }
Real plane_v(Real, Real v) { return v; }
Real zero(Real, Real) { return 0; }
Real spiked_z(Real, Real v) { return v > 1e-9 && v < 1e-7 ? spike : spike_k - v; }

TEST_F(TracerTest, BoxAndDistanceBoundsAreInclusive) {
  const Real tol = surfkit::meet_tolerance;
  const Real above = static_cast<Real>(std::nextafter(static_cast<double>(tol), 1.0));
  // The distance is rounded to double on its way through the square root.
  ASSERT_EQ(tol, surfkit::real_sqrt(tol * tol));
  ASSERT_GT(surfkit::real_sqrt(above * above), tol);
  struct Case {
    const char* name;
    Real spike;
    bool plotted;
  };
  const Case cases[] = {
      {"on_the_box_faces", 0, true},
      {"exactly_the_tolerance", tol, true},
      {"exactly_the_tolerance_below", -tol, true},
      {"just_above_the_tolerance", above, false},
  };
  const Pixel origin = pixel_of(0, 0, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    surfkit::initgraph(nullptr, nullptr, "");  // a cleared screen
    surfkit::setcolor(ink);
    spike = c.spike;
    surfkit::draw_intersection(plane_u, plane_v, zero, zero, zero, spiked_z, 0, 0, 0, 0, 0, 0, 0);
    EXPECT_EQ(c.plotted ? std::set<Pixel>{origin} : std::set<Pixel>{}, lit_pixels());
    if (c.plotted) {
      EXPECT_EQ(ink, surfkit::getpixel(origin.first, origin.second));
    }
  }
}

// ---- Acceptance: the solver's result --------------------------------------
// Surface 2 is the z-axis (0, 0, e^v - 1) against the plane (u, v, 0). From
// v2 = c0 > 0 pass 1 lowers v2 by about 1 a step, then closes in on 0
// quadratically: the start sets the step count. The other passes are singular.
Real exp_minus_one(Real, Real v) { return std::exp(v) - 1; }
Real pass1_x(Real a, Real b, Real c) { return plane_u(a, b) - zero(0, c); }
Real pass1_y(Real a, Real b, Real c) { return plane_v(a, b) - zero(0, c); }
Real pass1_z(Real a, Real b, Real c) { return zero(a, b) - exp_minus_one(0, c); }

// The step count of pass 1's solve from (0, 0, c0), with room beyond 100.
Word steps_from(Real c0) {
  surfkit::Vector3 x = {0, 0, c0}, x_new;
  return surfkit::newton_solve(pass1_x, pass1_y, pass1_z, x, surfkit::newton_tolerance, 200, x_new);
}

TEST_F(TracerTest, OnlyResultsBelowTheLimitAreAccepted) {
  Real start_99 = nan, start_100 = nan;
  for (Real c0 = 80; c0 < 110; c0 += 0.125) {
    const Word k = steps_from(c0);
    if (k == 99 && std::isnan(start_99)) start_99 = c0;
    if (k == 100 && std::isnan(start_100)) start_100 = c0;
  }
  ASSERT_FALSE(std::isnan(start_99));
  ASSERT_FALSE(std::isnan(start_100));
  struct Case {
    const char* name;
    Real start_c;
    bool plotted;
  };
  // The 100th step meets the tolerance, yet 100 is also the failure value.
  const Case cases[] = {{"converged_at_step_99", start_99, true}, {"converged_at_step_100", start_100, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    surfkit::initgraph(nullptr, nullptr, "");
    surfkit::setcolor(ink);
    surfkit::draw_intersection(plane_u, plane_v, zero, zero, zero, exp_minus_one, 0, 0, 0, 0, 0, 0, c.start_c);
    EXPECT_EQ(c.plotted ? std::set<Pixel>{pixel_of(0, 0, 0)} : std::set<Pixel>{}, lit_pixels());
  }
}

// ---- Acceptance: the pass-3 rectangle ---------------------------------------
// Surface 1 is the plane (u, v, 0), surface 2 the plane (v + alpha, 0.5, u - 0.5);
// they meet on the line y = 0.5, z = 0. Pass 2 (u1 = t) finds (t, 0.5, 0) with
// v2 = t - alpha, mostly outside the rectangle; pass 3 (v2 = t) finds
// (t + alpha, 0.5, 0) with u1 = t + alpha; passes 1 and 4 are singular.
Real alpha = 0;
Real shifted_x(Real, Real v) { return v + alpha; }
Real half(Real, Real) { return 0.5; }
Real tilted_z(Real u, Real) { return u - 0.5; }

TEST_F(TracerTest, RectangleTestInPassThreeOnly) {
  surfkit::view_state.scale = 200;
  surfkit::view_state.screen_cx = 300;
  surfkit::view_state.sample_step = 0.05;  // t = 0, 0.1, 0.2, ...
  struct Case {
    const char* name;
    Real alpha;
    bool lit_at_1;  // pass 3's point at t = 0.5, (0.5 + alpha, 0.5, 0): u1 just inside or outside
  };
  const Case cases[] = {{"u1_just_outside", 0.5 + 1e-9, false}, {"u1_just_inside", 0.5 - 1e-9, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    surfkit::initgraph(nullptr, nullptr, "");
    surfkit::setcolor(ink);
    alpha = c.alpha;
    surfkit::draw_intersection(plane_u, plane_v, zero, shifted_x, half, tilted_z, 0, 1, 0, 1, 0.3, 0.3, 0.3);
    const std::set<Pixel> lit = lit_pixels();
    // Pass 2's solution at t = 0.1 has v2 = -0.4, outside the rectangle, and is kept.
    EXPECT_TRUE(lit_near(lit, pixel_of(0.1, 0.5, 0)));
    EXPECT_EQ(c.lit_at_1, lit_near(lit, pixel_of(1, 0.5, 0)));
    // Pass 3's farther points, u1 up to 1.4, are always dropped.
    for (Real x : {1.1, 1.2, 1.3, 1.4}) EXPECT_FALSE(lit_near(lit, pixel_of(x, 0.5, 0))) << x;
    std::set<Pixel> line;
    for (Real x = -0.01; x <= 1.01; x += 0.001) add_with_neighbours(line, pixel_of(x, 0.5, 0));
    for (const Pixel& p : lit) EXPECT_EQ(1u, line.count(p)) << p.first << "," << p.second;
  }
}

// ---- A pair other than the demo's -------------------------------------------
// The sphere of radius 2 about the origin, (u, v) = (longitude, latitude), and
// the plane z = 1: they meet on the circle of radius sqrt(3) about (0, 0, 1).
Real sphere_x(Real u, Real v) { return 2 * surfkit::real_cos(v) * surfkit::real_cos(u); }
Real sphere_y(Real u, Real v) { return 2 * surfkit::real_cos(v) * surfkit::real_sin(u); }
Real sphere_z(Real, Real v) { return 2 * surfkit::real_sin(v); }
Real level_one(Real, Real) { return 1; }

TEST_F(TracerTest, SphereAndPlaneGiveTheirCircle) {
  surfkit::view_state.scale = 60;
  surfkit::view_state.screen_cx = 320;
  surfkit::view_state.screen_cy = 240;
  surfkit::view_state.steps_u = 15;
  surfkit::view_state.steps_v = 15;
  surfkit::view_state.sample_step = 0.01;
  surfkit::draw_intersection(sphere_x, sphere_y, sphere_z, plane_u, plane_v, level_one, -3.2, 3.2, -3.2, 3.2, 1,
                             1, 1);

  // Every lit pixel lies on the circle; quarter q counts the pixels of angles
  // well inside [q pi/2, (q + 1) pi/2).
  const Real pi = 3.14159265358979323846L, r = std::sqrt(Real(3));
  std::set<Pixel> circle;
  std::set<Pixel> quarter[4];
  for (int i = 0; i < 40000; ++i) {
    const Real angle = 2 * pi * i / 40000;
    const Pixel p = pixel_of(r * std::cos(angle), r * std::sin(angle), 1);
    add_with_neighbours(circle, p);
    const Real within = angle - (pi / 2) * static_cast<int>(angle / (pi / 2));
    if (within > 0.2 && within < pi / 2 - 0.2) quarter[static_cast<int>(angle / (pi / 2))].insert(p);
  }
  const std::set<Pixel> lit = lit_pixels();
  ASSERT_FALSE(lit.empty());
  for (const Pixel& p : lit) EXPECT_EQ(1u, circle.count(p)) << p.first << "," << p.second;
  for (int q = 0; q < 4; ++q) {
    int hits = 0;
    for (const Pixel& p : lit) hits += static_cast<int>(quarter[q].count(p));
    EXPECT_GT(hits, 10) << "quarter " << q;
  }
}

// ---- The demo ---------------------------------------------------------------
std::vector<Real> demo_seen;  // each scan value once, in the order solved
template <SurfaceFn F>
Real seen_demo(Real u, Real v) {
  if (!std::isnan(fixed_parameter) && (demo_seen.empty() || demo_seen.back() != fixed_parameter))
    demo_seen.push_back(fixed_parameter);
  return F(u, v);
}

// Scan values rise within a pass and start again lower at the next one.
std::vector<int> pass_lengths(const std::vector<Real>& values) {
  std::vector<int> lengths;
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i == 0 || values[i] < values[i - 1]) lengths.push_back(0);
    ++lengths.back();
  }
  return lengths;
}

class DemoCurveTest : public TracerTest {
 protected:
  void SetUp() override {
    TracerTest::SetUp();
    twosurf::set_right_half_view();
  }
  void draw(Real u_min, Real u_max, Real v_min, Real v_max, Real start) {
    using namespace twosurf;
    demo_seen.clear();
    fixed_parameter = nan;  // the boxes' calls are not counted
    surfkit::draw_intersection(seen_demo<cylinder_x>, seen_demo<cylinder_y>, seen_demo<cylinder_z>,
                               seen_demo<helicoid_x>, seen_demo<helicoid_y>, seen_demo<helicoid_z>, u_min, u_max,
                               v_min, v_max, start, start, start);
  }
};

TEST_F(DemoCurveTest, SolveCountsAndLastScanValue) {
  using namespace twosurf;
  draw(cylinder_u_min, cylinder_u_max, cylinder_v_min, cylinder_v_max, 1);
  EXPECT_EQ((std::vector<int>{629, 629, 1400, 1400}), pass_lengths(demo_seen));
  EXPECT_EQ(cylinder_u_min, demo_seen.front());
  EXPECT_EQ(demo_seen.back(), fixed_parameter);
  EXPECT_NEAR(6.99, fixed_parameter, 1e-9);

  draw(helicoid_u_min, helicoid_u_max, helicoid_v_min, helicoid_v_max, -1);
  EXPECT_EQ((std::vector<int>{1400, 1400, 1400, 1400}), pass_lengths(demo_seen));
  EXPECT_EQ(demo_seen.back(), fixed_parameter);
}

TEST_F(DemoCurveTest, PlottedPointsLieOnBothSurfaces) {
  // The cylinder of radius 3 meets the helicoid where v = +-3: on the two
  // helices (+-3 cos u, +-3 sin u, u).
  std::set<Pixel> helices;
  for (Real u = -7.5; u <= 7.5; u += 0.0005) {
    const Real x = 3 * std::cos(u), y = 3 * std::sin(u);
    add_with_neighbours(helices, pixel_of(x, y, u));
    add_with_neighbours(helices, pixel_of(-x, -y, u));
  }
  twosurf::draw_curve();
  const std::set<Pixel> lit = lit_pixels();
  EXPECT_GT(lit.size(), 300u);
  for (const Pixel& p : lit) EXPECT_EQ(1u, helices.count(p)) << p.first << "," << p.second;
  // Both helices show, over the whole height.
  for (Real z : {-6.0, -3.0, 0.5, 3.0, 6.0})
    for (Real side : {1.0, -1.0})
      EXPECT_TRUE(lit_near(lit, pixel_of(side * 3 * std::cos(z), side * 3 * std::sin(z), z))) << z << " " << side;
}

// ---- Worker threads ---------------------------------------------------------
// The screen and the last scan value of one drawing, on `threads` threads.
template <class Draw>
std::pair<std::vector<unsigned char>, Real> drawn_with(int threads, Draw draw) {
  surfkit::initgraph(nullptr, nullptr, "");
  surfkit::setcolor(ink);
  surfkit::set_worker_threads(threads);
  fixed_parameter = nan;
  draw();
  surfkit::set_worker_threads(1);
  return {surfkit_test::screen_copy(), fixed_parameter};
}

TEST_F(DemoCurveTest, WorkerThreadsPlotTheSamePoints) {
  const auto one = drawn_with(1, [] { twosurf::draw_curve(); });
  const auto four = drawn_with(4, [] { twosurf::draw_curve(); });
  EXPECT_TRUE(one.first == four.first);
  EXPECT_EQ(one.second, four.second);
  for (const ResidualCase& c : residual_cases) EXPECT_TRUE(std::isnan(c.f(1, 2, 3))) << c.name;
}

// Constant surfaces again (every solve singular at once, 24 surface calls),
// counting the calls made at each scan value, from any thread.
std::mutex seen_mutex;
std::map<Real, int> seen_count;
Real counted_zero(Real, Real) {
  const std::lock_guard<std::mutex> lock(seen_mutex);
  if (!std::isnan(fixed_parameter)) ++seen_count[fixed_parameter];
  return 0;
}
Real counted_one(Real u, Real v) { return counted_zero(u, v) + 1; }

TEST_F(TracerTest, WorkerThreadsSolveEveryScanValueOnce) {
  // t = 0, 0.25, ..., 1024: 4097 values a pass, eight full batches of 512 and one more.
  surfkit::view_state.sample_step = 0.125;
  seen_count.clear();
  const auto drawn = drawn_with(3, [] {
    surfkit::draw_intersection(counted_zero, counted_zero, counted_zero, counted_one, counted_one, counted_one, 0,
                               1024, 0, 1024, 0, 0, 0);
  });
  ASSERT_EQ(4097u, seen_count.size());
  int k = 0;
  for (const auto& [t, calls] : seen_count) {
    EXPECT_EQ(Real(k++) / 4, t);
    EXPECT_EQ(4 * calls_per_singular_solve, calls) << t;  // once in each pass
  }
  EXPECT_EQ(1024, drawn.second);
}

// ---- Solves that go nowhere -------------------------------------------------
Real always_nan(Real, Real) { return nan; }
Real huge(Real u, Real v) { return std::exp(u * u * 1e4 + v); }

TEST_F(TracerTest, NanOrOverflowingSurfacesPlotNothing) {
  surfkit::view_state.sample_step = 0.5;
  surfkit::draw_intersection(always_nan, always_nan, always_nan, plane_u, plane_v, zero, -1, 1, -1, 1, 1, 1, 1);
  surfkit::draw_intersection(huge, huge, plane_u, plane_v, huge, zero, -1, 1, -1, 1, 1, 1, 1);
  EXPECT_TRUE(lit_pixels().empty());
}

}  // namespace
