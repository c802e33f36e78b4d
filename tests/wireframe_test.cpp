// wireframe_test.cpp: draw_wireframe's curves and segments, its closing curves,
// the stepping rule's branches, and the same mesh drawn with workers on.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "demo/scene.h"
#include <surfkit/platform/graphics.h>
#include "support/fixtures.h"
#include <surfkit/platform/workers.h>
#include <surfkit/view/projection.h>
#include <surfkit/view/view_state.h>
#include <surfkit/wire/wireframe.h>

namespace {

using surfkit::Real;
using surfkit::SurfaceFn;
using surfkit::Word;
using surfkit_test::LineRecorder;
using surfkit_test::RecordedLine;

constexpr Real nan = std::numeric_limits<Real>::quiet_NaN();
constexpr Real inf = std::numeric_limits<Real>::infinity();

struct Surface {
  SurfaceFn x, y, z;
};
const Surface cylinder = {twosurf::cylinder_x, twosurf::cylinder_y, twosurf::cylinder_z};
const Surface helicoid = {twosurf::helicoid_x, twosurf::helicoid_y, twosurf::helicoid_z};

struct Range {
  Real u_min, u_max, v_min, v_max;
};
constexpr Range cylinder_range = {twosurf::cylinder_u_min, twosurf::cylinder_u_max, twosurf::cylinder_v_min,
                                  twosurf::cylinder_v_max};
constexpr Range square_range = {-7, 7, -7, 7};

// ---- A reference model ------------------------------------------------------------
// The mesh's loops written out plainly from their description, for positive
// steps only: every curve as its list of (u, v) samples, the first being the
// point the first segment comes from.
struct Sample {
  Real u, v;
};
using Curve = std::vector<Sample>;
struct ModelMesh {
  std::vector<Curve> curves;
  size_t pass1 = 0;  // curves of constant v, first in `curves`
};

ModelMesh model_mesh(const Range& r) {
  const surfkit::ViewState& s = surfkit::view_state;
  ModelMesh m;
  auto curve = [&](bool along_u, Real fixed, Real from, Real to) {
    auto at = [&](Real t) { return along_u ? Sample{t, fixed} : Sample{fixed, t}; };
    Curve c = {at(from)};
    for (Real t = from; t < to; t = t + s.sample_step) c.push_back(at(t));
    c.push_back(at(to));
    m.curves.push_back(c);
  };
  const Real dv = (r.v_max - r.v_min) / s.steps_v;
  for (Real v = r.v_min; v < r.v_max; v = v + dv) curve(true, v, r.u_min, r.u_max);
  curve(true, r.v_max, r.u_min, r.u_max);
  m.pass1 = m.curves.size();
  const Real du = (r.u_max - r.u_min) / s.steps_u;
  for (Real u = r.u_min; u < r.u_max; u = u + du) curve(false, u, r.v_min, r.v_max);
  curve(false, r.u_max, r.v_min, r.v_max);
  return m;
}

// The line a segment from the new sample back to the old one draws.
RecordedLine segment(const Surface& f, const Sample& from_new, const Sample& to_old) {
  RecordedLine l;
  surfkit::world_to_screen(f.x(from_new.u, from_new.v), f.y(from_new.u, from_new.v), f.z(from_new.u, from_new.v),
                           l.x1, l.y1);
  surfkit::world_to_screen(f.x(to_old.u, to_old.v), f.y(to_old.u, to_old.v), f.z(to_old.u, to_old.v), l.x2, l.y2);
  return l;
}

// Each segment from the new sample back to the one before it.
std::vector<RecordedLine> model_lines(const Surface& f, const std::vector<Curve>& curves) {
  std::vector<RecordedLine> lines;
  for (const Curve& c : curves)
    for (size_t i = 1; i < c.size(); ++i) lines.push_back(segment(f, c[i], c[i - 1]));
  return lines;
}

bool same(const std::vector<RecordedLine>& a, const std::vector<RecordedLine>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i].x1 != b[i].x1 || a[i].y1 != b[i].y1 || a[i].x2 != b[i].x2 || a[i].y2 != b[i].y2) return false;
  return true;
}

std::vector<RecordedLine> draw(const Surface& f, const Range& r) {
  LineRecorder recorder;
  surfkit::draw_wireframe(f.x, f.y, f.z, r.u_min, r.u_max, r.v_min, r.v_max);
  return recorder.lines();
}

// The demo's right half: view (2, 1, 1), scale 25, centre (479, 239), 15 x 15
// mesh cells, sample step 0.005.
class WireframeTest : public surfkit_test::ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    twosurf::set_scene_camera();
    twosurf::set_right_half_view();
  }
  void TearDown() override {
    surfkit::set_worker_threads(1);
    ScreenTest::TearDown();
  }
};

// ---- Curves and segments ------------------------------------------------------------

TEST_F(WireframeTest, DemoCylinderCurves) {
  const ModelMesh m = model_mesh(cylinder_range);
  // From the documented demo: 16 + 16 curves, 1258 segments along u over
  // [-3.14, 3.14], 2801 along v over a range of 14.
  ASSERT_EQ(16u, m.pass1);
  ASSERT_EQ(32u, m.curves.size());
  for (size_t i = 0; i < m.curves.size(); ++i) EXPECT_EQ(i < 16 ? 1258u : 2801u, m.curves[i].size() - 1) << i;

  surfkit::setcolor(4);
  const std::vector<RecordedLine> lines = draw(cylinder, cylinder_range);
  EXPECT_EQ(16u * 1258 + 16u * 2801, lines.size());
  EXPECT_TRUE(same(model_lines(cylinder, m.curves), lines));
  EXPECT_EQ(4, surfkit::getcolor());  // never calls setcolor
}

TEST_F(WireframeTest, DemoHelicoidCurves) {
  const ModelMesh m = model_mesh(square_range);
  ASSERT_EQ(32u, m.curves.size());
  for (const Curve& c : m.curves) EXPECT_EQ(2801u, c.size() - 1);
  const std::vector<RecordedLine> lines = draw(helicoid, square_range);
  EXPECT_EQ(32u * 2801, lines.size());
  EXPECT_TRUE(same(model_lines(helicoid, m.curves), lines));
}

TEST_F(WireframeTest, FirstSegmentOfEachCurveIsOnePixel) {
  surfkit::view_state.sample_step = Real(0.5);
  const ModelMesh m = model_mesh(square_range);
  const std::vector<RecordedLine> lines = draw(helicoid, square_range);
  size_t first = 0;
  for (const Curve& c : m.curves) {
    ASSERT_LT(first, lines.size());
    EXPECT_EQ(lines[first].x1, lines[first].x2);
    EXPECT_EQ(lines[first].y1, lines[first].y2);
    first += c.size() - 1;
  }
  EXPECT_EQ(first, lines.size());
}

TEST_F(WireframeTest, DemoMeshesDrawInRedThenBlue) {
  twosurf::draw_meshes();
  int red = 0, blue = 0, other = 0;
  const std::vector<unsigned char> screen = surfkit_test::screen_copy();
  for (int y = 0; y < surfkit::frame_height; ++y)
    for (int x = 0; x < surfkit::frame_width; ++x) {
      const unsigned char p = screen[y * surfkit::frame_width + x];
      if (p == 0) continue;
      if (p == 4) ++red;
      else if (p == 1) ++blue;
      else ++other;
      EXPECT_GE(x, surfkit::frame_width / 2 - 40) << "right half only";
    }
  EXPECT_GT(red, 1000);
  EXPECT_GT(blue, 1000);
  EXPECT_EQ(0, other);
}

TEST_F(WireframeTest, ClosingCurveDrawnTwiceWhenTheLastStepFallsShort) {
  // 40 steps over [-7, 7]: the 41st v is a rounding error below 7, so the loop
  // draws it and the closing curve at exactly 7 follows: 42 curves.
  surfkit::view_state.steps_v = 40;
  surfkit::view_state.sample_step = Real(0.05);
  const ModelMesh m = model_mesh(square_range);
  ASSERT_EQ(42u, m.pass1);
  const Real last_loop_v = m.curves[40][0].v;
  EXPECT_LT(last_loop_v, 7);
  EXPECT_GT(last_loop_v, 7 - 1e-12);
  EXPECT_EQ(7, m.curves[41][0].v);
  EXPECT_EQ(42u + 16u, m.curves.size());  // 15 steps: 16 curves in pass 2, no double
  EXPECT_TRUE(same(model_lines(helicoid, m.curves), draw(helicoid, square_range)));
}

struct EmptyCase {
  const char* name;
  Range range;
  size_t pass1_segments, pass2_curves;
};

// u_min >= u_max: every pass-1 curve is one segment from Q(u_max, v) to
// Q(u_min, v), and pass 2 draws only its closing curve, at u_max.
const EmptyCase kEmptyCases[] = {
    {"reversed_u_range", {1, -1, -7, 7}, 1, 1},
    {"equal_u_ends", {2, 2, -7, 7}, 1, 1},
};

TEST_F(WireframeTest, EmptyURange) {
  surfkit::view_state.sample_step = Real(0.5);
  for (const EmptyCase& c : kEmptyCases) {
    SCOPED_TRACE(c.name);
    const ModelMesh m = model_mesh(c.range);
    ASSERT_EQ(16u, m.pass1);
    ASSERT_EQ(16u + c.pass2_curves, m.curves.size());
    const std::vector<RecordedLine> lines = draw(helicoid, c.range);
    ASSERT_EQ(16u * c.pass1_segments + 29u, lines.size());  // v over [-7, 7] by 0.5: 28 samples + closing
    for (size_t k = 0; k < 16; ++k) {
      const Real v = m.curves[k][0].v;
      const RecordedLine want = segment(helicoid, {c.range.u_max, v}, {c.range.u_min, v});
      EXPECT_TRUE(same({want}, {lines[k]})) << k;
    }
    EXPECT_EQ(c.range.u_max, m.curves[16][0].u);
    EXPECT_TRUE(same(model_lines(helicoid, m.curves), lines));
  }
}

// ---- The stepping rule ---------------------------------------------------------------
// Steps of 0.5 over [-7, 7] with 14 cells are exact in binary: 15 curves per
// pass, each of 28 samples and the closing segment, 29 segments.

struct RuleCase {
  const char* name;
  Real sample_step, steps_u, steps_v;
  Range range;
  size_t want_lines;
};

const RuleCase kRuleCases[] = {
    {"regular_mesh", Real(0.5), 14, 14, square_range, 2 * 15 * 29},
    // No pass along a curve: each curve is its closing segment alone.
    {"sample_step_zero", 0, 14, 14, square_range, 2 * 15},
    {"sample_step_negative", Real(-0.5), 14, 14, square_range, 2 * 15},
    {"sample_step_nan", nan, 14, 14, square_range, 2 * 15},
    {"sample_step_infinite", inf, 14, 14, square_range, 2 * 15},
    {"sample_step_too_small_to_move", Real(1e-30), 14, 14, square_range, 2 * 15},
    // No pass over the fixed parameter: the closing curve alone.
    {"steps_v_zero", Real(0.5), 14, 0, square_range, 29 + 15 * 29},
    {"steps_v_nan", Real(0.5), 14, nan, square_range, 29 + 15 * 29},
    {"steps_v_negative", Real(0.5), 14, -14, square_range, 29 + 15 * 29},
    {"steps_v_too_many_to_move", Real(0.5), 14, Real(1e30), square_range, 29 + 15 * 29},
    {"steps_u_zero", Real(0.5), 0, 14, square_range, 15 * 29 + 29},
    {"steps_u_infinite", Real(0.5), inf, 14, square_range, 15 * 29 + 29},  // du = 0
    // A NaN or infinite range end draws nothing.
    {"u_min_nan", Real(0.5), 14, 14, {nan, 7, -7, 7}, 0},
    {"u_max_infinite", Real(0.5), 14, 14, {-7, inf, -7, 7}, 0},
    {"v_min_minus_infinite", Real(0.5), 14, 14, {-7, 7, -inf, 7}, 0},
    {"v_max_nan", Real(0.5), 14, 14, {-7, 7, -7, nan}, 0},
};

TEST_F(WireframeTest, SteppingRuleEndsEveryLoop) {
  for (const RuleCase& c : kRuleCases) {
    SCOPED_TRACE(c.name);
    surfkit::view_state.sample_step = c.sample_step;
    surfkit::view_state.steps_u = c.steps_u;
    surfkit::view_state.steps_v = c.steps_v;
    EXPECT_EQ(c.want_lines, draw(helicoid, c.range).size());
  }
}

TEST_F(WireframeTest, CurveWithoutPassIsOneSegmentFromEndToStart) {
  surfkit::view_state.sample_step = 0;
  surfkit::view_state.steps_u = surfkit::view_state.steps_v = 14;
  const std::vector<RecordedLine> lines = draw(helicoid, square_range);
  ASSERT_EQ(30u, lines.size());
  for (int k = 0; k < 15; ++k) {
    const Real fixed = -7 + k;
    EXPECT_TRUE(same({segment(helicoid, {7, fixed}, {-7, fixed})}, {lines[k]})) << "pass 1, v " << fixed;
    EXPECT_TRUE(same({segment(helicoid, {fixed, 7}, {fixed, -7})}, {lines[15 + k]})) << "pass 2, u " << fixed;
  }
}

TEST_F(WireframeTest, AdditionThatStopsMovingEndsTheCurve) {
  // u from 2 - 4 ulp by 3/4 ulp (ulp = 2^-63 below 2): the sums round to
  // 2 - 3, 2 - 2, 2 - 1 ulp, then 2, where the ulp doubles and the step no longer
  // moves u. Five samples and the closing segment to u = 3: 6 segments a curve.
  const Real ulp = std::ldexp(Real(1), -63);
  const Range r = {2 - 4 * ulp, 3, -7, 7};
  surfkit::view_state.sample_step = 3 * ulp / 4;
  surfkit::view_state.steps_v = 14;
  surfkit::view_state.steps_u = 1;  // du = 1 + 2^-61: u_min, then 3 exactly, so no loop curve at 3
  const std::vector<RecordedLine> lines = draw(helicoid, r);
  // Pass 1: 15 curves of 6; pass 2: 2 curves whose step cannot move -7, 1 each.
  ASSERT_EQ(15u * 6 + 2, lines.size());
  const Real us[6] = {r.u_min, r.u_min, 2 - 3 * ulp, 2 - 2 * ulp, 2 - ulp, 2};
  for (int i = 0; i < 5; ++i)
    EXPECT_TRUE(same({segment(helicoid, {us[i + 1], -7}, {us[i], -7})}, {lines[i]})) << i;
  EXPECT_TRUE(same({segment(helicoid, {3, -7}, {2, -7})}, {lines[5]}));
}

// ---- Workers on -----------------------------------------------------------------------
// The same lines in the same order and the same pixels as with one thread,
// whatever the number of threads.

struct ThreadCase {
  const char* name;
  Real sample_step, steps, scale;
  bool demo;  // both demo meshes through the driver, else the helicoid on [-7, 7]^2
};

const ThreadCase kThreadCases[] = {
    {"demo_meshes", Real(0.005), 15, 25, true},
    // 70000 samples a curve: every curve spans several batches.
    {"curves_longer_than_a_batch", Real(0.0002), 1, 25, false},
    // Segments hundreds of pixels long, across many bands and off the screen.
    {"long_segments", Real(0.7), 9, 120, false},
    {"no_pass_along_curves", 0, 15, 25, false},
    // 1402 curves of two samples: more blocks than a batch holds.
    {"many_short_curves", 0, 700, 25, false},
    // About 255 loop samples a curve: the start and the loop fill a block, and
    // the closing sample opens the next.
    {"closing_sample_past_a_full_block", Real(14) / 255, 15, 25, false},
};

TEST_F(WireframeTest, WorkersDrawTheSameLinesAndPixels) {
  for (const ThreadCase& c : kThreadCases) {
    SCOPED_TRACE(c.name);
    surfkit::view_state.sample_step = c.sample_step;
    surfkit::view_state.steps_u = surfkit::view_state.steps_v = c.steps;
    surfkit::view_state.scale = c.scale;
    std::vector<RecordedLine> want_lines;
    std::vector<unsigned char> want_screen;
    for (int threads : {1, 4, 3}) {
      SCOPED_TRACE(threads);
      int driver = surfkit::detect_driver, mode = 0;
      surfkit::initgraph(&driver, &mode, "");
      surfkit::set_worker_threads(threads);
      std::vector<RecordedLine> lines;
      {
        LineRecorder recorder;
        if (c.demo) {
          twosurf::draw_meshes();
        } else {
          surfkit::setcolor(6);
          surfkit::draw_wireframe(helicoid.x, helicoid.y, helicoid.z, -7, 7, -7, 7);
        }
        lines = recorder.lines();
      }
      if (threads == 1) {
        want_lines = lines;
        want_screen = surfkit_test::screen_copy();
        ASSERT_GT(want_lines.size(), 0u);
        continue;
      }
      EXPECT_TRUE(same(want_lines, lines));
      EXPECT_TRUE(want_screen == surfkit_test::screen_copy());
    }
  }
}

// ---- Points that project nowhere ------------------------------------------------

// NaN wherever u < v: half the mesh has no points at all.
Real root_x(Real u, Real v) { return surfkit::real_sqrt(u - v); }
Real plain_u(Real u, Real) { return u; }
Real plain_v(Real, Real v) { return v; }

// The mesh's segments whose two ends both exist (u >= v, where the root is a
// number), in drawing order: the others are skipped, never drawn to a corner.
TEST_F(WireframeTest, SegmentsWithANanEndAreSkipped) {
  const Surface root = {root_x, plain_u, plain_v};
  const ModelMesh mesh = model_mesh(square_range);
  std::vector<RecordedLine> want;
  for (const Curve& c : mesh.curves)
    for (size_t i = 1; i < c.size(); ++i)
      if (c[i].u >= c[i].v && c[i - 1].u >= c[i - 1].v) want.push_back(segment(root, c[i], c[i - 1]));
  ASSERT_GT(want.size(), 1000u);
  for (int threads : {1, 4}) {
    SCOPED_TRACE(threads);
    surfkit::set_worker_threads(threads);
    int driver = surfkit::detect_driver, mode = 0;
    surfkit::initgraph(&driver, &mode, "");
    surfkit::setcolor(4);
    const std::vector<RecordedLine> lines = draw(root, square_range);
    EXPECT_TRUE(same(want, lines)) << lines.size() << " lines against " << want.size();
    for (const RecordedLine& l : lines) ASSERT_FALSE((l.x1 == 0 && l.y1 == 0) || (l.x2 == 0 && l.y2 == 0));
    EXPECT_EQ(surfkit::getpixel(0, 0), 0);
  }
}

// The parameters every x_fn call receives, from any thread.
std::vector<Sample> calls(400000);
std::atomic<size_t> call_count{0};
Real logged_x(Real u, Real v) {
  const size_t i = call_count.fetch_add(1);
  if (i < calls.size()) calls[i] = {u, v};
  return twosurf::helicoid_x(u, v);
}

// Order and equality by the 10 value bytes of u, then of v (not the padding).
int bits_compare(const Sample& a, const Sample& b) {
  const int by_u = std::memcmp(&a.u, &b.u, 10);
  return by_u != 0 ? by_u : std::memcmp(&a.v, &b.v, 10);
}
bool bits_less(const Sample& a, const Sample& b) { return bits_compare(a, b) < 0; }

TEST_F(WireframeTest, WorkersEvaluateTheSameParametersBitForBit) {
  // The workers rebuild each block's samples by the walk's own additions: the
  // parameters must match those of one thread exactly, in whatever order. A
  // step of full 64-bit precision makes every addition round.
  surfkit::view_state.sample_step = Real(7) / Real(1400.3);
  std::vector<Sample> want;
  for (int threads : {1, 4}) {
    SCOPED_TRACE(threads);
    surfkit::set_worker_threads(threads);
    call_count = 0;
    surfkit::draw_wireframe(logged_x, helicoid.y, helicoid.z, -7, 7, -7, 7);
    ASSERT_LE(call_count.load(), calls.size());
    std::vector<Sample> got(calls.begin(), calls.begin() + static_cast<long>(call_count.load()));
    if (threads == 1) {
      EXPECT_GT(got.size(), 32u * 2800);
      want = got;
      std::sort(want.begin(), want.end(), bits_less);
      continue;
    }
    std::sort(got.begin(), got.end(), bits_less);
    ASSERT_EQ(want.size(), got.size());
    EXPECT_TRUE(std::equal(want.begin(), want.end(), got.begin(),
                           [](const Sample& a, const Sample& b) { return bits_compare(a, b) == 0; }));
  }
}

}  // namespace
