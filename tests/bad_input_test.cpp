// Outside input, one table per routine that takes a name: each row a situation
// on disk (missing file, a directory in its place, empty, one byte, short, longer
// than expected, names at and past the 80-character buffer, no dot, several dots,
// a path into a missing directory), its result code, the failure reason it
// records, and a check that nothing else changed: the screen, the view state,
// the caller's variables and every other file, byte for byte.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <cstdio>
#include <map>
#include <string>
#include <sys/stat.h>
#include <vector>

#include <surfkit/files/codec.h>
#include <surfkit/files/image_file.h>
#include <surfkit/files/settings_file.h>
#include <surfkit/render/renderers.h>
#include "support/fixtures.h"
#include <surfkit/view/failure.h>
#include <surfkit/view/view_state.h>

using namespace surfkit;
using namespace surfkit_test;

namespace {

using Bytes = std::vector<unsigned char>;

// Every file below the working directory with its bytes; directories as "/".
std::map<std::string, std::string> tree(const std::string& dir = ".") {
  std::map<std::string, std::string> out;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d)) {
      const std::string name = e->d_name;
      if (name == "." || name == "..") continue;
      const std::string path = dir + "/" + name;
      struct stat st;
      if (lstat(path.c_str(), &st) != 0) continue;
      if (S_ISDIR(st.st_mode)) {
        out[path] = "/";
        for (auto& [k, v] : tree(path)) out[k] = v;
      } else {
        const Bytes b = read_file(path);
        out[path] = std::string(b.begin(), b.end());
      }
    }
    closedir(d);
  }
  return out;
}

// All 27 view-state Reals in their file bytes, so that a NaN compares too.
Bytes view_bytes() {
  const ViewState& s = view_state;
  const Real fields[] = {s.eye_distance, s.plane_distance, s.scale, s.steps_u, s.steps_v, s.sample_step,
                         s.view_dir.x, s.view_dir.y, s.view_dir.z, s.screen_cx, s.screen_cy, s.view_normal.x,
                         s.view_normal.y, s.view_normal.z, s.eye_point.x, s.eye_point.y, s.eye_point.z,
                         s.plane_point.x, s.plane_point.y, s.plane_point.z, s.plane_offset, s.up_axis.x,
                         s.up_axis.y, s.up_axis.z, s.right_axis.x, s.right_axis.y, s.right_axis.z};
  Bytes out(sizeof fields / sizeof fields[0] * real_bytes);
  for (std::size_t i = 0; i < sizeof fields / sizeof fields[0]; ++i) encode_real(fields[i], &out[i * real_bytes]);
  return out;
}

// What stands on disk before the call, at the name the routine derives.
enum class Setup { nothing, directory, bytes };

struct Situation {
  const char* what;
  std::string name;  // as the caller passes it
  std::string path;  // the file it names ("" when the name is refused)
  Setup setup;
  std::size_t size;  // for Setup::bytes
  int open_error;    // the system's reason when the routine opens the file to read it; 0: it opens
  int create_error;  // the same when it creates the file
};

const std::string long_ok(75, 'n');   // 75 + ".EXT" fills the 79 characters
const std::string long_bad(76, 'n');  // one more does not fit

std::vector<Situation> situations(const std::string& ext, std::size_t expected) {
  return {
      {"missing file", "PIC", "PIC" + ext, Setup::nothing, 0, ENOENT, 0},
      {"directory in its place", "PIC", "PIC" + ext, Setup::directory, 0, EISDIR, EISDIR},
      {"empty file", "PIC", "PIC" + ext, Setup::bytes, 0, 0, 0},
      {"one-byte file", "PIC", "PIC" + ext, Setup::bytes, 1, 0, 0},
      {"short file", "PIC", "PIC" + ext, Setup::bytes, expected / 2, 0, 0},
      {"longer file", "PIC", "PIC" + ext, Setup::bytes, expected + 100, 0, 0},
      {"name at the limit", long_ok, long_ok + ext, Setup::bytes, expected, 0, 0},
      {"name past the limit", long_bad, "", Setup::bytes, expected, ENAMETOOLONG, ENAMETOOLONG},
      {"name with several dots", "A.B.C", "A" + ext, Setup::bytes, expected, 0, 0},
      {"path into a missing directory", "nodir/PIC", "", Setup::nothing, 0, ENOENT, ENOENT},
  };
}

// The reason a routine that refuses the row records: a name that does not fit
// is named whole, any other file by the name cut at its first dot plus ext.
std::string expected_reason(const std::string& routine, const std::string& verb, const Situation& s,
                            const std::string& ext, int error) {
  if (error == ENAMETOOLONG) return routine + ": cannot use the name " + s.name + ": " + std::strerror(error);
  return routine + ": " + verb + " " + s.name.substr(0, s.name.find('.')) + ext + ": " + std::strerror(error);
}

// A recognisable byte pattern for file contents: low colours, no end mark.
Bytes content(std::size_t n) {
  Bytes b(n);
  for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<unsigned char>(1 + i % 13);
  return b;
}

// A whole settings file holds a view a renderer can use (load_settings refuses
// others), unlike the view at hand: saved from it with another scale and grid.
Bytes settings_content(std::size_t n) {
  const ViewState keep = view_state;
  view_state.scale = 33;
  view_state.steps_u = 7;
  save_settings("PREPARED", {1, 2, 3, 4, 5, 6, 7, 8}, 9, {}, {});
  view_state = keep;
  Bytes bytes = read_file("PREPARED.CFG");
  std::remove("PREPARED.CFG");
  const Bytes tail = content(n - bytes.size());
  bytes.insert(bytes.end(), tail.begin(), tail.end());
  return bytes;
}

void prepare(const Situation& s) {
  if (s.setup == Setup::directory) mkdir(s.path.c_str(), 0755);
  const bool settings = s.path.size() > 4 && s.path.compare(s.path.size() - 4, 4, ".CFG") == 0;
  const Bytes bytes =
      settings && s.size >= std::size_t(settings_file_bytes) ? settings_content(s.size) : content(s.size);
  if (s.setup == Setup::bytes) write_file(s.path.empty() ? long_bad + ".X" : s.path, bytes);
  // A bystander file that no routine may touch.
  write_file("OTHER.BIN", content(50));
}

struct Before {
  std::map<std::string, std::string> files;
  Bytes screen, view;
};

Before take() { return {tree(), screen_copy(), view_bytes()}; }

class BadInputTest : public ScreenTest {
 protected:
  bool reset_view = true;  // the renderers' rows set their own view
  // Runs one situation in a fresh directory; call returns the result code.
  template <class Call, class Check>
  void row(const Situation& s, Call call, Check check) {
    SCOPED_TRACE(s.what);
    ScratchDir dir;
    if (reset_view) view_state = ViewState{};
    prepare(s);
    // A screen with something on it, so that an unwanted repaint shows.
    for (int y = 0; y < 480; y += 7)
      for (int x = 0; x < 640; x += 5) putpixel(x, y, 11);
    const Before before = take();
    clear_failure();
    const int result = call(s);
    check(s, result, before);
  }
};

void expect_only_changed(const Before& before, const std::vector<std::string>& changed, bool screen, bool view) {
  const auto after = tree();
  for (const auto& [path, bytes] : before.files) {
    bool allowed = false;
    for (const std::string& c : changed) allowed |= path == "./" + c;
    if (!allowed) {
      ASSERT_TRUE(after.count(path)) << path << " vanished";
      EXPECT_TRUE(after.at(path) == bytes) << path << " changed";
    }
  }
  for (const auto& [path, bytes] : after) {
    bool allowed = before.files.count(path) > 0;
    for (const std::string& c : changed) allowed |= path == "./" + c;
    EXPECT_TRUE(allowed) << path << " appeared";
  }
  if (!screen) {
    EXPECT_TRUE(screen_copy() == before.screen) << "screen changed";
  }
  if (!view) {
    EXPECT_TRUE(view_bytes() == before.view) << "view state changed";
  }
}

TEST_F(BadInputTest, LoadImage) {
  for (const Situation& s : situations(".IMG", 307200)) {
    row(s, [](const Situation& s) { return load_image(s.name.c_str()); },
        [](const Situation& s, int result, const Before& before) {
          const bool readable = s.setup == Setup::bytes && !s.path.empty();
          EXPECT_EQ(result, readable ? 1 : 0);
          EXPECT_EQ(failure_reason(),
                    readable ? "" : expected_reason("load_image", "cannot open", s, ".IMG", s.open_error));
          expect_only_changed(before, {}, readable && s.size > 0, false);
          if (readable) {  // the file's bytes stand in the first pixels, the rest is as it was
            const Bytes file = content(s.size), screen = screen_copy();
            for (std::size_t k = 0; k < 307200; ++k)
              ASSERT_EQ(screen[k], k < s.size ? file[k] : before.screen[k]) << "pixel " << k;
          }
        });
  }
}

TEST_F(BadInputTest, LoadSettings) {
  for (const Situation& s : situations(".CFG", settings_file_bytes)) {
    row(s,
        [](const Situation& s) {
          SurfaceStyle style = {1, 2, 3, 4, 5, 6, 7, 8};
          Word box_color = 9;
          Box box = {1, 2, 3, 4, 5, 6};
          CornerDistances d = {};
          const Word r = load_settings(s.name.c_str(), style, box_color, box, d);
          const bool untouched = style.front_edge == 1 && style.back_pattern == 8 && box_color == 9 &&
                                 box.x_min == 1 && box.z_max == 6 && d.max_corner_distance == 0;
          return r == 1 ? 1 : (untouched ? 0 : 99);  // 99: refused but the caller's values changed
        },
        [](const Situation& s, int result, const Before& before) {
          const bool whole = s.setup == Setup::bytes && !s.path.empty() && s.size >= std::size_t(settings_file_bytes);
          EXPECT_EQ(result, whole ? 1 : 0);
          std::string reason;  // none when the load succeeds
          if (s.open_error != 0)
            reason = expected_reason("load_settings", "cannot open", s, ".CFG", s.open_error);
          else if (!whole)
            reason = "load_settings: no whole settings file in " + s.path;
          EXPECT_EQ(failure_reason(), reason);
          expect_only_changed(before, {}, false, whole);
          if (whole) {
            EXPECT_FALSE(view_bytes() == before.view) << "a settings file sets the view";
          }
        });
  }
}

TEST_F(BadInputTest, SaveImage) {
  for (const Situation& s : situations(".IMG", 307200)) {
    row(s, [](const Situation& s) { return save_image(s.name.c_str()); },
        [](const Situation& s, int result, const Before& before) {
          const bool can = !s.path.empty() && s.setup != Setup::directory;
          EXPECT_EQ(result, can ? 1 : 0);
          EXPECT_EQ(failure_reason(),
                    can ? "" : expected_reason("save_image", "cannot create", s, ".IMG", s.create_error));
          expect_only_changed(before, can ? std::vector<std::string>{s.path} : std::vector<std::string>{}, false,
                              false);
          if (can) {
    EXPECT_TRUE(read_file(s.path) == before.screen);
  }
        });
  }
}

TEST_F(BadInputTest, SaveSettings) {
  for (const Situation& s : situations(".CFG", settings_file_bytes)) {
    row(s,
        [](const Situation& s) {
          return save_settings(s.name.c_str(), {1, 2, 3, 4, 5, 6, 7, 8}, 9, {1, 2, 3, 4, 5, 6}, {});
        },
        [](const Situation& s, int result, const Before& before) {
          const bool can = !s.path.empty() && s.setup != Setup::directory;
          EXPECT_EQ(result, can ? 1 : 0);
          EXPECT_EQ(failure_reason(),
                    can ? "" : expected_reason("save_settings", "cannot create", s, ".CFG", s.create_error));
          expect_only_changed(before, can ? std::vector<std::string>{s.path} : std::vector<std::string>{}, false,
                              false);
          if (can) {
    EXPECT_EQ(file_size(s.path), settings_file_bytes);
  }
        });
  }
}

Real plane_x(Real u, Real) { return u; }
Real plane_y(Real, Real v) { return v; }
Real plane_z(Real, Real) { return 0; }

void small_view() {
  view_state = ViewState{};
  view_state.view_dir = {1, 1, 1};
  setup_camera();
  view_state.screen_cx = 320;
  view_state.screen_cy = 240;
  view_state.steps_u = view_state.steps_v = 3;
}

TEST_F(BadInputTest, RenderTwoSurfaces) {
  reset_view = false;
  for (const Situation& s : situations(".DAT", 18 * 38)) {
    small_view();
    row(s,
        [](const Situation& s) {
          const SurfaceStyle st = {0, 0, 4, 0, 4, 0, 255, 85};
          return render_two_surfaces(plane_x, plane_y, plane_z, 0, 1, 0, 1, st, plane_x, plane_y, plane_z, 2, 3,
                                     0, 1, st, s.name.c_str(), 7);
        },
        [](const Situation& s, int result, const Before& before) {
          const bool can = !s.path.empty() && s.setup != Setup::directory;
          EXPECT_EQ(result, can ? 1 : -1);
          EXPECT_EQ(failure_reason(),
                    can ? "" : expected_reason("render_two_surfaces", "cannot create", s, ".DAT", s.create_error));
          expect_only_changed(before, can ? std::vector<std::string>{s.path} : std::vector<std::string>{}, can,
                              false);
          if (can) {
    EXPECT_EQ(file_size(s.path), 18 * 38);
  }
        });
  }
}

TEST_F(BadInputTest, RenderSurface) {
  // The settings file shares the base name; its own situation is the same as the patch file's.
  reset_view = false;
  for (const Situation& s : situations(".DAT", 9 * 38)) {
    small_view();
    row(s,
        [](const Situation& s) {
          Box box = {1, 2, 3, 4, 5, 6};
          const Word r = render_surface(plane_x, plane_y, plane_z, 0, 1, 0, 1, box, {0, 0, 4, 0, 4, 0, 255, 85},
                                        s.name.c_str(), 7);
          if (r == -1 && !(box.x_min == 1 && box.z_max == 6)) return 99;  // creation failed yet the box changed
          return int(r);
        },
        [](const Situation& s, int result, const Before& before) {
          const bool can = !s.path.empty() && s.setup != Setup::directory;
          EXPECT_EQ(result, can ? 1 : -1);
          EXPECT_EQ(failure_reason(),
                    can ? "" : expected_reason("render_surface", "cannot create", s, ".DAT", s.create_error));
          const std::string cfg = can ? s.path.substr(0, s.path.size() - 4) + ".CFG" : "";
          expect_only_changed(before, can ? std::vector<std::string>{s.path, cfg} : std::vector<std::string>{},
                              can, false);
          if (can) {
            EXPECT_EQ(file_size(s.path), 9 * 38);
            EXPECT_EQ(file_size(cfg), settings_file_bytes);
          }
        });
  }
}

}  // namespace
