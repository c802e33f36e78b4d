// paint_bands_test.cpp: the painter shared over threads in bands of rows leaves
// the screen, the depth buffer and the current colour as one thread leaves them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "demo/scene.h"
#include <surfkit/platform/workers.h>
#include <surfkit/render/renderers.h>
#include <surfkit/view/depth_buffer.h>
#include <surfkit/view/view_state.h>
#include "support/fixtures.h"

using namespace surfkit;

namespace {

// Half the grid folded onto the line x = 0: many records with the same bytes,
// whose depths the painter must take in its order.
Real folded_x(Real u, Real) { return u > 0 ? 2 * u : 0; }
Real folded_y(Real, Real v) { return 3 * v; }
Real folded_z(Real u, Real v) { return u > 0 ? u * v : 0; }

// A plane through the pictures whose patches reach far beyond the screen, some
// farther than the demo's patches and some nearer.
Real plane_x(Real u, Real) { return u; }
Real plane_y(Real, Real v) { return v; }
Real plane_z(Real u, Real v) { return (u - v) / 50; }

struct PaintCase {
  const char* name;
  Real steps;
  Real eye_distance;  // 0: the eye inside the cylinder, patches far beyond the screen and filling it
  bool shaded;        // shade levels, else the styles' patterns
  bool hidden;        // a second picture tested against the first's depths
  Real plane;         // the plane in the first picture, u and v from -plane to plane; 0: none
};

// Grids of at least 4096 records: fewer are painted one by one. Apart, so that the
// slower builds run them at once.
const PaintCase kViews[] = {
    {"patterns", 50, 10000, false, false, 0},
    {"shade levels, fine grid", 90, 10000, true, false, 0},
    {"eye near: patches painted alone after the bands'", 70, 30, false, false, 0},
};
const PaintCase kPlanes[] = {
    {"a plane's patches painted alone between the bands'", 70, 10000, false, false, 1400},
    {"a plane's patches so often alone that the block is painted one by one", 70, 10000, false, false, 1000},
};
const PaintCase kHidden[] = {
    {"second picture behind the first's depths", 70, 10000, true, true, 1000},
};
const PaintCase kEqualBytes[] = {
    {"second picture, eye inside, its folded half records with equal bytes", 64, 0, false, true, 0},
};

struct Painted {
  std::vector<unsigned char> screen;
  std::vector<double> depth;
  std::vector<ReachBits> reach;
  Word color;
};

bool same(const Painted& a, const Painted& b) {
  auto bits = [](const auto& x, const auto& y) {
    return x.size() == y.size() && std::memcmp(x.data(), y.data(), x.size() * sizeof(x[0])) == 0;
  };
  return a.screen == b.screen && bits(a.depth, b.depth) && bits(a.reach, b.reach) && a.color == b.color;
}

Painted paint(const PaintCase& c, int threads) {
  int driver = detect_driver, mode = 0;
  initgraph(&driver, &mode, "");
  view_state.eye_distance = c.eye_distance;
  twosurf::set_scene_camera();
  twosurf::set_left_half_view();
  view_state.steps_u = view_state.steps_v = c.steps;
  SurfaceStyle first = twosurf::cylinder_style, second = twosurf::helicoid_style;
  first.front_edge = 9;  // the current colour tells which outline was drawn last
  second.back_edge = 13;
  if (c.shaded) first.front_pattern = -1;
  SurfaceStyle third = first;
  third.front_ink = 10, third.back_ink = 5, third.front_edge = 14;
  const ShadedSurface demo[3] = {
      {twosurf::cylinder_x, twosurf::cylinder_y, twosurf::cylinder_z, twosurf::cylinder_u_min,
       twosurf::cylinder_u_max, twosurf::cylinder_v_min, twosurf::cylinder_v_max, first},
      {twosurf::helicoid_x, twosurf::helicoid_y, twosurf::helicoid_z, twosurf::helicoid_u_min,
       twosurf::helicoid_u_max, twosurf::helicoid_v_min, twosurf::helicoid_v_max, second},
      {plane_x, plane_y, plane_z, -c.plane, c.plane, -c.plane, c.plane, third},
  };
  const ShadedSurface folded = {folded_x, folded_y, folded_z, -2, 2, -2, 2, second};
  DepthBuffer depth;
  clear_depth_buffer(depth);
  set_worker_threads(threads);
  EXPECT_EQ(1, render_surfaces(demo, c.plane > 0 ? 3 : 2, "DEMO", twosurf::scene_box_color, c.hidden ? &depth : nullptr));
  if (c.hidden) {
    EXPECT_EQ(1, render_surfaces(&folded, 1, "FOLDED", twosurf::scene_box_color, &depth));
  }
  set_worker_threads(1);
  return {surfkit_test::screen_copy(), depth.depth, {depth.reach.begin(), depth.reach.end()}, getcolor()};
}

class PaintBandsTest : public surfkit_test::FileTest {};

template <std::size_t N>
void expect_the_bytes_of_one_thread(const PaintCase (&cases)[N]) {
  for (const PaintCase& c : cases) {
    const Painted one = paint(c, 1);
    ASSERT_NE(one.screen, std::vector<unsigned char>(one.screen.size(), 0)) << c.name;
    for (int threads : {3, 15}) {
      SCOPED_TRACE(testing::Message() << c.name << ", " << threads << " threads");
      EXPECT_TRUE(same(one, paint(c, threads)));
    }
  }
}

TEST_F(PaintBandsTest, AnyThreadCountPaintsTheBytesOfOneThread) { expect_the_bytes_of_one_thread(kViews); }
TEST_F(PaintBandsTest, PatchesPaintedAloneKeepTheirPlaceInTheOrder) { expect_the_bytes_of_one_thread(kPlanes); }
TEST_F(PaintBandsTest, DepthsRecordedAndTestedAsWithOneThread) { expect_the_bytes_of_one_thread(kHidden); }
TEST_F(PaintBandsTest, RecordsWithEqualBytesTakeTheirDepthsInOrder) { expect_the_bytes_of_one_thread(kEqualBytes); }

}  // namespace
