// show_figure_test.cpp: surfkit show's figure frames, all drawn over the one
// world its picture builds, on the event thread and on the worker: each frame it
// saves is the lone render of the view file it saves with it (what `surfkit
// render SCENE --view FILE` draws, the scene compiled afresh with the file's
// [view] and no world kept), and a newer view supersedes a full frame asked for.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <surfkit/figure/figure.h>
#include <surfkit/platform/graphics.h>
#include "support/fixtures.h"
#include "tools/show/show_picture.h"

namespace {

using namespace surfkit_command;

const std::string scene_path = std::string(SURFKIT_SOURCE_DIR) + "/tests/programs/show_figure.toml";

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The PNG `surfkit render SCENE --view view_file` writes.
std::string lone_render(const std::string& view_file) {
  surfkit::Scene scene;
  std::vector<std::string> errors;
  if (!surfkit::load_scene_file(scene_path, {{}, view_file}, scene, errors)) return "load: " + errors.front();
  surfkit::RgbImage image;
  std::vector<unsigned char> png;
  if (!surfkit::render_figure(scene, {}, image) || !surfkit::encode_figure_png(image, png)) return "render failed";
  return std::string(png.begin(), png.end());
}

// The full frame drawn on the worker, shown once done (within 20 s).
DrawnFrame wait_full(const ShowPicture& picture) {
  DrawnFrame drawn;
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!picture.full_done(drawn)) {
    if (std::chrono::steady_clock::now() > give_up) return {"no full frame within 20 s"};
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return drawn;
}

class ShowFigure : public ::testing::Test {
 protected:
  void SetUp() override {
    surfkit::set_window_allowed(false);  // headless: frames take the scene's size
    std::vector<std::string> errors;
    ASSERT_TRUE(surfkit::load_scene_file(scene_path, {{"figure.size=[200, 150]"}, ""}, scene, errors));
    picture = figure_picture(scene, 0);
    view = held_view(scene);
  }

  // What the loop does for a zoom step of a fitted picture: the first starts from the fitted scale.
  void zoom(int steps) {
    if (view.fitted && view.zoom_steps == 0) view.scene_scale = view.scale = picture.fitted_scale();
    zoom_view(view, steps);
  }

  // Saves the frame shown as base.png and base.toml, checks it against the lone
  // render of base.toml and returns its bytes.
  std::string expect_saved_is_lone(const std::string& base) {
    EXPECT_EQ(picture.save(base, view), " " + base + ".png " + base + ".toml");
    const std::string saved = slurp(base + ".png");
    EXPECT_EQ(saved, lone_render(base + ".toml")) << base;
    return saved;
  }

  surfkit_test::ScratchDir dir;
  surfkit::Scene scene;
  ShowPicture picture;
  ShownView view;
};

TEST_F(ShowFigure, FramesOverTheWorldAreTheLoneRendersOfTheirViews) {
  // Each change draws a draft first, as the loop does; the full frame on the
  // event thread and on the worker by turns.
  const std::vector<std::function<void()>> changes = {
      [] {},
      [&] { turn_view(view, 30, -10); },
      [&] { zoom(2); },
      [&] { move_eye(view, -3); },
      [&] { turn_view(view, -75, 20); },
      [&] { restore_view(view); },
  };
  std::vector<std::string> shown;
  for (std::size_t k = 0; k < changes.size(); ++k) {
    changes[k]();
    const DrawnFrame draft = picture.draw(view, FrameQuality::draft);
    ASSERT_EQ(draft.problem, "");
    EXPECT_EQ(draft.samples, figure_draft_samples);
    DrawnFrame full;
    if (k % 2 == 0) {
      full = picture.draw(view, FrameQuality::full);
    } else {
      ASSERT_EQ(picture.start_full(view), "");
      full = wait_full(picture);
    }
    ASSERT_EQ(full.problem, "") << k;
    EXPECT_EQ(full.samples, scene.figure.samples);
    EXPECT_EQ(full.width, 200);
    shown.push_back(expect_saved_is_lone("v" + std::to_string(k)));
  }
  // Each view its own picture, and the scene's own again after the restore.
  for (std::size_t k = 1; k + 1 < shown.size(); ++k) EXPECT_NE(shown[k], shown[k - 1]) << k;
  EXPECT_EQ(shown.back(), shown.front());
}

TEST_F(ShowFigure, ANewerViewSupersedesTheFullFrameAskedFor) {
  ASSERT_EQ(picture.start_full(view), "");  // given up for the one after it
  turn_view(view, 40, 0);
  ASSERT_EQ(picture.start_full(view), "");  // given up by stop_full
  picture.stop_full();
  turn_view(view, 40, 0);
  ASSERT_EQ(picture.start_full(view), "");
  ASSERT_EQ(wait_full(picture).problem, "");
  expect_saved_is_lone("last");
  DrawnFrame again;
  EXPECT_FALSE(picture.full_done(again)) << "a frame is shown once";
}

}  // namespace
