// scene_render_test.cpp: render_scene on small scenes: where the layers draw
// (a layer's centre is its own), the colour every render starts from, where its
// files go (the current directory, an output directory, or nowhere), the checks
// made before anything is drawn, and what it leaves of the process's settings.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <surfkit/platform/graphics.h>
#include <surfkit/platform/workers.h>
#include <surfkit/scene/scene.h>
#include "support/directory.h"
#include "support/fixtures.h"

using namespace surfkit;
using namespace surfkit_test;

namespace {

const std::string surface_s =
    "[surfaces.s]\n"
    "x = \"u\"\n"
    "y = \"v\"\n"
    "z = \"u*v\"\n"
    "u = [0, 1]\n"
    "v = [0, 1]\n";

Scene load(const std::string& text) {
  Scene scene;
  std::vector<std::string> errors;
  EXPECT_TRUE(load_scene_text(text, "t.toml", {}, scene, errors)) << (errors.empty() ? "" : errors[0]);
  return scene;
}

// How many pixels of the screen show color.
int pixels_of(Word color) {
  int count = 0;
  for (int y = 0; y < frame_height; ++y)
    for (int x = 0; x < frame_width; ++x) count += getpixel(static_cast<Word>(x), static_cast<Word>(y)) == color;
  return count;
}

class SceneRenderTest : public FileTest {};

// Seen along the x-axis, the world origin projects to the picture plane's origin
// exactly (up is z, right is y), so it is drawn at the centre in force: the
// [view]'s, or the layer's own for that layer only.
const std::string along_x = "[view]\ndirection = [1, 0, 0]\n";

TEST_F(SceneRenderTest, ALayersCentreIsItsOwn) {
  const Scene scene = load("[view]\ndirection = [1, 0, 0]\ncenter = [100, 50]\n" + surface_s +
                           "[[layers]]\nkind = \"point\"\ncolor = \"red\"\n"
                           "[[layers]]\nkind = \"point\"\ncolor = \"green\"\ncenter = [400, 300]\n"
                           "[[layers]]\nkind = \"point\"\ncolor = \"blue\"\nx = 0\n");
  ASSERT_TRUE(render_scene(scene, {}));
  EXPECT_EQ(getpixel(400, 300), 2);
  EXPECT_EQ(getpixel(100, 50), 1) << "the third layer is back at the view's centre, over the first";
}

// Every render starts in colour 15, as graphics start-up leaves it; a layer
// without a colour draws in the one current, and an axes layer's label colour
// is made current first.
TEST_F(SceneRenderTest, EveryRenderStartsInColour15) {
  const Scene scene = load(along_x + surface_s + "[[layers]]\nkind = \"point\"\ncenter = [30, 30]\n"
                                       "[[layers]]\nkind = \"axes\"\nlength = 0\ncolor = 4\nlabel_color = 9\n"
                                       "[[layers]]\nkind = \"point\"\ncenter = [20, 20]\n");
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    closegraph();
    int driver = detect_driver, mode = 0;
    initgraph(&driver, &mode, "");
    setcolor(3);
    ASSERT_TRUE(render_scene(scene, {}));
    EXPECT_EQ(getpixel(30, 30), 15);
    const Word origin = getpixel(320, 240);
    EXPECT_TRUE(origin == 4 || origin == 9) << "the axes of length 0, perhaps under a label: " << origin;
    EXPECT_EQ(getpixel(20, 20), 9) << "the labels' colour stays current after the axes";
  }
}

TEST_F(SceneRenderTest, FilesGoToTheCurrentOrTheOutputDirectory) {
  const Scene scene = load(surface_s + "[[layers]]\nkind = \"shaded\"\nsurface = \"s\"\nfiles = \"PIC.X\"\n"
                                       "steps = [2, 2]\n[output]\nimage = \"PIC\"\npng = \"pic.png\"\n");
  ASSERT_TRUE(render_scene(scene, {}));
  EXPECT_EQ(directory_names(), (std::vector<std::string>{"PIC.CFG", "PIC.DAT", "PIC.IMG", "pic.png"}));
  EXPECT_EQ(file_size("PIC.DAT"), 2 * 2 * 38);

  mkdir("out", 0755);
  RenderOptions options;
  options.output_dir = "./out/";
  const Status drawn = render_scene(scene, options);
  ASSERT_TRUE(drawn) << drawn.message();
  EXPECT_EQ(directory_names("out"), (std::vector<std::string>{"PIC.CFG", "PIC.DAT", "PIC.IMG", "pic.png"}));

  options.output_dir = "missing";
  EXPECT_FALSE(render_scene(scene, options));
  mkdir("a.b", 0755);
  options.output_dir = "a.b";
  const Status refused = render_scene(scene, options);
  EXPECT_FALSE(refused);
  EXPECT_NE(refused.message().find("'.'"), std::string::npos) << refused.message();
  EXPECT_EQ(directory_names("a.b"), std::vector<std::string>{});
}

// For the screen only: the shaded layers' files go to a private directory,
// removed afterwards, and nothing the scene names is written.
TEST_F(SceneRenderTest, PrivateFilesLeaveNothingBehind) {
  mkdir("tmp", 0755);
  const std::string tmp = dir.path() + "/tmp";
  Status drawn;
  {
    const surfkit_test::ScopedTmpdir private_base(tmp);
    const Scene scene = load(surface_s + "[[layers]]\nkind = \"shaded\"\nsurface = \"s\"\nfiles = \"sub/PIC\"\n"
                                         "steps = [3, 3]\nstyle = { front_ink = 4, back_ink = 4 }\n"
                                         "[output]\nimage = \"PIC\"\n");
    RenderOptions options;
    options.private_files = true;
    drawn = render_scene(scene, options);
  }
  ASSERT_TRUE(drawn) << drawn.message();
  EXPECT_EQ(directory_names(), std::vector<std::string>{"tmp"});
  EXPECT_EQ(directory_names("tmp"), std::vector<std::string>{});
  EXPECT_GT(pixels_of(4), 0) << "the picture is drawn all the same";
}

// A TMPDIR so long that the layers' names under it would break the file-name
// rule (75 characters before the '.') is passed over for /tmp.
TEST_F(SceneRenderTest, PrivateFilesPassOverATmpdirTooLongForTheirNames) {
  const std::string tmp = dir.path() + "/" + std::string(70, 't');
  mkdir(tmp.c_str(), 0755);
  Status drawn;
  {
    const surfkit_test::ScopedTmpdir private_base(tmp);
    const Scene scene = load(surface_s + "[[layers]]\nkind = \"shaded\"\nsurface = \"s\"\nfiles = \"PIC\"\n"
                                         "steps = [3, 3]\nstyle = { front_ink = 4, back_ink = 4 }\n");
    RenderOptions options;
    options.private_files = true;
    drawn = render_scene(scene, options);
  }
  ASSERT_TRUE(drawn) << drawn.message();
  EXPECT_EQ(directory_names(tmp), std::vector<std::string>{});
  EXPECT_GT(pixels_of(4), 0) << "the picture is drawn all the same";
}

TEST_F(SceneRenderTest, NothingIsDrawnWhenAnOutputIsUnusable) {
  const std::string layer = "[[layers]]\nkind = \"point\"\ncolor = 4\n";
  mkdir("IMG.IMG", 0755);
  write_file("file", {1});
  const std::string outputs[] = {"image = \"IMG\"", "image = \"missing/PIC\"", "image = \"file/PIC\"",
                                 "png = \"missing/p.png\"", "png = \"IMG.IMG\""};
  for (const std::string& output : outputs) {
    SCOPED_TRACE(output);
    const Scene scene = load(along_x + surface_s + layer + "[output]\n" + output + "\n");
    const Status drawn = render_scene(scene, {});
    EXPECT_FALSE(drawn);
    EXPECT_EQ(drawn.message().find('\n'), std::string::npos);
    EXPECT_EQ(getpixel(320, 240), 0) << "nothing drawn";
    EXPECT_EQ(check_scene_outputs(scene, {}).message(), drawn.message());
  }
  EXPECT_EQ(directory_names(), (std::vector<std::string>{"IMG.IMG", "file"}));
}

TEST_F(SceneRenderTest, TheWorkerSettingIsRestored) {
  const Scene scene = load(surface_s + "[[layers]]\nkind = \"wire\"\nsurface = \"s\"\n");
  set_worker_threads(3);
  RenderOptions options;
  options.threads = 1;
  EXPECT_TRUE(render_scene(scene, options));
  EXPECT_EQ(worker_threads(), 3);
  set_worker_threads(1);
}

TEST_F(SceneRenderTest, AViewOverrideReplacesOnlyWhatItNames) {
  Scene scene = load("[view]\nscale = 7\n" + surface_s);
  ViewOverride view;
  view.has_direction = true;
  view.direction = {0, 0, 2};
  ASSERT_TRUE(apply_view_override(scene, view));
  EXPECT_EQ(scene.view.direction.z, 2);
  EXPECT_EQ(scene.view.scale, 7);

  const ViewOverride unusable[] = {
      {true, {0, 0, 0}, false, 0, false, 0},
      {false, {}, true, Real(1) / Real(0), false, 0},
      {false, {}, false, 0, true, 2000},  // the plane's distance
  };
  for (const ViewOverride& v : unusable) {
    EXPECT_FALSE(apply_view_override(scene, v));
    EXPECT_EQ(scene.view.direction.z, 2) << "left as it was";
    EXPECT_EQ(scene.view.scale, 7);
    EXPECT_EQ(scene.view.eye_distance, 10000);
  }
}

TEST_F(SceneRenderTest, CheckOutputFile) {
  mkdir("d", 0755);
  write_file("f", {1});
  struct Row {
    const char* path;
    bool usable;
  };
  const Row rows[] = {{"new.png", true}, {"f", true},        {"d/new.png", true}, {"d", false},
                      {"f/x.png", false}, {"no/x.png", false}, {"", false}};
  for (const Row& row : rows) EXPECT_EQ(check_output_file(row.path).ok(), row.usable) << row.path;
  // A FIFO is written into by the PNG writer, never replaced by the toolkit's files.
  ASSERT_EQ(mkfifo("fifo", 0600), 0);
  EXPECT_FALSE(check_output_file("fifo"));
  EXPECT_TRUE(check_output_file("fifo", true));
  EXPECT_FALSE(check_output_file("d", true)) << "a directory is never written into";
}

// A scene's PNG may go to a FIFO, as save_png writes into one: the whole PNG
// arrives at its reader.
TEST_F(SceneRenderTest, PngIntoAFifo) {
  ASSERT_EQ(mkfifo("out.png", 0600), 0);
  std::vector<unsigned char> got;
  std::thread reader([&] { got = read_file("out.png"); });
  const Scene scene = load("[[layers]]\nkind = \"point\"\ncolor = 4\n[output]\npng = \"out.png\"\n");
  const Status drawn = render_scene(scene, RenderOptions{});
  if (!drawn) {
    const int unblock = open("out.png", O_WRONLY);  // the reader waits for a writer
    if (unblock >= 0) close(unblock);
  }
  reader.join();
  ASSERT_TRUE(drawn) << drawn.message();
  const unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  ASSERT_GT(got.size(), sizeof signature);
  EXPECT_EQ(std::memcmp(got.data(), signature, sizeof signature), 0);
  EXPECT_EQ(got[got.size() - 8], 'I') << "ends with its IEND chunk";
}

}  // namespace
