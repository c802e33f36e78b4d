// Tests of save_settings and load_settings: every field at its offset, the round
// trip bit for bit, the refusal of short files, the name, failed writes.
#include <surfkit/files/settings_file.h>

#include <gtest/gtest.h>

#include <cfloat>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include <sys/wait.h>

#include "support/directory.h"
#include "support/fixtures.h"
#include <surfkit/files/codec.h>
#include <surfkit/view/failure.h>
#include <surfkit/view/projection.h>

namespace {

using surfkit::Box;
using surfkit::CornerDistances;
using surfkit::load_settings;
using surfkit::Real;
using surfkit::save_settings;
using surfkit::SurfaceStyle;
using surfkit::ViewState;
using surfkit::Word;
using surfkit_test::directory_names;
using surfkit_test::read_file;
using surfkit_test::write_file;
using Bytes = std::vector<unsigned char>;
using Names = std::vector<std::string>;

// The x87 keeps a long double in memory as exactly the file's 10 bytes (then
// padding), so its object bytes are an independent encoder for the test.
Bytes x87_bytes(Real value) {
  unsigned char bytes[sizeof(Real)];
  std::memcpy(bytes, &value, sizeof value);
  return Bytes(bytes, bytes + 10);
}

Bytes word_bytes(Word value) {
  const auto bits = static_cast<unsigned>(static_cast<std::uint16_t>(value));
  return {static_cast<unsigned char>(bits & 0xFF), static_cast<unsigned char>(bits >> 8)};
}

// One saved record: the caller's values and a view state.
struct Settings {
  SurfaceStyle style;
  Word box_color;
  Box box;
  CornerDistances distances;
};

// Values with distinct bytes everywhere: negative words, a full 64-bit
// significand, -0, the least subnormal, the greatest finite, infinity.
Settings sample_settings() {
  return {{1, -2, 300, -400, 0x7FFF, -0x7FFF - 1, 0x00AA, -1},
          -5,
          {Real(-0.0), 1, -Real(1) / 3, Real(0.1), std::numeric_limits<Real>::denorm_min(), LDBL_MAX},
          {Real(12345.678),
           {Real(1e-300), -Real(7) / 9, 2, Real(3.5), std::numeric_limits<Real>::infinity(), 6, 7, 8}}};
}

// The demo's left-half view, then screen values that setup_camera leaves alone.
void set_sample_view() {
  surfkit::view_state.view_dir = {2, 1, 1};
  surfkit::setup_camera();
  surfkit::view_state.screen_cx = 160;
  surfkit::view_state.screen_cy = 240;
  surfkit::view_state.scale = 25;
  surfkit::view_state.sample_step = Real(0.005);
  surfkit::view_state.steps_u = 50;
  surfkit::view_state.steps_v = 15;
}

struct RealField {
  const char* name;
  int offset;
  Real value;
};

// The 42 Reals with their offsets in the file, written out from the layout.
std::vector<RealField> real_fields(const Settings& s, const ViewState& v) {
  const Box& b = s.box;
  const Real* d = s.distances.corner_distance;
  return {{"x_min", 18, b.x_min},
          {"x_max", 28, b.x_max},
          {"y_min", 38, b.y_min},
          {"y_max", 48, b.y_max},
          {"z_min", 58, b.z_min},
          {"z_max", 68, b.z_max},
          {"max_corner_distance", 78, s.distances.max_corner_distance},
          {"d000", 88, d[0]},
          {"d001", 98, d[1]},
          {"d010", 108, d[2]},
          {"d011", 118, d[3]},
          {"d100", 128, d[4]},
          {"d101", 138, d[5]},
          {"d110", 148, d[6]},
          {"d111", 158, d[7]},
          {"eye_distance", 168, v.eye_distance},
          {"plane_distance", 178, v.plane_distance},
          {"view_normal.x", 188, v.view_normal.x},
          {"view_normal.y", 198, v.view_normal.y},
          {"view_normal.z", 208, v.view_normal.z},
          {"plane_offset", 218, v.plane_offset},
          {"up_axis.x", 228, v.up_axis.x},
          {"up_axis.y", 238, v.up_axis.y},
          {"up_axis.z", 248, v.up_axis.z},
          {"right_axis.x", 258, v.right_axis.x},
          {"right_axis.y", 268, v.right_axis.y},
          {"right_axis.z", 278, v.right_axis.z},
          {"view_dir.x", 288, v.view_dir.x},
          {"view_dir.y", 298, v.view_dir.y},
          {"view_dir.z", 308, v.view_dir.z},
          {"screen_cx", 318, v.screen_cx},
          {"screen_cy", 328, v.screen_cy},
          {"scale", 338, v.scale},
          {"sample_step", 348, v.sample_step},
          {"eye_point.x", 358, v.eye_point.x},
          {"eye_point.y", 368, v.eye_point.y},
          {"eye_point.z", 378, v.eye_point.z},
          {"plane_point.x", 388, v.plane_point.x},
          {"plane_point.y", 398, v.plane_point.y},
          {"plane_point.z", 408, v.plane_point.z},
          {"steps_u", 418, v.steps_u},
          {"steps_v", 428, v.steps_v}};
}

std::vector<Word> words(const Settings& s) {
  const SurfaceStyle& t = s.style;
  return {t.front_edge, t.back_edge, t.front_ink,     t.front_paper, t.back_ink,
          t.back_paper, t.front_pattern, t.back_pattern, s.box_color};
}

// Every word and Real of two records, compared bit for bit.
void expect_same(const Settings& want, const ViewState& want_view, const Settings& got, const ViewState& got_view) {
  EXPECT_EQ(words(want), words(got));
  const std::vector<RealField> a = real_fields(want, want_view), b = real_fields(got, got_view);
  for (std::size_t i = 0; i < a.size(); ++i) EXPECT_EQ(x87_bytes(a[i].value), x87_bytes(b[i].value)) << a[i].name;
}

Word save(const char* name, const Settings& s) {
  return save_settings(name, s.style, s.box_color, s.box, s.distances);
}

Word load(const char* name, Settings& s) { return load_settings(name, s.style, s.box_color, s.box, s.distances); }

class SettingsFileTest : public surfkit_test::FileTest {};

TEST_F(SettingsFileTest, EveryFieldAtItsOffset) {
  const Settings s = sample_settings();
  set_sample_view();
  ASSERT_EQ(1, save("PIC", s));
  const Bytes file = read_file("PIC.CFG");
  ASSERT_EQ(438u, file.size());

  const std::vector<Word> w = words(s);
  for (std::size_t i = 0; i < w.size(); ++i)
    EXPECT_EQ(word_bytes(w[i]), Bytes(file.begin() + 2 * i, file.begin() + 2 * i + 2)) << "word " << i;
  for (const RealField& f : real_fields(s, surfkit::view_state))
    EXPECT_EQ(x87_bytes(f.value), Bytes(file.begin() + f.offset, file.begin() + f.offset + 10)) << f.name;
  // x_max is 1: significand 0x8000000000000000, exponent 0x3FFF.
  EXPECT_EQ((Bytes{0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x3F}), Bytes(file.begin() + 28, file.begin() + 38));
}

// Load restores every value bit for bit into a view state at its start values,
// and the camera works at once: the same pixels without setup_camera. Bytes
// after the 438 are not read.
TEST_F(SettingsFileTest, RoundTripRestoresEveryValueAndTheProjection) {
  const Real points[][3] = {{0, 0, 0}, {1, 2, 3}, {-3, 0, 5}, {2.5, -4, -1}};
  for (const std::size_t trailing : {std::size_t{0}, std::size_t{12}}) {
    SCOPED_TRACE(trailing);
    const Settings saved = sample_settings();
    surfkit::view_state = ViewState{};
    set_sample_view();
    const ViewState saved_view = surfkit::view_state;
    std::vector<surfkit::ScreenPoint> pixels;
    for (const auto& p : points) {
      surfkit::ScreenPoint s;
      surfkit::world_to_screen(p[0], p[1], p[2], s.x, s.y);
      pixels.push_back(s);
    }
    ASSERT_EQ(1, save("PIC", saved));
    if (trailing) {
      Bytes file = read_file("PIC.CFG");
      file.insert(file.end(), trailing, 0xEE);
      write_file("PIC.CFG", file);
    }

    surfkit::view_state = ViewState{};
    Settings loaded = {{9, 9, 9, 9, 9, 9, 9, 9}, 9, {9, 9, 9, 9, 9, 9}, {9, {9, 9, 9, 9, 9, 9, 9, 9}}};
    ASSERT_EQ(1, load("PIC", loaded));
    expect_same(saved, saved_view, loaded, surfkit::view_state);
    for (std::size_t i = 0; i < pixels.size(); ++i) {
      surfkit::ScreenPoint s;
      surfkit::world_to_screen(points[i][0], points[i][1], points[i][2], s.x, s.y);
      EXPECT_EQ(pixels[i].x, s.x) << i;
      EXPECT_EQ(pixels[i].y, s.y) << i;
    }
  }
}

// A file shorter than 438 bytes is not a settings file: 0, and neither the
// destinations nor the view state change, not even in the values it holds.
TEST_F(SettingsFileTest, ShortOrMissingFileChangesNothing) {
  set_sample_view();
  ASSERT_EQ(1, save("FULL", sample_settings()));
  const Bytes full = read_file("FULL.CFG");
  const long lengths[] = {-1, 0, 1, 17, 18, 168, 300, 437};  // -1: no file
  for (const long length : lengths) {
    SCOPED_TRACE(length);
    std::remove("PIC.CFG");
    if (length >= 0) write_file("PIC.CFG", Bytes(full.begin(), full.begin() + length));
    surfkit::view_state = ViewState{};
    const ViewState before_view = surfkit::view_state;
    const Settings before = {{3, 3, 3, 3, 3, 3, 3, 3}, 3, {3, 3, 3, 3, 3, 3}, {3, {3, 3, 3, 3, 3, 3, 3, 3}}};
    Settings destinations = before;

    EXPECT_EQ(0, load("PIC", destinations));
    expect_same(before, before_view, destinations, surfkit::view_state);
  }
}

// The box and the corner distances load as stored, whatever their encoding, and
// a load followed by a save writes the file again byte for byte. Each of the 15
// Reals at offsets 18 to 158 gets one of the encodings, written here by hand.
TEST_F(SettingsFileTest, OddEncodingsInTheBoxAndDistancesSurviveLoadAndSave) {
  if (!surfkit::real_bytes_in_memory) GTEST_SKIP() << "long double is not the x87 format here";
  const Bytes encodings[] = {
      {0x00, 0x08, 0, 0, 0, 0, 0, 0xC0, 0xFF, 0x7F},  // quiet NaN, significand 0xC000000000000800
      {0x34, 0x12, 0, 0, 0, 0, 0, 0xC0, 0xFF, 0xFF},  // negative NaN with a payload
      {1, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x7F},        // signalling NaN
      {0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x7F},        // +infinity
      {0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0xFF},        // -infinity
      {0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x80},           // -0
      {1, 0, 0, 0, 0, 0, 0, 0, 0, 0},                 // the least denormal
      {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 0, 0x80},  // the greatest negative denormal
      {0, 0, 0, 0, 0, 0, 0, 0x80, 0x00, 0x00},        // pseudo-denormal
      {9, 0, 0, 0, 0, 0, 0, 0x80, 0x00, 0x80},        // negative pseudo-denormal
      {0, 0, 0, 0, 0, 0, 0, 0x40, 0xFF, 0x3F},        // unnormal
      {0, 0, 0, 0, 0, 0, 0, 0x00, 0x34, 0x12},        // unnormal, significand 0
      {0, 0, 0, 0, 0, 0, 0, 0x00, 0xFF, 0x7F},        // pseudo-infinity
      {5, 0, 0, 0, 0, 0, 0, 0x40, 0xFF, 0xFF},        // pseudo-NaN
      {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE, 0x7F},  // the greatest finite
  };
  set_sample_view();
  ASSERT_EQ(1, save("GOOD", sample_settings()));
  Bytes file = read_file("GOOD.CFG");
  for (std::size_t i = 0; i < std::size(encodings); ++i)
    std::copy(encodings[i].begin(), encodings[i].end(), file.begin() + 18 + 10 * static_cast<long>(i));
  write_file("ODD.CFG", file);

  Settings loaded = {};
  ASSERT_EQ(1, load("ODD", loaded));
  const std::vector<RealField> fields = real_fields(loaded, surfkit::view_state);
  for (std::size_t i = 0; i < std::size(encodings); ++i) EXPECT_EQ(encodings[i], x87_bytes(fields[i].value)) << fields[i].name;
  ASSERT_EQ(1, save("AGAIN", loaded));
  EXPECT_EQ(file, read_file("AGAIN.CFG"));
}

// A file whose view no renderer can use is refused: 0, and nothing changes. The
// view's fields are judged where projection and stepping read them; the box,
// the distances and plane_distance load as stored.
TEST_F(SettingsFileTest, ViewNoRendererCanUseIsRefused) {
  const Bytes nan = {0, 0, 0, 0, 0, 0, 0, 0xC0, 0xFF, 0x7F};
  const Bytes infinity = {0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0xFF};  // -infinity
  const Bytes unnormal = {0, 0, 0, 0, 0, 0, 0, 0x40, 0xFF, 0x3F};
  const Bytes pseudo_nan = {5, 0, 0, 0, 0, 0, 0, 0x40, 0xFF, 0x7F};
  const Bytes pseudo_denormal = {0, 0, 0, 0, 0, 0, 0, 0x80, 0x00, 0x00};  // the x87 reads it as a number
  const Bytes zero = x87_bytes(0), minus_zero = x87_bytes(-0.0L), half = x87_bytes(Real(0.5));
  const Bytes one = x87_bytes(1), huge = x87_bytes(Real(1.03e11));
  struct Case {
    const char* what;
    std::vector<std::pair<int, Bytes>> patches;  // offset, bytes
    Word want;
  };
  const Case cases[] = {
      {"NaN eye_distance", {{168, nan}}, 0},
      {"NaN view_normal.z", {{208, nan}}, 0},
      {"NaN plane_offset", {{218, nan}}, 0},
      {"infinite up_axis.y", {{238, infinity}}, 0},
      {"unnormal right_axis.x", {{258, unnormal}}, 0},
      {"NaN screen_cx", {{318, nan}}, 0},
      {"infinite screen_cy", {{328, infinity}}, 0},
      {"unnormal scale", {{338, unnormal}}, 0},
      {"NaN sample_step", {{348, nan}}, 0},
      {"pseudo-NaN eye_point.x", {{358, pseudo_nan}}, 0},
      {"infinite plane_point.z", {{408, infinity}}, 0},
      {"steps_u 0.5", {{418, half}}, 0},
      {"steps_v 0", {{428, zero}}, 0},
      {"NaN steps_v", {{428, nan}}, 0},
      {"view_dir zero", {{288, zero}, {298, zero}, {308, zero}}, 0},
      {"view_dir minus zero", {{288, minus_zero}, {298, zero}, {308, minus_zero}}, 0},
      // Usable, however odd:
      {"steps 1", {{418, one}, {428, one}}, 1},
      {"a huge step count (the renderer judges its room)", {{428, huge}}, 1},
      {"view_dir along one axis", {{288, zero}, {298, zero}, {308, one}}, 1},
      {"pseudo-denormal screen_cx", {{318, pseudo_denormal}}, 1},
      {"NaN plane_distance, read only by setup_camera", {{178, nan}}, 1},
      {"NaN box and distances", {{18, nan}, {68, nan}, {78, infinity}, {158, unnormal}}, 1},
  };
  set_sample_view();
  ASSERT_EQ(1, save("GOOD", sample_settings()));
  const Bytes good = read_file("GOOD.CFG");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes file = good;
    for (const auto& [offset, bytes] : c.patches) std::copy(bytes.begin(), bytes.end(), file.begin() + offset);
    write_file("PIC.CFG", file);
    surfkit::view_state = ViewState{};
    const ViewState before_view = surfkit::view_state;
    const Settings before = {{3, 3, 3, 3, 3, 3, 3, 3}, 3, {3, 3, 3, 3, 3, 3}, {3, {3, 3, 3, 3, 3, 3, 3, 3}}};
    Settings got = before;
    surfkit::clear_failure();
    ASSERT_EQ(c.want, load("PIC", got));
    if (c.want == 0) {
      expect_same(before, before_view, got, surfkit::view_state);
      EXPECT_STREQ("load_settings: no usable view in PIC.CFG", surfkit::failure_reason());
    } else {
      // Loaded as stored, bit for bit.
      ASSERT_EQ(1, save("AGAIN", got));
      EXPECT_EQ(file, read_file("AGAIN.CFG"));
    }
  }
}

TEST_F(SettingsFileTest, NameCutAtFirstDotAndCallerStringKept) {
  char name[] = "PIC.X";
  ASSERT_EQ(1, save_settings(name, sample_settings().style, 0, {}, {}));
  EXPECT_STREQ("PIC.X", name);
  EXPECT_EQ(Names{"PIC.CFG"}, directory_names());
  EXPECT_EQ(438, surfkit_test::file_size("PIC.CFG"));
}

// A save that cannot write all 438 bytes returns 0 and leaves the previous file
// as it was (or no file), with no temporary file beside it.
TEST_F(SettingsFileTest, FailedWriteReturnsZeroAndKeepsOldFile) {
  Bytes old_file(438);
  for (std::size_t i = 0; i < old_file.size(); ++i) old_file[i] = static_cast<unsigned char>(i * 7);
  for (const bool had_file : {true, false}) {
    SCOPED_TRACE(had_file ? "old_file" : "no_old_file");
    surfkit_test::ScratchDir case_dir;
    if (had_file) write_file("PIC.CFG", old_file);
    // 0: refused with the reason a file size limit gives (EFBIG); 1: saved; 2: another reason.
    const int result = surfkit_test::run_with_file_size_limit(200, [] {
      if (save("PIC", sample_settings()) != 0) return 1;
      return std::strcmp(surfkit::failure_reason(), "save_settings: cannot write PIC.CFG: File too large") ? 2 : 0;
    });
    EXPECT_EQ(0, result);
    if (had_file) {
      EXPECT_EQ(old_file, read_file("PIC.CFG"));
      EXPECT_EQ(Names{"PIC.CFG"}, directory_names());
    } else {
      EXPECT_EQ(Names{}, directory_names());
    }
  }
}

// With the file-size signal at its default (a shell's ulimit -f 0), the save
// ends the process at its first write and leaves nothing behind: no temporary
// file, the old settings file as it was.
TEST_F(SettingsFileTest, FileSizeSignalLeavesNoTemporaryFile) {
  const Bytes old_file(438, 0x42);
  write_file("PIC.CFG", old_file);
  const int status = surfkit_test::run_with_default_signals(0, [] { return save("PIC", sample_settings()); });
  ASSERT_TRUE(WIFSIGNALED(status)) << status;
  EXPECT_EQ(SIGXFSZ, WTERMSIG(status));
  EXPECT_EQ(old_file, read_file("PIC.CFG"));
  EXPECT_EQ(Names{"PIC.CFG"}, directory_names());
}

}  // namespace
