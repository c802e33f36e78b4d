// The shaded renderers: the demo's patch file rebuilt by an independent model,
// the picture's colours, failures that must draw nothing, degenerate grids.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "driver/scene.h"
#include "files/stream.h"
#include "platform/graphics.h"
#include "render/renderers.h"
#include "support/fixtures.h"
#include "view/view_state.h"

using namespace surfkit;
using surfkit_test::FileTest;
using surfkit_test::read_file;
using surfkit_test::screen_copy;

namespace {

using RecordBytes = std::array<unsigned char, 38>;

// The x87 layout in memory is the file's layout: an independent way to get the bytes.
void put_real(unsigned char* out, Real value) {
  unsigned char raw[sizeof(Real)] = {};
  std::memcpy(raw, &value, sizeof value);
  std::memcpy(out, raw, 10);
}
Real get_real(const unsigned char* in) {
  unsigned char raw[sizeof(Real)] = {};
  std::memcpy(raw, in, 10);
  Real value;
  std::memcpy(&value, raw, sizeof value);
  return value;
}
void put_word(unsigned char* out, int value) {
  out[0] = static_cast<unsigned char>(value & 0xFF);
  out[1] = static_cast<unsigned char>((value >> 8) & 0xFF);
}

Real dsqrt(Real x) { return static_cast<Real>(std::sqrt(static_cast<double>(x))); }

Word trunc_word(Real v) { return static_cast<Word>(static_cast<std::uint16_t>(static_cast<std::int64_t>(v))); }

struct Pixel {
  int x, y;
};

// The projection and screen mapping, written out again from the camera's fields.
Pixel model_screen(Real x, Real y, Real z) {
  const ViewState& s = view_state;
  const Vec3 &n = s.view_normal, &e = s.eye_point, &p = s.plane_point;
  const Real r = (n.x * x + n.y * y + n.z * z + s.plane_offset) / (n.x * e.x + n.y * e.y + n.z * e.z + s.plane_offset);
  const Real t = 1 / (1 - r);
  const Real qx = (x - e.x) * t + e.x, qy = (y - e.y) * t + e.y, qz = (z - e.z) * t + e.z;
  const Real px = (qx - p.x) * s.right_axis.x + (qy - p.y) * s.right_axis.y + (qz - p.z) * s.right_axis.z;
  const Real py = (qx - p.x) * s.up_axis.x + (qy - p.y) * s.up_axis.y + (qz - p.z) * s.up_axis.z;
  return {trunc_word(px * s.scale + s.screen_cx), trunc_word(s.screen_cy - py * s.scale)};
}

bool model_cross(long px, long py, long qx, long qy, long rx, long ry, long sx, long sy) {
  const long den = (qx - px) * (ry - sy) - (rx - sx) * (qy - py);
  if (den == 0) return false;
  const Real s = Real((rx - px) * (ry - sy) - (rx - sx) * (ry - py)) / Real(den);
  const Real t = Real((qx - px) * (ry - py) - (rx - px) * (qy - py)) / Real(den);
  return s > 0 && s < 1 && t > 0 && t < 1;
}

void model_untwist(Pixel (&c)[4]) {
  if (model_cross(c[0].x, c[0].y, c[1].x, c[1].y, c[2].x, c[2].y, c[3].x, c[3].y))
    std::swap(c[0], c[3]);
  else if (model_cross(c[0].x, c[0].y, c[3].x, c[3].y, c[2].x, c[2].y, c[1].x, c[1].y))
    std::swap(c[0], c[1]);
}

struct ModelSurface {
  SurfaceFn f[3];
  Real u_min, u_max, v_min, v_max;
  int id;
};

// Every record the renderer should write for one surface, in generation order.
void model_patches(const ModelSurface& m, std::vector<RecordBytes>& out) {
  const ViewState& s = view_state;
  const Real du = (m.u_max - m.u_min) / s.steps_u, dv = (m.v_max - m.v_min) / s.steps_v;
  const Real hu = (m.u_max - m.u_min) / (2 * s.steps_u), hv = (m.v_max - m.v_min) / (2 * s.steps_v);
  const Real ex = s.view_dir.x * s.eye_distance, ey = s.view_dir.y * s.eye_distance,
             ez = s.view_dir.z * s.eye_distance;
  for (Real u = m.u_min + du; u <= m.u_max + hu; u += du) {
    for (Real v = m.v_min + dv; v <= m.v_max + hv; v += dv) {
      const Real us[4] = {u, u - du, u, u - du}, vs[4] = {v, v, v - dv, v - dv};
      Pixel c[4];
      Real dsum = 0;
      for (int i = 0; i < 4; ++i) {
        const Real x = m.f[0](us[i], vs[i]), y = m.f[1](us[i], vs[i]), z = m.f[2](us[i], vs[i]);
        c[i] = model_screen(x, y, z);
        const Real d = dsqrt((x - ex) * (x - ex) + (y - ey) * (y - ey) + (z - ez) * (z - ez));
        dsum = i == 0 ? d : dsum + d;
      }
      model_untwist(c);
      const Real h = Real(1e-6), cu = u - hu, cv = v - hv;
      Real d[2][3];
      for (int k = 0; k < 3; ++k) d[0][k] = (m.f[k](cu + h, cv) - m.f[k](cu - h, cv)) / (2 * h);
      for (int k = 0; k < 3; ++k) d[1][k] = (m.f[k](cu, cv + h) - m.f[k](cu, cv - h)) / (2 * h);
      const Real nx = d[0][1] * d[1][2] - d[0][2] * d[1][1];
      const Real ny = d[0][2] * d[1][0] - d[0][0] * d[1][2];
      const Real nz = d[0][0] * d[1][1] - d[0][1] * d[1][0];
      const Real shade = (nx * s.view_dir.x + ny * s.view_dir.y + nz * s.view_dir.z) / dsqrt(nx * nx + ny * ny + nz * nz);
      RecordBytes r{};
      put_real(&r[0], dsum / 4);
      for (int i = 0; i < 4; ++i) {
        put_word(&r[10 + 4 * i], c[i].x);
        put_word(&r[12 + 4 * i], c[i].y);
      }
      put_real(&r[26], shade);
      put_word(&r[36], m.id);
      out.push_back(r);
    }
  }
}

std::vector<RecordBytes> file_records(const std::string& path) {
  const std::vector<unsigned char> bytes = read_file(path);
  std::vector<RecordBytes> records(bytes.size() / 38);
  for (std::size_t k = 0; k < records.size(); ++k) std::memcpy(records[k].data(), &bytes[38 * k], 38);
  return records;
}

void set_demo_left_view() {
  twosurf::set_scene_camera();
  twosurf::set_left_half_view();
}

Word render_demo(const char* name, SurfaceStyle s1 = twosurf::cylinder_style, Word box_color = -1) {
  using namespace twosurf;
  return render_two_surfaces(cylinder_x, cylinder_y, cylinder_z, cylinder_u_min, cylinder_u_max, cylinder_v_min,
                             cylinder_v_max, s1, helicoid_x, helicoid_y, helicoid_z, helicoid_u_min,
                             helicoid_u_max, helicoid_v_min, helicoid_v_max, helicoid_style, name, box_color);
}

class RendererTest : public FileTest {};

TEST_F(RendererTest, DemoPatchFileHoldsEveryModelRecordInAscendingDepth) {
  set_demo_left_view();
  ASSERT_EQ(render_demo(twosurf::scene_name), 1);

  using namespace twosurf;
  std::vector<RecordBytes> expected;
  model_patches({{cylinder_x, cylinder_y, cylinder_z}, cylinder_u_min, cylinder_u_max, cylinder_v_min, cylinder_v_max, 1},
                expected);
  model_patches({{helicoid_x, helicoid_y, helicoid_z}, helicoid_u_min, helicoid_u_max, helicoid_v_min, helicoid_v_max, 2},
                expected);
  ASSERT_EQ(expected.size(), 5000u);

  std::vector<RecordBytes> got = file_records("2SUP1.DAT");
  ASSERT_EQ(surfkit_test::file_size("2SUP1.DAT"), 190000);
  for (std::size_t k = 1; k < got.size(); ++k)
    ASSERT_LE(get_real(&got[k - 1][0]), get_real(&got[k][0])) << "record " << k;
  std::sort(expected.begin(), expected.end());
  std::sort(got.begin(), got.end());
  EXPECT_TRUE(got == expected);
}

TEST_F(RendererTest, DemoPictureShowsSolidFrontsHalfTonedBacksAndBlackOutlines) {
  set_demo_left_view();
  ASSERT_EQ(render_demo("2SUP1"), 1);
  const std::vector<unsigned char> screen = screen_copy();
  int count[16] = {};
  for (int y = 0; y < frame_height; ++y)
    for (int x = 0; x < frame_width; ++x) count[screen[y * frame_width + x]]++;
  // Only the scene's colours: red, cyan, black; and nothing on the right half.
  for (int c = 0; c < 16; ++c)
    if (c != 0 && c != 3 && c != 4) {
      EXPECT_EQ(count[c], 0) << "colour " << c;
    }
  EXPECT_GT(count[3], 5000);
  EXPECT_GT(count[4], 5000);
  for (int y = 0; y < frame_height; ++y)
    for (int x = frame_width / 2 + 20; x < frame_width; ++x) ASSERT_EQ(screen[y * frame_width + x], 0);

}

TEST_F(RendererTest, NearerPatchCoversFartherAndBackFacesAreHalfToned) {
  // Two squares facing the eye along +z, the nearer (z = 1) smaller; seen from
  // straight above, the nearer covers the middle of the farther. A third square,
  // parametrised the other way round, is a back face.
  view_state.view_dir = {0, 0, 1};
  setup_camera();
  view_state.screen_cx = 320;
  view_state.screen_cy = 240;
  view_state.scale = 20;
  view_state.steps_u = view_state.steps_v = 1;
  static auto plane_x = [](Real u, Real) { return u; };
  static auto plane_y = [](Real, Real v) { return v; };
  static auto flat_low = [](Real, Real) { return Real(0); };
  static auto flat_high = [](Real, Real) { return Real(1); };
  const SurfaceStyle far_style = {0, 0, 4, 0, 4, 0, 255, 85};
  const SurfaceStyle near_style = {0, 0, 3, 0, 3, 0, 255, 85};
  ASSERT_EQ(render_two_surfaces(plane_x, plane_y, flat_low, -4, 4, -4, 4, far_style, plane_x, plane_y, flat_high,
                                -1, 1, -1, 1, near_style, "PLANES", -1),
            1);
  // up_axis is the world x-axis for this view, so world x runs up the screen.
  const Pixel centre = model_screen(0, 0, 1), far_inside = model_screen(3, 3, 0);
  EXPECT_EQ(getpixel(centre.x, centre.y), 3);
  EXPECT_EQ(getpixel(far_inside.x, far_inside.y), 4);
  const Pixel corner = model_screen(-4, -4, 0);
  EXPECT_EQ(getpixel(corner.x, corner.y), 0) << "outline in black";

  // The back face: x = v, y = u turns the normal to -z.
  int driver = detect_driver, mode = 0;
  initgraph(&driver, &mode, "");  // a cleared screen
  ASSERT_EQ(render_two_surfaces(plane_y, plane_x, flat_low, -4, 4, -4, 4, far_style, plane_x, plane_y, flat_high,
                                5, 6, 5, 6, near_style, "BACK", -1),
            1);
  int ink = 0, paper = 0;
  const Pixel a = model_screen(-3, -3, 0), b = model_screen(3, 3, 0);
  for (int y = std::min(a.y, b.y); y <= std::max(a.y, b.y); ++y)
    for (int x = std::min(a.x, b.x); x <= std::max(a.x, b.x); ++x) (getpixel(x, y) == 4 ? ink : paper)++;
  EXPECT_GT(ink, 0);
  EXPECT_NEAR(double(ink) / (ink + paper), 0.5, 0.05) << "half-tone pattern 85";
}

TEST_F(RendererTest, FailuresReturnMinusOneAndDrawNothing) {
  set_demo_left_view();
  view_state.steps_u = view_state.steps_v = 4;
  const std::vector<unsigned char> before = screen_copy();

  EXPECT_EQ(render_demo("no-such-dir/X"), -1);
  EXPECT_EQ(render_demo(std::string(76, 'a').c_str()), -1) << "name refused by the file-name rule";
  EXPECT_TRUE(screen_copy() == before);

  stream_fail_next_opens("r+b", 1);
  EXPECT_EQ(render_demo("REOPEN"), -1);
  stream_fail_next_opens("r+b", 0);
  EXPECT_TRUE(screen_copy() == before);
  EXPECT_EQ(surfkit_test::file_size("REOPEN.DAT"), 32 * 38) << "the unsorted patches stay on disk";

  // A file-size limit below the patch file's size: the renderer must notice.
  const int status = surfkit_test::run_with_file_size_limit(38 * 10, [&] {
    const Word r = render_demo("SMALL");
    return (r == -1 ? 0 : 10) + (screen_copy() == before ? 0 : 20);
  });
  EXPECT_EQ(status, 0);
}

TEST_F(RendererTest, DegenerateGridsEndAndDrawNothingWrong) {
  set_demo_left_view();
  struct Case {
    const char* what;
    Real steps;
    Real u_min, u_max;
    long records;
  };
  const Real nan = std::numeric_limits<Real>::quiet_NaN(), inf = std::numeric_limits<Real>::infinity();
  const Case cases[] = {
      {"equal ends", 4, 1, 1, 0},
      {"reversed range", 4, 1, -1, 0},
      {"steps 0", 0, -1, 1, 0},
      {"steps negative", -2, -1, 1, 0},
      {"steps NaN", nan, -1, 1, 0},
      {"steps 0.6: one column and row (1.2 cells)", Real(0.6), -1, 1, 1},
      {"NaN end", 4, -1, nan, 0},
      {"infinite end", 4, -inf, 1, 0},
  };
  for (const Case& c : cases) {
    view_state.steps_u = view_state.steps_v = c.steps;
    static auto px = [](Real u, Real) { return u; };
    static auto py = [](Real, Real v) { return v; };
    static auto pz = [](Real, Real) { return Real(0); };
    const SurfaceStyle st = {0, 0, 4, 0, 4, 0, 255, 85};
    EXPECT_EQ(render_two_surfaces(px, py, pz, c.u_min, c.u_max, -1, 1, st, px, py, pz, c.u_min, c.u_max, 2, 2, st,
                                  "DEGEN", -1),
              1)
        << c.what;
    EXPECT_EQ(surfkit_test::file_size("DEGEN.DAT"), 38 * c.records) << c.what;
  }
}

}  // namespace
