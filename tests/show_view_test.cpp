// show_view_test.cpp: the interactive show's view: turns by the angles asked,
// about the world z-axis and in elevation within +-85 degrees; the scene's own
// numbers until the first turn and after a restore; zoom and eye steps; the view
// file reads back to the same bits.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>

#include <fstream>

#include <surfkit/scene/scene.h>
#include "support/fixtures.h"
#include "tools/show/show_view.h"

namespace {

using namespace surfkit_command;

const double pi = std::acos(-1.0);

double azimuth_of(const double d[3]) { return std::atan2(d[1], d[0]) * 180 / pi; }
double elevation_of(const double d[3]) { return std::atan2(d[2], std::hypot(d[0], d[1])) * 180 / pi; }
double length_of(const double d[3]) { return std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]); }

ShownView demo_view() {
  const double direction[3] = {2, 1, 1};
  return start_view(direction, 25, 10000, 2000);
}

TEST(ShowViewTest, TurnsByTheAnglesAskedAndKeepsTheLength) {
  struct Case {
    const char* name;
    double azimuth, elevation;  // the turns, in degrees, one after the other
    double azimuth2, elevation2;
  };
  const Case cases[] = {
      {"one_arrow_key", 5, 0, 0, 0},
      {"drag_right_and_down", -15, 7.5, 0, 0},
      {"there_and_back", 40, -10, -40, 10},
      {"round_the_z_axis", 200, 0, 200, 0},
  };
  const double scene_az = azimuth_of(demo_view().scene_direction);
  const double scene_el = elevation_of(demo_view().scene_direction);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ShownView view = demo_view();
    turn_view(view, c.azimuth, c.elevation);
    turn_view(view, c.azimuth2, c.elevation2);
    const double want_az = std::remainder(scene_az + c.azimuth + c.azimuth2, 360.0);
    EXPECT_NEAR(0, std::remainder(azimuth_of(view.direction) - want_az, 360.0), 1e-9);
    EXPECT_NEAR(scene_el + c.elevation + c.elevation2, elevation_of(view.direction), 1e-9);
    EXPECT_NEAR(std::sqrt(6.0), length_of(view.direction), 1e-12);
    EXPECT_EQ(25, view.scale);
    EXPECT_EQ(10000, view.eye_distance);
  }
}

TEST(ShowViewTest, ElevationStopsAt85Degrees) {
  ShownView view = demo_view();
  for (int i = 0; i < 40; ++i) turn_view(view, 0, 5);
  EXPECT_NEAR(85, elevation_of(view.direction), 1e-9);
  turn_view(view, 0, -5);
  EXPECT_NEAR(80, elevation_of(view.direction), 1e-9);
  for (int i = 0; i < 80; ++i) turn_view(view, 0, -5);
  EXPECT_NEAR(-85, elevation_of(view.direction), 1e-9);
  EXPECT_GT(view.direction[2], -view.length);

  // A scene looking from above the limit keeps its elevation through turns about z.
  const double steep[3] = {0.05, 0, 1};  // 87.1 degrees up
  ShownView above = start_view(steep, 25, 10000, 2000);
  turn_view(above, 30, 0);
  EXPECT_NEAR(elevation_of(steep), elevation_of(above.direction), 1e-9);
  turn_view(above, 0, 1);
  EXPECT_NEAR(elevation_of(steep), elevation_of(above.direction), 1e-9);
  turn_view(above, 0, -5);
  EXPECT_NEAR(elevation_of(steep) - 5, elevation_of(above.direction), 1e-9);
}

TEST(ShowViewTest, SceneNumbersUntilTheFirstTurnAndAfterRestore) {
  const double direction[3] = {0.1, -0.3, 0.7};  // none of them a multiple of a turn's result
  ShownView view = start_view(direction, 22.5, 9000, 2000);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(direction[i], view.direction[i]);
  zoom_view(view, 2);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(direction[i], view.direction[i]);  // a zoom is no turn
  turn_view(view, 5, 5);
  turn_view(view, -5, -5);
  EXPECT_FALSE(view.direction[0] == direction[0] && view.direction[1] == direction[1] &&
               view.direction[2] == direction[2]);  // computed, not the scene's bits
  move_eye(view, 3);
  restore_view(view);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(direction[i], view.direction[i]);
  EXPECT_EQ(22.5, view.scale);
  EXPECT_EQ(9000, view.eye_distance);
  EXPECT_FALSE(view.turned);
}

TEST(ShowViewTest, ZoomAndEyeStepsOfTenPercent) {
  ShownView view = demo_view();
  zoom_view(view, 1);
  EXPECT_DOUBLE_EQ(27.5, view.scale);
  zoom_view(view, -2);
  EXPECT_DOUBLE_EQ(25 / 1.1, view.scale);
  zoom_view(view, 1);
  EXPECT_EQ(25, view.scale);  // back to zero steps: the scene's own number
  EXPECT_EQ(1, shown_zoom(view));

  move_eye(view, 1);
  EXPECT_DOUBLE_EQ(11000, view.eye_distance);
  move_eye(view, -1);
  EXPECT_EQ(10000, view.eye_distance);
  // Nearer and nearer: the eye stops short of the picture plane at 2000.
  for (int i = 0; i < 40; ++i) move_eye(view, -1);
  EXPECT_GT(view.eye_distance, 2010);
  EXPECT_LT(view.eye_distance, 2010 * 1.1);
}

// The view file's numbers, read back as a TOML reader reads them (strtod).
TEST(ShowViewTest, ViewFileReadsBackToTheSameBits) {
  ShownView view = demo_view();
  turn_view(view, 17.5, -3);
  zoom_view(view, 3);
  move_eye(view, -2);
  const std::string text = view_file_text(view);
  double direction[3], scale = 0, eye = 0;
  ASSERT_EQ(0u, text.find("[view]\n"));
  ASSERT_EQ(3, std::sscanf(text.c_str() + text.find("direction = ["), "direction = [%lf, %lf, %lf]", &direction[0],
                           &direction[1], &direction[2]));
  ASSERT_EQ(1, std::sscanf(text.c_str() + text.find("scale = "), "scale = %lf", &scale));
  ASSERT_EQ(1, std::sscanf(text.c_str() + text.find("eye_distance = "), "eye_distance = %lf", &eye));
  for (int i = 0; i < 3; ++i) EXPECT_EQ(view.direction[i], direction[i]);
  EXPECT_EQ(view.scale, scale);
  EXPECT_EQ(view.eye_distance, eye);

  // A negative zero stays a float with its sign; whole numbers are floats too.
  const double axis[3] = {-0.0, 1, 0};
  const std::string plain = view_file_text(start_view(axis, 25, 10000, 2000));
  EXPECT_NE(std::string::npos, plain.find("direction = [-0.0, 1.0, 0.0]")) << plain;
  EXPECT_NE(std::string::npos, plain.find("scale = 25.0\n")) << plain;
}

TEST(ShowViewTest, TitleNamesTheView) {
  ShownView view = demo_view();
  turn_view(view, 5, 0);  // (2, 1, 1) is at az 26.57, el 24.09
  zoom_view(view, 2);
  EXPECT_EQ("demo — az 31.6° el 24.1° zoom 1.21 eye 1.00 — 27 ms", view_title("demo", view, 27.2));
  restore_view(view);
  turn_view(view, -26.565051177077994, -24.094842552110702);  // about 0, 0: no "-0.0"
  EXPECT_EQ("demo — az 0.0° el 0.0° zoom 1.00 eye 1.00 — 3 ms", view_title("demo", view, 3.4));
}

// A scene with the classic camera is shown with it until the first turn, which
// moves to the square camera (a turned classic view can be squeezed flat); the
// title says which, and the view file names it, so that --view draws the same.
TEST(ShowViewTest, TheFirstTurnOfAClassicSceneMovesToTheSquareCamera) {
  const surfkit_test::ScratchDir dir;
  const std::string scene_text =
      "[view]\ncamera = \"classic\"\n[surfaces.s]\nx = \"u\"\ny = \"v\"\nz = \"0\"\nu = [0, 1]\nv = [0, 1]\n";
  // The camera a render draws with once the view file is laid over the scene.
  auto camera_of = [&](const ShownView& view) {
    std::ofstream("view.toml") << view_file_text(view);
    surfkit::Scene scene;
    std::vector<std::string> errors;
    surfkit::SceneInput input;
    input.view_file = "view.toml";
    EXPECT_TRUE(surfkit::load_scene_text(scene_text, "t.toml", input, scene, errors))
        << (errors.empty() ? "" : errors[0]);
    return scene.view.camera;
  };
  ShownView view = demo_view();
  view.scene_classic = true;
  EXPECT_EQ("demo — az 26.6° el 24.1° zoom 1.00 eye 1.00 — classic camera — 5 ms", view_title("demo", view, 5));
  EXPECT_EQ(surfkit::CameraKind::classic, camera_of(view));
  zoom_view(view, 1);
  EXPECT_TRUE(shows_classic_camera(view)) << "a zoom is no turn";
  turn_view(view, 5, 0);
  EXPECT_EQ("demo — az 31.6° el 24.1° zoom 1.10 eye 1.00 — square camera — 5 ms", view_title("demo", view, 5));
  EXPECT_EQ(surfkit::CameraKind::square, camera_of(view));
  restore_view(view);
  EXPECT_TRUE(shows_classic_camera(view));
  EXPECT_EQ(surfkit::CameraKind::classic, camera_of(view));

  ShownView square = demo_view();  // a square scene says nothing of its camera
  EXPECT_EQ("demo — az 26.6° el 24.1° zoom 1.00 eye 1.00 — 5 ms", view_title("demo", square, 5));
  EXPECT_EQ(surfkit::CameraKind::square, camera_of(square));
}

}  // namespace
