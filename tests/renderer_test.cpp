// The shaded renderers: the demo's patch file rebuilt by an independent model,
// the picture's colours, failures that must draw nothing, degenerate grids.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "demo/scene.h"
#include <surfkit/files/safe_save_local.h>
#include <surfkit/files/stream.h>
#include <surfkit/files/stream_local.h>
#include <surfkit/platform/graphics.h>
#include <surfkit/render/renderers.h>
#include <surfkit/view/failure.h>
#include "support/directory.h"
#include "support/fixtures.h"
#include "support/patch_model.h"
#include <surfkit/view/view_state.h>

using namespace surfkit;
using surfkit_test::FileTest;
using surfkit_test::read_file;
using surfkit_test::screen_copy;
using namespace surfkit_test::model;

namespace {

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

  // The stream over the new patch file cannot be opened: the file of an earlier
  // run stays as it was, and nothing else is left.
  ASSERT_EQ(render_demo("REOPEN"), 1);
  const std::vector<unsigned char> earlier = read_file("REOPEN.DAT");
  const std::vector<unsigned char> painted = screen_copy();
  stream_fail_next_opens("r+b", 1);
  EXPECT_EQ(render_demo("REOPEN"), -1);
  stream_fail_next_opens("r+b", 0);
  EXPECT_EQ(std::string(failure_reason()).rfind("render_two_surfaces: cannot create REOPEN.DAT", 0), 0u)
      << failure_reason();
  EXPECT_TRUE(screen_copy() == painted);
  EXPECT_EQ(read_file("REOPEN.DAT"), earlier);
  EXPECT_EQ(surfkit_test::directory_names(), std::vector<std::string>{"REOPEN.DAT"});

  // A file-size limit below the patch file's size: the renderer must notice.
  const int status = surfkit_test::run_with_file_size_limit(38 * 10, [&] {
    const Word r = render_demo("SMALL");
    const bool said = std::string(failure_reason()) ==
                      "render_two_surfaces: 32 patch records exceed the file-size limit for SMALL.DAT";
    return (r == -1 ? 0 : 10) + (screen_copy() == painted ? 0 : 20) + (said ? 0 : 40);
  });
  EXPECT_EQ(status, 0);
}

// The patch file is named only once sorted, whichever kind of temporary file
// the filesystem allows (unnamed, or named where it cannot make unnamed ones):
// the directory then holds the one name, the same bytes either way. A link is
// saved through to its target and an existing file keeps its mode, as any
// safe save does.
TEST_F(RendererTest, PatchFileGetsItsNameWholeWhicheverTemporaryIsUsed) {
  set_demo_left_view();
  view_state.steps_u = view_state.steps_v = 6;
  std::vector<std::vector<unsigned char>> files;
  for (const bool named : {false, true}) {
    SCOPED_TRACE(named ? "named temporary" : "unnamed file");
    surfkit_test::ScratchDir dir;
    safe_save_use_named_temporaries(named);
    ASSERT_EQ(mkdir("t", 0777), 0);
    surfkit_test::write_file("t/real", {1, 2, 3});
    ASSERT_EQ(chmod("t/real", 0600), 0);
    ASSERT_EQ(symlink("t/real", "LINK.DAT"), 0);
    const Word plain = render_demo("PLAIN");
    const Word linked = render_demo("LINK");
    safe_save_use_named_temporaries(false);
    ASSERT_EQ(plain, 1);
    ASSERT_EQ(linked, 1);
    EXPECT_EQ(surfkit_test::directory_names(), (std::vector<std::string>{"LINK.DAT", "PLAIN.DAT", "t"}));
    EXPECT_EQ(surfkit_test::directory_names("t"), std::vector<std::string>{"real"});
    struct stat st;
    ASSERT_EQ(lstat("LINK.DAT", &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    ASSERT_EQ(stat("t/real", &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(read_file("t/real"), read_file("PLAIN.DAT"));
    EXPECT_EQ(surfkit_test::file_size("PLAIN.DAT"), 2 * 36 * 38);
    files.push_back(read_file("PLAIN.DAT"));
  }
  EXPECT_EQ(files[0], files[1]);
}

TEST_F(RendererTest, DegenerateGridsEndAndDrawNothingWrong) {
  set_demo_left_view();
  struct Case {
    const char* what;
    Real steps;
    Real u_min, u_max;
    long records;
    Word result;  // -1: refused, nothing written
  };
  const Real nan = std::numeric_limits<Real>::quiet_NaN(), inf = std::numeric_limits<Real>::infinity();
  const Case cases[] = {
      {"equal ends", 4, 1, 1, 0, 1},
      {"reversed range", 4, 1, -1, 0, 1},
      {"steps 0", 0, -1, 1, 0, 1},
      {"steps negative", -2, -1, 1, 0, 1},
      {"steps 0.6: one column and row (1.2 cells)", Real(0.6), -1, 1, 1, 1},
      {"NaN end", 4, -1, nan, 0, 1},
      {"infinite end", 4, -inf, 1, 0, 1},
      // Step counts that are not finite are refused before the file is touched:
      // the file of the case before stays.
      {"steps NaN", nan, -1, 1, 0, -1},
      {"steps infinite", inf, -1, 1, 0, -1},
  };
  for (const Case& c : cases) {
    view_state.steps_u = view_state.steps_v = c.steps;
    static auto px = [](Real u, Real) { return u; };
    static auto py = [](Real, Real v) { return v; };
    static auto pz = [](Real, Real) { return Real(0); };
    const SurfaceStyle st = {0, 0, 4, 0, 4, 0, 255, 85};
    EXPECT_EQ(render_two_surfaces(px, py, pz, c.u_min, c.u_max, -1, 1, st, px, py, pz, c.u_min, c.u_max, 2, 2, st,
                                  "DEGEN", -1),
              c.result)
        << c.what;
    if (c.result == -1) {
      EXPECT_STREQ(failure_reason(), "render_two_surfaces: step counts that are not finite");
    }
    EXPECT_EQ(surfkit_test::file_size("DEGEN.DAT"), 38 * c.records) << c.what;
  }
}

}  // namespace
