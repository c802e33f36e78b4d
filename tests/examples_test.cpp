// The two examples, run as a user runs them, their files checked against values
// worked out here: the torus's restored view, the shaded demo's records, the frames.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <vector>

#include "demo/scene.h"
#include <surfkit/files/settings_file.h>
#include "support/fixtures.h"
#include "support/patch_model.h"
#include <surfkit/view/view_state.h>

using namespace surfkit;
using namespace surfkit_test;
using namespace surfkit_test::model;

namespace {

std::string binary(const char* name) {
  const char* dir = std::getenv("SURFKIT_TEST_BINARY_DIR");
  return std::string(dir ? dir : ".") + "/examples/" + name;
}

int run_headless(const std::string& program) {
  const std::string cmd = "env -u DISPLAY -u WAYLAND_DISPLAY '" + program + "' </dev/null >out.txt 2>&1";
  return std::system(cmd.c_str());
}

Real torus_x(Real u, Real v) { return (3 + real_cos(v)) * real_cos(u); }
Real torus_y(Real u, Real v) { return (3 + real_cos(v)) * real_sin(u); }
Real torus_z(Real, Real v) { return real_sin(v); }

void torus_view() {
  view_state = ViewState{};
  setup_camera();
  view_state.screen_cx = 320;
  view_state.screen_cy = 240;
  view_state.scale = 45;
  view_state.steps_u = view_state.steps_v = 24;
}

// The box of the grid nodes u = i * du, v = j * dv (repeated additions, i, j = 0 .. n).
Box grid_box(SurfaceFn f[3], Real u0, Real u1, Real v0, Real v1, int n) {
  Box b = {f[0](u0, v0), f[0](u0, v0), f[1](u0, v0), f[1](u0, v0), f[2](u0, v0), f[2](u0, v0)};
  const Real du = (u1 - u0) / n, dv = (v1 - v0) / n;
  Real u = u0;
  for (int i = 0; i <= n; ++i, u += du) {
    Real v = v0;
    for (int j = 0; j <= n; ++j, v += dv) {
      const Real x = f[0](u, v), y = f[1](u, v), z = f[2](u, v);
      b.x_min = std::min(b.x_min, x), b.x_max = std::max(b.x_max, x);
      b.y_min = std::min(b.y_min, y), b.y_max = std::max(b.y_max, y);
      b.z_min = std::min(b.z_min, z), b.z_max = std::max(b.z_max, z);
    }
  }
  return b;
}

// Every corner of the box that is not the farthest from the eye is redrawn over
// the picture, so its pixel in the image has the frame's colour.
void expect_frame_corners(const std::vector<unsigned char>& image, const Box& b, int color) {
  const ViewState& s = view_state;
  Real dist[8], far = 0;
  Pixel pix[8];
  for (int i = 0; i < 8; ++i) {
    const Real x = i & 4 ? b.x_max : b.x_min, y = i & 2 ? b.y_max : b.y_min, z = i & 1 ? b.z_max : b.z_min;
    const Real dx = x - s.view_dir.x * s.eye_distance, dy = y - s.view_dir.y * s.eye_distance,
               dz = z - s.view_dir.z * s.eye_distance;
    dist[i] = dx * dx + dy * dy + dz * dz;
    far = std::max(far, dist[i]);
    pix[i] = model_screen(x, y, z);
  }
  for (int i = 0; i < 8; ++i) {
    if (dist[i] == far || pix[i].x < 0 || pix[i].x >= 640 || pix[i].y < 0 || pix[i].y >= 480) continue;
    EXPECT_EQ(image[pix[i].y * 640 + pix[i].x], color) << "corner " << i;
  }
}

class ExamplesTest : public FileTest {};

TEST_F(ExamplesTest, TorusRestoredViewDrawsTheMeshWhereTheSavedViewPutTheTorus) {
  ASSERT_EQ(run_headless(binary("torus_example")), 0);
  EXPECT_EQ(read_file("out.txt").size(), 0u) << "prints nothing";
  EXPECT_EQ(file_size("TORUS.DAT"), 24 * 24 * 38);
  EXPECT_EQ(file_size("TORUS.CFG"), 438);
  ASSERT_EQ(file_size("TORUS.IMG"), 307200);
  ASSERT_EQ(file_size("TORUSW.IMG"), 307200);

  // The grid nodes' pixels under the view set up here...
  torus_view();
  std::vector<Pixel> expected;
  const Real d = Real(6.28) / 24;
  for (int i = 0; i <= 24; ++i)
    for (int j = 0; j <= 24; ++j)
      expected.push_back(model_screen(torus_x(i * d, j * d), torus_y(i * d, j * d), torus_z(i * d, j * d)));
  SurfaceFn f[3] = {torus_x, torus_y, torus_z};
  expect_frame_corners(read_file("TORUS.IMG"), grid_box(f, 0, Real(6.28), 0, Real(6.28), 24), 7);

  // ...and under the view restored from the settings file over another camera.
  view_state = ViewState{};
  view_state.view_dir = {-1, 2, Real(0.5)};
  setup_camera();
  SurfaceStyle style;
  Word box_color;
  Box box;
  CornerDistances distances;
  ASSERT_EQ(load_settings("TORUS.X", style, box_color, box, distances), 1);
  EXPECT_EQ(style.front_pattern, -1);
  EXPECT_EQ(box_color, 7);
  std::size_t k = 0;
  const std::vector<unsigned char> meshed = read_file("TORUSW.IMG");
  for (int i = 0; i <= 24; ++i) {
    for (int j = 0; j <= 24; ++j, ++k) {
      const Pixel p = model_screen(torus_x(i * d, j * d), torus_y(i * d, j * d), torus_z(i * d, j * d));
      ASSERT_EQ(p.x, expected[k].x);
      ASSERT_EQ(p.y, expected[k].y);
      // The mesh, drawn last in colour 12, passes through or right beside every node.
      bool near_mesh = false;
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) near_mesh |= meshed[(p.y + dy) * 640 + p.x + dx] == 12;
      EXPECT_TRUE(near_mesh) << "node " << i << "," << j;
    }
  }
}

// A file that cannot be written ends the example with status 1 and the reason.
TEST_F(ExamplesTest, TorusExamplePrintsWhyItCannotSave) {
  ASSERT_EQ(mkdir("TORUS.IMG", 0755), 0);  // a directory where the picture goes
  const int status = run_headless(binary("torus_example"));
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  const std::vector<unsigned char> out = read_file("out.txt");
  EXPECT_EQ(std::string(out.begin(), out.end()),
            std::string("torus_example: save_image: cannot create TORUS.IMG: ") + std::strerror(EISDIR) + "\n");
}

TEST_F(ExamplesTest, ShadedExampleWritesTheDemoRecordsAndFramesTheBox) {
  ASSERT_EQ(run_headless(binary("shaded_example")), 0);
  EXPECT_EQ(read_file("out.txt").size(), 0u);
  using namespace twosurf;
  set_scene_camera();
  set_left_half_view();
  std::vector<RecordBytes> expected;
  model_patches({{cylinder_x, cylinder_y, cylinder_z}, cylinder_u_min, cylinder_u_max, cylinder_v_min, cylinder_v_max, 1},
                expected);
  model_patches({{helicoid_x, helicoid_y, helicoid_z}, helicoid_u_min, helicoid_u_max, helicoid_v_min, helicoid_v_max, 2},
                expected);
  std::vector<RecordBytes> got = file_records("SHADED.DAT");
  for (std::size_t i = 1; i < got.size(); ++i) ASSERT_LE(get_real(&got[i - 1][0]), get_real(&got[i][0]));
  std::sort(expected.begin(), expected.end());
  std::sort(got.begin(), got.end());
  EXPECT_TRUE(got == expected);

  SurfaceFn c[3] = {cylinder_x, cylinder_y, cylinder_z}, h[3] = {helicoid_x, helicoid_y, helicoid_z};
  Box a = grid_box(c, cylinder_u_min, cylinder_u_max, cylinder_v_min, cylinder_v_max, 50);
  const Box b = grid_box(h, helicoid_u_min, helicoid_u_max, helicoid_v_min, helicoid_v_max, 50);
  a = {std::min(a.x_min, b.x_min), std::max(a.x_max, b.x_max), std::min(a.y_min, b.y_min),
       std::max(a.y_max, b.y_max), std::min(a.z_min, b.z_min), std::max(a.z_max, b.z_max)};
  expect_frame_corners(read_file("SHADED.IMG"), a, 15);
}

}  // namespace
