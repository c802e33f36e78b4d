// surfimg_test.cpp: the image tool run as a user runs it, headless: each row of
// the table gives the files before, the command line, and the exit status, the
// message and the files after; PNGs are decoded here with libpng and compared
// pixel by pixel with the image bytes taken through the palette.
#include <gtest/gtest.h>

#ifdef SURFIMG_PROGRAM

#include <png.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <surfkit/platform/graphics.h>
#include <surfkit/platform/palette.h>
#include "support/fixtures.h"

namespace {

using Bytes = std::vector<unsigned char>;
constexpr int width = surfkit::frame_width, height = surfkit::frame_height;
constexpr long screen_bytes = long{width} * height;

// ---- Inputs -----------------------------------------------------------------

// Every byte value but the end mark, so that neighbours differ, bytes 16..127
// and the "negative" bytes above 127 all occur.
unsigned char pattern_byte(long k) { return static_cast<unsigned char>((k % width * 7 + k / width * 13) % 255); }

Bytes pattern_image(long size) {
  Bytes bytes(static_cast<std::size_t>(size));
  for (long k = 0; k < size; ++k) bytes[static_cast<std::size_t>(k)] = pattern_byte(k);
  return bytes;
}

Bytes with_end_mark_at(long k) {
  Bytes bytes = pattern_image(screen_bytes);
  bytes[static_cast<std::size_t>(k)] = 255;
  return bytes;
}

Bytes text(const char* s) { return Bytes(s, s + std::strlen(s)); }

// The colour indices the image file paints on a cleared screen, worked out from
// the file layout: byte k is pixel (k mod 640, k div 640) up to the first 255
// or the file's end, only its low 4 bits count, the rest stays colour 0.
std::vector<int> expected_screen(const Bytes& file) {
  std::vector<int> screen(static_cast<std::size_t>(screen_bytes), 0);
  for (std::size_t k = 0; k < file.size() && k < screen.size() && file[k] != 255; ++k) screen[k] = file[k] % 16;
  return screen;
}

// ---- Running the tool ---------------------------------------------------------

struct ToolRun {
  int status = -1;  // exit status; -1 when the tool did not exit normally
  std::string out, err;
};

std::string slurp(std::FILE* f) {
  std::string s;
  std::rewind(f);
  for (int c; (c = std::fgetc(f)) != EOF;) s += static_cast<char>(c);
  std::fclose(f);
  return s;
}

// Runs surfimg with args in the working directory, with no display; with a
// file-size limit when limit_bytes > 0 (SIGXFSZ ignored, so writes fail EFBIG).
ToolRun run_surfimg(const std::vector<std::string>& args, long limit_bytes = 0) {
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(fileno(out), 1);
    dup2(fileno(err), 2);
    for (const char* var : {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}) unsetenv(var);
    if (limit_bytes > 0) {
      std::signal(SIGXFSZ, SIG_IGN);
      const rlimit lim = {static_cast<rlim_t>(limit_bytes), static_cast<rlim_t>(limit_bytes)};
      setrlimit(RLIMIT_FSIZE, &lim);
    }
    std::vector<char*> argv = {const_cast<char*>(SURFIMG_PROGRAM)};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // Standard input at its end: a show that did open a window would not hang.
    if (std::freopen("/dev/null", "r", stdin) == nullptr) _exit(127);
    execv(argv[0], argv.data());
    _exit(127);
  }
  ToolRun run;
  int status = 0;
  if (pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status)) run.status = WEXITSTATUS(status);
  run.out = slurp(out);
  run.err = slurp(err);
  return run;
}

// Every file and folder under the working directory, hidden ones included;
// folders end in '/'.
std::set<std::string> files_here() {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(".")) {
    std::string name = std::filesystem::relative(entry.path(), ".").string();
    names.insert(entry.is_directory() ? name + "/" : name);
  }
  return names;
}

// ---- Reading a PNG ---------------------------------------------------------------

struct Decoded {
  bool ok = false;
  bool indexed = false;  // the file stores palette indices
  unsigned width = 0, height = 0, palette_size = 0;
  std::vector<unsigned char> rgb;  // 3 bytes a pixel, rows from the top
};

Decoded decode_png(const std::string& path) {
  Decoded d;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return d;
  d.indexed = (image.format & PNG_FORMAT_FLAG_COLORMAP) != 0;
  d.palette_size = image.colormap_entries;
  d.width = image.width;
  d.height = image.height;
  image.format = PNG_FORMAT_RGB;
  d.rgb.resize(PNG_IMAGE_SIZE(image));
  d.ok = png_image_finish_read(&image, nullptr, d.rgb.data(), 0, nullptr) != 0;
  png_image_free(&image);
  return d;
}

// The PNG at path shows screen, each pixel as a scale x scale block of its palette colour.
void expect_png_shows(const std::string& path, const std::vector<int>& screen, unsigned scale) {
  const Decoded png = decode_png(path);
  ASSERT_TRUE(png.ok) << path << " does not decode";
  EXPECT_TRUE(png.indexed);
  EXPECT_LE(png.palette_size, 16u);
  ASSERT_EQ(png.width, width * scale);
  ASSERT_EQ(png.height, height * scale);
  long wrong = 0;
  for (unsigned y = 0; y < png.height; ++y) {
    for (unsigned x = 0; x < png.width; ++x) {
      const surfkit::PaletteColor want = surfkit::default_palette[screen[(y / scale) * width + x / scale]];
      const unsigned char* got = &png.rgb[(std::size_t{y} * png.width + x) * 3];
      if (got[0] != want.r || got[1] != want.g || got[2] != want.b) {
        if (++wrong <= 3) ADD_FAILURE() << "pixel (" << x << ", " << y << ") of " << path << " has the wrong colour";
      }
    }
  }
  EXPECT_EQ(wrong, 0);
}

// ---- The table ---------------------------------------------------------------

struct FileSpec {
  std::string path;  // a folder when it ends in '/'
  Bytes bytes;
};

enum class Message { none, one_line };

struct Case {
  const char* name;
  std::vector<FileSpec> before;
  std::vector<std::string> args;
  int status;
  Message message;            // what standard error holds
  const char* message_has;    // a piece that line must contain
  std::set<std::string> after;  // every file afterwards (no stray temporary files)
  std::string png = "";       // a PNG to decode, showing the image named by source
  std::string source = "";
  unsigned scale = 1;
  long size_limit = 0;        // run under this file-size limit
};

const Bytes whole = pattern_image(screen_bytes);
const Bytes old_png = text("an older picture");

const Case cases[] = {
    {"good_image", {{"a.img", whole}}, {"png", "a.img", "out.png"}, 0, Message::none, "",
     {"a.img", "out.png"}, "out.png", "a.img"},
    {"good_image_scale_2", {{"a.img", whole}}, {"png", "a.img", "big.png", "--scale", "2"}, 0, Message::none, "",
     {"a.img", "big.png"}, "big.png", "a.img", 2},
    {"existing_output_replaced", {{"a.img", whole}, {"out.png", old_png}}, {"png", "a.img", "out.png"}, 0,
     Message::none, "", {"a.img", "out.png"}, "out.png", "a.img"},
    // derive_file_name would cut both names at "dir.v2"; the tool takes them as typed.
    {"dots_in_folder_names", {{"dir.v2/", {}}, {"dir.v2/pic.data.img", whole}, {"out.d/", {}}},
     {"png", "--scale=3", "./dir.v2/pic.data.img", "./out.d/x.y.png"}, 0, Message::none, "",
     {"dir.v2/", "dir.v2/pic.data.img", "out.d/", "out.d/x.y.png"}, "out.d/x.y.png", "dir.v2/pic.data.img", 3},
    {"end_mark_ends_picture", {{"m.img", with_end_mark_at(10)}}, {"png", "m.img", "out.png"}, 0, Message::none, "",
     {"m.img", "out.png"}, "out.png", "m.img"},
    {"bytes_past_screen_ignored", {{"l.img", pattern_image(screen_bytes + 3 * width)}}, {"png", "l.img", "out.png"},
     0, Message::none, "", {"l.img", "out.png"}, "out.png", "l.img"},
    {"short_image_warns", {{"s.img", pattern_image(1000)}}, {"png", "s.img", "out.png"}, 0, Message::one_line,
     "s.img", {"s.img", "out.png"}, "out.png", "s.img"},
    {"empty_image_warns", {{"e.img", {}}}, {"png", "e.img", "out.png"}, 0, Message::one_line, "e.img",
     {"e.img", "out.png"}, "out.png", "e.img"},
    {"missing_file", {{"out.png", old_png}}, {"png", "missing.img", "out.png"}, 1, Message::one_line, "missing.img",
     {"out.png"}},
    {"directory_as_image", {{"pics/", {}}}, {"png", "pics", "out.png"}, 1, Message::one_line, "directory",
     {"pics/"}},
    // Root may write anywhere, but never below a regular file.
    {"output_inside_regular_file", {{"a.img", whole}}, {"png", "a.img", "a.img/out.png"}, 1, Message::one_line,
     "a.img/out.png", {"a.img"}},
    {"output_is_directory", {{"a.img", whole}, {"out.png/", {}}}, {"png", "a.img", "out.png"}, 1, Message::one_line,
     "out.png", {"a.img", "out.png/"}},
    {"disk_full_keeps_old_output", {{"a.img", whole}, {"out.png", old_png}},
     {"png", "a.img", "out.png", "--scale", "8"}, 1, Message::one_line, "out.png", {"a.img", "out.png"}, "", "", 1,
     1000},
    {"output_is_input", {{"a.img", whole}}, {"png", "a.img", "a.img"}, 1, Message::one_line, "image file itself",
     {"a.img"}},
    {"output_is_input_by_other_name", {{"a.img", whole}}, {"png", "a.img", "./a.img"}, 1, Message::one_line,
     "image file itself", {"a.img"}},
    {"scale_zero", {{"a.img", whole}}, {"png", "a.img", "out.png", "--scale", "0"}, 2, Message::one_line, "--scale",
     {"a.img"}},
    {"scale_too_big", {{"a.img", whole}}, {"png", "a.img", "out.png", "--scale", "17"}, 2, Message::one_line,
     "--scale", {"a.img"}},
    {"scale_not_whole", {{"a.img", whole}}, {"png", "a.img", "out.png", "--scale=2.5"}, 2, Message::one_line,
     "--scale", {"a.img"}},
    {"scale_missing", {{"a.img", whole}}, {"png", "a.img", "out.png", "--scale"}, 2, Message::one_line, "--scale",
     {"a.img"}},
    {"unknown_option", {{"a.img", whole}}, {"png", "a.img", "out.png", "--frob"}, 2, Message::one_line, "--frob",
     {"a.img"}},
    {"unknown_command", {{"a.img", whole}}, {"jpeg", "a.img", "out.png"}, 2, Message::one_line, "jpeg", {"a.img"}},
    {"operand_missing", {{"a.img", whole}}, {"png", "a.img"}, 2, Message::one_line, "png", {"a.img"}},
    {"no_arguments", {}, {}, 2, Message::one_line, "--help", {}},
    {"show_headless", {{"a.img", whole}}, {"show", "a.img"}, 1, Message::one_line, "window", {"a.img"}},
    {"show_missing_file", {}, {"show", "missing.img"}, 1, Message::one_line, "missing.img", {}},
    {"show_with_scale", {{"a.img", whole}}, {"show", "a.img", "--scale", "2"}, 2, Message::one_line, "--scale",
     {"a.img"}},
};

TEST(SurfimgTest, CommandLineTable) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    surfkit_test::ScratchDir dir;
    for (const FileSpec& f : c.before) {
      if (f.path.back() == '/')
        std::filesystem::create_directory(f.path);
      else
        surfkit_test::write_file(f.path, f.bytes);
    }

    const ToolRun run = run_surfimg(c.args, c.size_limit);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.out, "");
    if (c.message == Message::none) {
      EXPECT_EQ(run.err, "");
    } else {
      EXPECT_EQ(run.err.rfind("surfimg: ", 0), 0u) << run.err;
      EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
      EXPECT_TRUE(!run.err.empty() && run.err.back() == '\n') << run.err;
      EXPECT_NE(run.err.find(c.message_has), std::string::npos) << run.err;
    }
    EXPECT_EQ(files_here(), c.after);

    // A file the run failed to replace still holds what it held.
    if (c.status != 0) {
      for (const FileSpec& f : c.before) {
        if (f.path.back() != '/') {
          EXPECT_EQ(surfkit_test::read_file(f.path), f.bytes) << f.path;
        }
      }
    }

    if (!c.png.empty()) {
      const Bytes* source = nullptr;
      for (const FileSpec& f : c.before) {
        if (f.path == c.source) source = &f.bytes;
      }
      ASSERT_NE(source, nullptr);
      expect_png_shows(c.png, expected_screen(*source), c.scale);
    }
  }
}

// An output that reaches the input through a link, either way round, is refused
// with the input untouched; so is standard output sent into the input.
TEST(SurfimgTest, OutputThatIsTheInputIsRefused) {
  surfkit_test::ScratchDir dir;
  surfkit_test::write_file("a.img", whole);
  ASSERT_EQ(symlink("a.img", "link.png"), 0);
  ASSERT_EQ(symlink("a.img", "link.img"), 0);
  ASSERT_EQ(link("a.img", "hard.png"), 0);
  const std::vector<std::vector<std::string>> commands = {
      {"png", "a.img", "link.png"}, {"png", "link.img", "a.img"}, {"png", "a.img", "hard.png"}};
  for (const auto& args : commands) {
    SCOPED_TRACE(args[1] + " " + args[2]);
    const ToolRun run = run_surfimg(args);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("image file itself"), std::string::npos) << run.err;
    EXPECT_EQ(surfkit_test::read_file("a.img"), whole);
  }
}

// "-" writes the PNG to standard output and no file.
TEST(SurfimgTest, DashWritesStandardOutput) {
  surfkit_test::ScratchDir dir;
  surfkit_test::write_file("a.img", whole);
  const ToolRun run = run_surfimg({"png", "a.img", "-", "--scale", "2"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(files_here(), std::set<std::string>{"a.img"});
  surfkit_test::write_file("stdout.png", Bytes(run.out.begin(), run.out.end()));
  expect_png_shows("stdout.png", expected_screen(whole), 2);
}

// The warning on a short file says what is wrong: only that case warns.
TEST(SurfimgTest, OnlyShortFilesWarn) {
  surfkit_test::ScratchDir dir;
  surfkit_test::write_file("whole.img", whole);
  surfkit_test::write_file("short.img", pattern_image(screen_bytes - 1));
  EXPECT_EQ(run_surfimg({"png", "whole.img", "w.png"}).err, "");
  const ToolRun run = run_surfimg({"png", "short.img", "s.png"});
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.err.find("warning"), std::string::npos) << run.err;
}

TEST(SurfimgTest, HelpPrintsUsageAndScaleBounds) {
  for (const char* flag : {"--help", "-h"}) {
    SCOPED_TRACE(flag);
    const ToolRun run = run_surfimg({flag});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_NE(run.out.find("usage: surfimg png IMAGE OUT.png [--scale N]"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("surfimg show IMAGE"), std::string::npos);
    EXPECT_NE(run.out.find("from 1 to 16"), std::string::npos);
  }
  // Anywhere on the line, even after a wrong option.
  EXPECT_EQ(run_surfimg({"png", "--frob", "--help"}).status, 0);
}

// The largest enlargement is accepted and written at its full size, 10240 x 7680.
TEST(SurfimgTest, LargestScale) {
  surfkit_test::ScratchDir dir;
  surfkit_test::write_file("a.img", whole);
  const ToolRun run = run_surfimg({"png", "a.img", "huge.png", "--scale", "16"});
  ASSERT_EQ(run.status, 0) << run.err;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_file(&image, "huge.png"));
  EXPECT_EQ(image.width, 16u * width);
  EXPECT_EQ(image.height, 16u * height);
  png_image_free(&image);
}

}  // namespace

#else

TEST(SurfimgTest, NotBuilt) { GTEST_SKIP() << "surfimg is not built (no libpng)"; }

#endif
