// render_surface: the caller's box, the settings file it leaves, the frame's two
// drawings, names with an extension, and a patch file that cannot be written.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include <surfkit/files/codec.h>
#include <surfkit/files/settings_file.h>
#include <surfkit/platform/workers.h>
#include <surfkit/render/patch_file.h>
#include <surfkit/render/patch_fill.h>
#include <surfkit/render/shading.h>
#include <surfkit/render/render_local.h>
#include <surfkit/render/renderers.h>
#include <surfkit/view/failure.h>
#include "support/directory.h"
#include "support/fixtures.h"
#include "support/small_filesystem.h"
#include "support/patch_model.h"
#include <surfkit/view/view_state.h>

using namespace surfkit;
using namespace surfkit_test;
using namespace surfkit_test::model;

namespace {

Real plane_x(Real u, Real) { return u; }
Real plane_y(Real, Real v) { return v; }
Real plane_z(Real, Real) { return 0; }

const SurfaceStyle style = {15, 8, 14, 1, 9, 0, 255, 85};

class RenderSurfaceTest : public FileTest {
 protected:
  void SetUp() override {
    FileTest::SetUp();
    view_state.view_dir = {1, 2, 3};  // positive z: the plane's front faces the eye
    setup_camera();
    view_state.screen_cx = 320;
    view_state.screen_cy = 240;
    view_state.scale = 100;
    view_state.steps_u = view_state.steps_v = 4;
  }
};

TEST_F(RenderSurfaceTest, PlaneGivesFrontFacesTheCallersBoxAndTheSettingsFile) {
  Box box = {9, 9, 9, 9, 9, 9};
  ASSERT_EQ(render_surface(plane_x, plane_y, plane_z, 0, 1, 0, 1, box, style, "PLANE", -1), 1);
  EXPECT_EQ(box.x_min, 0);
  EXPECT_EQ(box.y_min, 0);
  EXPECT_NEAR(double(box.x_max), 1, 1e-15);
  EXPECT_NEAR(double(box.y_max), 1, 1e-15);
  EXPECT_EQ(box.z_min, 0);
  EXPECT_EQ(box.z_max, 0);

  const std::vector<RecordBytes> records = file_records("PLANE.DAT");
  ASSERT_EQ(records.size(), 16u);
  for (const RecordBytes& r : records) {
    EXPECT_GT(get_real(&r[26]), 0) << "front face";
    EXPECT_EQ(r[36] | (r[37] << 8), 1) << "surface_id";
  }

  // The settings file: the style, no frame, the box, and distances from the eye.
  SurfaceStyle saved;
  Word box_color = 0;
  Box saved_box;
  CornerDistances d;
  ViewState before = view_state;
  ASSERT_EQ(load_settings("PLANE", saved, box_color, saved_box, d), 1);
  EXPECT_EQ(std::memcmp(&saved, &style, sizeof style), 0);
  EXPECT_EQ(box_color, -1);
  EXPECT_EQ(saved_box.x_max, box.x_max);
  const ViewState& s = before;
  Real largest = 0;
  for (int i = 0; i < 8; ++i) {
    const Real x = i & 4 ? box.x_max : box.x_min, y = i & 2 ? box.y_max : box.y_min, z = i & 1 ? box.z_max : box.z_min;
    const Real e[3] = {s.view_dir.x * s.eye_distance, s.view_dir.y * s.eye_distance, s.view_dir.z * s.eye_distance};
    const double expected = std::sqrt(double((x - e[0]) * (x - e[0]) + (y - e[1]) * (y - e[1]) + (z - e[2]) * (z - e[2])));
    EXPECT_DOUBLE_EQ(double(d.corner_distance[i]), expected) << "corner " << i;
    largest = std::max(largest, d.corner_distance[i]);
  }
  EXPECT_EQ(d.max_corner_distance, largest);
}

TEST_F(RenderSurfaceTest, FrameIsDrawnBeforeThePatchesAndAgainWithoutTheFarthestCornersEdges) {
  LineRecorder lines;
  Box box;
  ASSERT_EQ(render_surface(plane_x, plane_y, plane_z, 0, 1, 0, 1, box, style, "FRAMED", 7), 1);
  // 12 frame edges, 4 outline lines per patch, then the edges whose both ends are
  // nearer than the farthest corner: the plane's box is flat (z_min = z_max), so
  // the farthest distance is reached by two corners, 000 and 001, and the edges
  // meeting them (1, 2, 5, 6 and 9) are not drawn again.
  ASSERT_EQ(lines.lines().size(), 12u + 16u * 4u + 7u);
  const int from[12] = {0b000, 0b000, 0b110, 0b110, 0b001, 0b001, 0b111, 0b111, 0b000, 0b100, 0b010, 0b110};
  const int to[12] = {0b100, 0b010, 0b100, 0b010, 0b101, 0b011, 0b101, 0b011, 0b001, 0b101, 0b011, 0b111};
  auto corner = [&](int i) {
    return model_screen(i & 4 ? box.x_max : box.x_min, i & 2 ? box.y_max : box.y_min, i & 1 ? box.z_max : box.z_min);
  };
  for (int e = 0; e < 12; ++e) {
    const RecordedLine& l = lines.lines()[e];
    EXPECT_EQ(l.x1, corner(from[e]).x) << "edge " << e + 1;
    EXPECT_EQ(l.y1, corner(from[e]).y) << "edge " << e + 1;
    EXPECT_EQ(l.x2, corner(to[e]).x) << "edge " << e + 1;
    EXPECT_EQ(l.y2, corner(to[e]).y) << "edge " << e + 1;
  }
  const int again[7] = {2, 3, 6, 7, 9, 10, 11};  // 0-based edge numbers drawn the second time
  for (int k = 0; k < 7; ++k) {
    const RecordedLine& l = lines.lines()[12 + 64 + k];
    EXPECT_EQ(l.x1, corner(from[again[k]]).x);
    EXPECT_EQ(l.y2, corner(to[again[k]]).y);
  }
  EXPECT_EQ(getcolor(), 7) << "the frame's colour stays current";
}

TEST_F(RenderSurfaceTest, ReversedRangeMakesNoPatchButStillSavesTheView) {
  LineRecorder lines;
  Box box;
  ASSERT_EQ(render_surface(plane_x, plane_y, plane_z, 1, 0, 0, 1, box, style, "REV", 7), 1);
  EXPECT_EQ(file_size("REV.DAT"), 0);
  EXPECT_EQ(box.x_min, 1);
  EXPECT_EQ(box.x_max, 1);
  EXPECT_EQ(box.y_min, 0);
  EXPECT_EQ(box.y_max, 0);
  EXPECT_EQ(lines.lines().size(), 12u) << "only the frame's first drawing";
  SurfaceStyle saved;
  Word box_color;
  Box saved_box;
  CornerDistances d;
  ASSERT_EQ(load_settings("REV", saved, box_color, saved_box, d), 1);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(d.corner_distance[i], d.corner_distance[0]);
  EXPECT_EQ(box_color, 7);
}

TEST_F(RenderSurfaceTest, NameWithAnExtensionNamesBothFilesAndStaysUnchanged) {
  char name[] = "PIC.OLD";
  Box box;
  ASSERT_EQ(render_surface(plane_x, plane_y, plane_z, 0, 1, 0, 1, box, style, name, -1), 1);
  EXPECT_STREQ(name, "PIC.OLD");
  EXPECT_EQ(file_size("PIC.DAT"), 16 * 38);
  EXPECT_EQ(file_size("PIC.CFG"), settings_file_bytes);
  EXPECT_EQ(file_size("PIC.OLD"), -1);
}

// The picture is painted but its settings file cannot be saved: the caller
// gets painted_without_settings, and the old settings file stays. Under a
// file-size limit of 300 bytes the patch file (4 records, 152 bytes) fits and
// the settings file (438 bytes) does not; on a filesystem with one free page
// the patch file takes the page.
TEST_F(RenderSurfaceTest, SettingsThatCannotBeSavedGiveTheirOwnResult) {
  view_state.steps_u = view_state.steps_v = 2;
  const std::vector<unsigned char> old_settings(438, 0x5A);
  const std::vector<unsigned char> before = screen_copy();
  // Faults as bits: 1 result, 2 nothing painted, 4 old settings changed, 8 patch file, 16 reason.
  auto render = [&](const char* error_text) {
    Box box;
    const Word r = render_surface(plane_x, plane_y, plane_z, 0, 1, 0, 1, box, style, "PLANE", -1);
    const std::string want =
        std::string("render_surface: painted, but cannot save the settings file PLANE.CFG: ") + error_text;
    return (r == painted_without_settings ? 0 : 1) | (screen_copy() != before ? 0 : 2) |
           (read_file("PLANE.CFG") == old_settings ? 0 : 4) | (file_size("PLANE.DAT") == 4 * 38 ? 0 : 8) |
           (failure_reason() == want ? 0 : 16);
  };

  write_file("PLANE.CFG", old_settings);
  EXPECT_EQ(run_with_file_size_limit(300, [&] { return render("File too large"); }), 0) << "size limit";
  EXPECT_EQ(directory_names(), (std::vector<std::string>{"PLANE.CFG", "PLANE.DAT"}));

  SmallFilesystem disk(4 * 4096);
  if (!disk.mounted()) GTEST_SKIP() << "no tmpfs could be mounted (not root?): the full disk is not tried";
  write_file("PLANE.CFG", old_settings);
  ASSERT_TRUE(disk.fill_leaving(4096));
  EXPECT_EQ(render("No space left on device"), 0) << "full filesystem";
  EXPECT_EQ(directory_names(), (std::vector<std::string>{"PLANE.CFG", "PLANE.DAT", "filler"}));
}

// One flipped bit of a settings file (bit 5 of byte 436, in steps_v's exponent)
// multiplies steps_v by 2^32 (the torus example's 24 become 1.03e11; 4 here
// become 1.7e10): the file loads, and the next render
// refuses the grid before writing a record, as it does for a typed-in count.
// On a small filesystem a few thousand records are refused the same way.
TEST_F(RenderSurfaceTest, GridBeyondTheFreeSpaceIsRefusedBeforeAnyRecord) {
  Box box;
  ASSERT_EQ(render_surface(plane_x, plane_y, plane_z, 0, 1, 0, 1, box, style, "TORUS", -1), 1);
  std::vector<unsigned char> settings = read_file("TORUS.CFG");
  ASSERT_EQ(settings.size(), 438u);
  settings[436] ^= 1 << 5;
  write_file("TORUS.CFG", settings);
  const std::vector<unsigned char> patches = read_file("TORUS.DAT");
  SurfaceStyle saved_style;
  Word saved_box_color;
  CornerDistances distances;
  ASSERT_EQ(load_settings("TORUS", saved_style, saved_box_color, box, distances), 1);
  ASSERT_EQ(view_state.steps_v, std::ldexp(Real(4), 32));

  const std::vector<unsigned char> before = screen_copy();
  box = {9, 9, 9, 9, 9, 9};
  EXPECT_EQ(render_surface(plane_x, plane_y, plane_z, 0, 1, 0, 1, box, style, "TORUS", -1), -1);
  const std::string reason = failure_reason();
  EXPECT_EQ(reason.rfind("render_surface: no room for ", 0), 0u) << reason;
  EXPECT_NE(reason.find(" patch records on the filesystem of TORUS.DAT"), std::string::npos) << reason;
  EXPECT_TRUE(screen_copy() == before);
  EXPECT_EQ(box.x_min, 9);
  EXPECT_EQ(read_file("TORUS.DAT"), patches) << "the earlier patch file stays";
  EXPECT_EQ(read_file("TORUS.CFG"), settings) << "no settings are saved";

  SmallFilesystem disk(16 * 4096);
  if (!disk.mounted()) GTEST_SKIP() << "no tmpfs could be mounted (not root?): the small disk is not tried";
  view_state.steps_u = view_state.steps_v = 50;  // 2500 records, 95,000 bytes: more than 64 KiB
  EXPECT_EQ(render_surface(plane_x, plane_y, plane_z, 0, 1, 0, 1, box, style, "SMALL", -1), -1);
  EXPECT_STREQ(failure_reason(), "render_surface: no room for 2500 patch records on the filesystem of SMALL.DAT");
  EXPECT_EQ(directory_names(), std::vector<std::string>{});
  view_state.steps_u = view_state.steps_v = 20;  // 400 records, 15,200 bytes
  EXPECT_EQ(render_surface(plane_x, plane_y, plane_z, 0, 1, 0, 1, box, style, "SMALL", -1), 1);
  EXPECT_EQ(file_size("SMALL.DAT"), 400 * 38);
}

// A surface whose x is a NaN with a payload: every corner's distance, so every
// depth, is that NaN (the payload's bit survives the square root's double), and
// the file holds its bytes 00 08 00 00 00 00 00 C0 FF 7F.
Real nan_payload_x(Real, Real) {
  const unsigned char bytes[10] = {0x00, 0x08, 0, 0, 0, 0, 0, 0xC0, 0xFF, 0x7F};
  Real value = 0;
  std::memcpy(&value, bytes, 10);
  return value;
}

TEST_F(RenderSurfaceTest, NanPayloadOfASurfaceReachesThePatchFile) {
  if (!real_bytes_in_memory) GTEST_SKIP() << "long double is not the x87 format here";
  Box box = {};
  render_surface(nan_payload_x, plane_y, plane_z, 0, 1, 0, 1, box, style, "NAN", -1);
  const std::vector<RecordBytes> records = file_records("NAN.DAT");
  ASSERT_EQ(records.size(), 16u);
  const RecordBytes want_depth_from = {0x00, 0x08, 0, 0, 0, 0, 0, 0xC0, 0xFF, 0x7F};
  for (const RecordBytes& r : records)
    EXPECT_TRUE(std::equal(r.begin(), r.begin() + 10, want_depth_from.begin())) << "depth bytes";
}

// NaN wherever u < v.
Real root_x(Real u, Real v) { return real_sqrt(u - v); }

// The patches with a NaN corner keep their records but paint nothing: no pixel
// reaches the corner (0, 0) where to_word puts NaN, and the picture is the one
// the finite records alone paint.
TEST_F(RenderSurfaceTest, PatchesWithNanCornersKeepTheirRecordsAndPaintNothing) {
  Box box = {};
  ASSERT_EQ(render_surface(root_x, plane_y, plane_z, -1, 1, -1, 1, box, style, "ROOT", -1), 1);
  const std::vector<unsigned char> picture = screen_copy();
  const std::vector<RecordBytes> records = file_records("ROOT.DAT");
  ASSERT_EQ(records.size(), 16u);
  long nan_records = 0;
  for (const RecordBytes& r : records) nan_records += std::isnan(get_real(&r[0])) ? 1 : 0;
  // A 4 x 4 grid on [-1, 1]^2: cell (i, j) has a corner with u < v when i <= j, 10 of the 16.
  EXPECT_EQ(nan_records, 10);
  EXPECT_EQ(picture[0], 0);

  // The same file with its NaN records taken out paints the same picture.
  std::vector<unsigned char> finite;
  for (const RecordBytes& r : records)
    if (!std::isnan(get_real(&r[0]))) finite.insert(finite.end(), r.begin(), r.end());
  write_file("FINITE.DAT", finite);
  int driver = detect_driver, mode = 0;
  initgraph(&driver, &mode, "");
  FileStream* file = stream_open("FINITE.DAT", "r+b");
  ASSERT_NE(file, nullptr);
  paint_patch_file(file, &style, 1, false);
  stream_close(file);
  EXPECT_TRUE(screen_copy() == picture);
  long painted = 0;
  for (unsigned char p : picture) painted += p != 0;
  EXPECT_GT(painted, 1000);
}

// A record whose depth or shade is not finite is not painted, whatever its corners.
TEST_F(RenderSurfaceTest, RecordsWithoutFiniteDepthOrShadePaintNothing) {
  const Real nan = std::numeric_limits<Real>::quiet_NaN(), inf = std::numeric_limits<Real>::infinity();
  const struct {
    const char* name;
    Real depth, shade;
    bool painted;
  } cases[] = {{"finite", 5, Real(0.5), true},   {"nan_depth", nan, Real(0.5), false},
               {"infinite_depth", inf, 0, false}, {"nan_shade", 5, nan, false},
               {"infinite_shade", 5, -inf, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    int driver = detect_driver, mode = 0;
    initgraph(&driver, &mode, "");
    const PatchRecord r = {c.depth, 100, 100, 200, 100, 200, 200, 100, 200, c.shade, 1};
    unsigned char bytes[patch_record_bytes];
    encode_patch(r, bytes);
    write_file("ONE.DAT", std::vector<unsigned char>(bytes, bytes + patch_record_bytes));
    FileStream* file = stream_open("ONE.DAT", "r+b");
    ASSERT_NE(file, nullptr);
    for (bool shaded : {false, true}) paint_patch_file(file, &style, 1, shaded);
    stream_close(file);
    EXPECT_EQ(getpixel(150, 150) != 0, c.painted);
    EXPECT_EQ(read_file("ONE.DAT"), std::vector<unsigned char>(bytes, bytes + patch_record_bytes));
  }
}

// A patch that fills the whole screen hides what was painted before it: the
// painter may start there, but the screen must end as painting every record
// from the last to the first leaves it.
TEST_F(RenderSurfaceTest, PatchesBehindAScreenFillingOneLeaveTheSamePicture) {
  std::vector<PatchRecord> records;
  for (int k = 0; k < 12; ++k) {
    const Word x = Word(40 * k), y = Word(30 * k);
    records.push_back({Real(k), x, y, Word(x + 90), y, Word(x + 90), Word(y + 70), x, Word(y + 70), Real(k % 3) - 1,
                       Word(1 + k % 2)});
  }
  // Of these twelve, painted eighth and third from last: two patches wider than
  // the screen, the nearer of them in the shaded style; a third that only nearly
  // covers it.
  records[7] = {7, -20000, -20000, 20000, -20000, 20000, 20000, -20000, 20000, Real(0.5), 1};
  records[2] = {2, -30000, -100, 30000, -100, 0, 30000, 0, 30000, Real(-0.25), 2};
  records[5] = {5, 1, -9000, 9000, 9000, -9000, 9000, -9000, 9000, Real(0.75), 1};
  // Small patches painted after them, first in the file: the screen-filling ones
  // lie beyond where the search goes one by one.
  std::vector<PatchRecord> small;
  for (int k = 0; k < 6000; ++k) {
    const Word x = Word(k * 7 % 630), y = Word(k * 13 % 470);
    small.push_back({Real(k), x, y, Word(x + 4), y, Word(x + 4), Word(y + 5), x, Word(y + 5), Real(k % 5) - 2,
                     Word(1 + k % 2)});
  }
  records.insert(records.begin(), small.begin(), small.end());
  std::vector<unsigned char> bytes;
  for (const PatchRecord& r : records) {
    unsigned char one[patch_record_bytes];
    encode_patch(r, one);
    bytes.insert(bytes.end(), one, one + patch_record_bytes);
  }
  write_file("COVER.DAT", bytes);
  const SurfaceStyle second = {2, 5, 13, 6, 11, 1, 170, 51};
  for (bool shaded : {false, true}) {
    SCOPED_TRACE(shaded);
    int driver = detect_driver, mode = 0;
    initgraph(&driver, &mode, "");
    for (int k = int(records.size()) - 1; k >= 0; --k) {
      const PatchRecord& r = records[std::size_t(k)];
      const SurfaceStyle& s = r.surface_id == 1 ? style : second;
      const bool front = r.shade >= 0;
      const Word edge = front ? s.front_edge : s.back_edge, ink = front ? s.front_ink : s.back_ink;
      const Word paper = front ? s.front_paper : s.back_paper;
      if (shaded)
        draw_quad_shaded(r.x0, r.y0, r.x1, r.y1, r.x2, r.y2, r.x3, r.y3, edge, ink, paper, shade_level(r.shade));
      else
        draw_quad_pattern(r.x0, r.y0, r.x1, r.y1, r.x2, r.y2, r.x3, r.y3, edge, ink, paper,
                          front ? s.front_pattern : s.back_pattern);
    }
    const std::vector<unsigned char> want = screen_copy();
    for (int threads : {1, 4}) {  // painted in bands of rows with workers
      SCOPED_TRACE(threads);
      initgraph(&driver, &mode, "");
      FileStream* file = stream_open("COVER.DAT", "r+b");
      ASSERT_NE(file, nullptr);
      const SurfaceStyle styles[2] = {style, second};
      set_worker_threads(threads);
      paint_patch_file(file, styles, 2, shaded);
      set_worker_threads(1);
      stream_close(file);
      EXPECT_TRUE(screen_copy() == want);
    }
  }
}

TEST_F(RenderSurfaceTest, PatchFileThatCannotBeWrittenDrawsNothingAndSavesNoSettings) {
  const std::vector<unsigned char> before = screen_copy();
  const int status = run_with_file_size_limit(38 * 5, [&] {
    Box box = {9, 9, 9, 9, 9, 9};
    const Word r = render_surface(plane_x, plane_y, plane_z, 0, 1, 0, 1, box, style, "FULL", 7);
    int faults = 0;
    if (r != -1) faults |= 1;
    if (screen_copy() != before) faults |= 2;
    if (file_size("FULL.CFG") != -1) faults |= 4;
    if (box.x_min != 9 || box.z_max != 9) faults |= 8;  // refused before any corner is made
    return faults;
  });
  EXPECT_EQ(status, 0);
}

}  // namespace
