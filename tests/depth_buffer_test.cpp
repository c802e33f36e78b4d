// depth_buffer_test.cpp: drawings hidden where a shaded layer covers them. Every
// scene is seen along an axis or at a plain angle, so where each surface and
// curve lands on the screen is known from the geometry, not from the program.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include <surfkit/platform/graphics.h>
#include <surfkit/render/patch_file.h>
#include <surfkit/scene/scene.h>
#include <surfkit/view/depth_buffer.h>
#include "support/fixtures.h"

using namespace surfkit;
using namespace surfkit_test;

namespace {

Scene load(const std::string& text) {
  Scene scene;
  std::vector<std::string> errors;
  EXPECT_TRUE(load_scene_text(text, "t.toml", {}, scene, errors)) << (errors.empty() ? "" : errors[0]);
  return scene;
}

struct Pixel {
  int x, y;
  bool operator==(const Pixel&) const = default;
};

std::vector<Pixel> pixels_of(Word color) {
  std::vector<Pixel> found;
  for (int y = 0; y < frame_height; ++y)
    for (int x = 0; x < frame_width; ++x)
      if (getpixel(static_cast<Word>(x), static_cast<Word>(y)) == color) found.push_back({x, y});
  return found;
}

class DepthBufferTest : public FileTest {
 protected:
  // A fresh screen, then the scene drawn on it.
  void draw(const std::string& text) {
    closegraph();
    int driver = detect_driver, mode = 0;
    initgraph(&driver, &mode, "");
    const Scene scene = load(text);
    const Status status = render_scene(scene, {});
    ASSERT_TRUE(status) << status.message();
  }
};

// Seen along +x, up is z and right is y (the square camera); a point at x = 0
// is drawn 0.8 * scale pixels a unit from the centre (perspective factor
// (10000 - 2000) / (10000 - 0)).
const std::string along_x = "[view]\ndirection = [1, 0, 0]\nscale = 50\nsteps = [8, 8]\n";

// The circle x^2 + y^2 = 1 at z = 0, where a unit cylinder about z meets the
// plane z = 0: seen edge-on, a line across the centre row. A wall x = 3 in
// front of it, wider than it, hides all of it.
const std::string circle =
    "[surfaces.tube]\nx = \"cos(u)\"\ny = \"sin(u)\"\nz = \"v\"\nu = [0, \"2*pi\"]\nv = [-1, 1]\n"
    "[surfaces.floor]\nx = \"u\"\ny = \"v\"\nz = \"0\"\nu = [-2, 2]\nv = [-2, 2]\n";
const std::string wall =
    "[surfaces.wall]\nx = \"3\"\ny = \"u\"\nz = \"v\"\nu = [-3, 3]\nv = [-3, 3]\n"
    "[[layers]]\nkind = \"shaded\"\nsurface = \"wall\"\n"
    "style = { front_ink = \"blue\", back_ink = \"blue\", front_edge = \"blue\", back_edge = \"blue\" }\n";
const std::string wall_off_screen =  // the same layer, drawn where the curve is not
    "[surfaces.wall]\nx = \"3\"\ny = \"u\"\nz = \"v\"\nu = [-3, 3]\nv = [-3, 3]\n"
    "[[layers]]\nkind = \"shaded\"\nsurface = \"wall\"\ncenter = [2000, 2000]\n";

struct Drawing {
  const char* name;
  std::string layer;  // in yellow
  int least;          // pixels it draws at least, unhidden (by its size on the screen)
};

// The circle's line spans y in [-1, 1], 2 * 0.8 * 50 * (10000 - 2000) / (10000 - 0) ~ 80 pixels
// (its points lie at x in [-1, 1], within 10% of that factor).
const Drawing behind_the_wall[] = {
    {"intersection",
     "[[layers]]\nkind = \"intersection\"\nsurfaces = [\"tube\", \"floor\"]\nu = [0, 6.28]\nv = [-1, 1]\n"
     "start = [0.5, 0, 0.5]\ncolor = \"yellow\"\nsample_step = 0.005\n",
     40},
    {"searched_intersection",  // no start: every branch found
     "[[layers]]\nkind = \"intersection\"\nsurfaces = [\"tube\", \"floor\"]\ncolor = \"yellow\"\n", 40},
    {"wire", "[[layers]]\nkind = \"wire\"\nsurface = \"tube\"\ncolor = \"yellow\"\nsample_step = 0.01\n", 1000},
    {"point", "[[layers]]\nkind = \"point\"\nx = -1\ncolor = \"yellow\"\n", 1},
};

TEST_F(DepthBufferTest, NothingBehindAnOpaqueWallShows) {
  for (const Drawing& d : behind_the_wall) {
    SCOPED_TRACE(d.name);
    draw(along_x + circle + wall_off_screen + d.layer);
    const std::vector<Pixel> alone = pixels_of(14);
    EXPECT_GE(static_cast<int>(alone.size()), d.least) << "the drawing without the wall in front";
    if (std::string(d.name).find("intersection") != std::string::npos) {
      for (const Pixel& p : alone) EXPECT_NEAR(p.y, 240, 1) << "the circle seen edge-on, at x " << p.x;
    }

    draw(along_x + circle + wall + d.layer);
    EXPECT_EQ(pixels_of(14).size(), 0u) << "behind the wall";
    EXPECT_GT(pixels_of(1).size(), 55000u) << "the wall, 6 units wide: some 240 x 240 pixels";

    draw(along_x + circle + wall + d.layer + "hidden = false\n");
    EXPECT_EQ(pixels_of(14).size(), alone.size()) << "hidden = false draws over the wall";
  }
}

// A wall narrower than the circle, y in [-0.4, 0.4]: the drawing is hidden in
// its columns and shows whole beside them, where most lines meet no recorded
// pixel at all.
TEST_F(DepthBufferTest, ANarrowWallHidesOnlyWhatLiesBehindIt) {
  const std::string narrow_wall =
      "[surfaces.wall]\nx = \"3\"\ny = \"0.4*u\"\nz = \"v\"\nu = [-1, 1]\nv = [-3, 3]\n"
      "[[layers]]\nkind = \"shaded\"\nsurface = \"wall\"\n"
      "style = { front_ink = \"blue\", back_ink = \"blue\", front_edge = \"blue\", back_edge = \"blue\" }\n";
  for (const Drawing& d : behind_the_wall) {
    if (std::string(d.name) == "point") continue;  // one pixel: behind the wall or not
    SCOPED_TRACE(d.name);
    draw(along_x + circle + wall_off_screen + d.layer);
    const std::vector<Pixel> alone = pixels_of(14);
    draw(along_x + circle + narrow_wall + d.layer);
    const std::vector<Pixel> wall_pixels = pixels_of(1), shown = pixels_of(14);
    ASSERT_FALSE(wall_pixels.empty());
    int left = frame_width, right = -1;
    for (const Pixel& p : wall_pixels) left = std::min(left, p.x), right = std::max(right, p.x);
    EXPECT_NEAR(right - left, 2 * 0.4 * 50 * 0.8, 3) << "0.8 units wide";
    auto beside = [&](const Pixel& p) { return p.x < left - 1 || p.x > right + 1; };
    std::size_t expected = 0, inside = 0;
    for (const Pixel& p : alone) expected += beside(p);
    for (const Pixel& p : shown) {
      inside += p.x >= left && p.x <= right;
      EXPECT_TRUE(std::find(alone.begin(), alone.end(), p) != alone.end()) << p.x << ", " << p.y;
    }
    EXPECT_EQ(inside, 0u) << "behind the wall";
    EXPECT_GE(expected, alone.size() / 2) << "the circle is wider than the wall";
    EXPECT_EQ(static_cast<std::size_t>(std::count_if(shown.begin(), shown.end(), beside)), expected);
  }
}

// A solid colour on both faces, edges included, so that a pixel's colour says
// which surface painted it.
std::string solid(const char* color) {
  const std::string c = std::string("\"") + color + "\"";
  return "{ front_ink = " + c + ", back_ink = " + c + ", front_edge = " + c + ", back_edge = " + c +
         ", back_pattern = 255 }";
}

// The equator of a sphere of radius 2, where it meets the plane z = 0, seen
// from 45 degrees above: up is (-1, 0, 1) / sqrt 2, so the near half (x > 0)
// is drawn below the centre row and the far half above it, the far half behind
// the sphere.
TEST_F(DepthBufferTest, ACurveOnTheSpheresFrontShowsAndOnItsBackDoesNot) {
  const std::string scene =
      "[view]\ndirection = [1, 0, 1]\nscale = 50\nsteps = [24, 24]\n"
      "[surfaces.sphere]\nx = \"2*sin(v)*sin(u)\"\ny = \"2*sin(v)*cos(u)\"\nz = \"2*cos(v)\"\n"
      "u = [0, \"2*pi\"]\nv = [0, \"pi\"]\n"
      "[surfaces.floor]\nx = \"u\"\ny = \"v\"\nz = \"0\"\nu = [-3, 3]\nv = [-3, 3]\n"
      "[[layers]]\nkind = \"shaded\"\nsurface = \"sphere\"\nstyle = " + solid("red") + "\n"
      "[[layers]]\nkind = \"intersection\"\nsurfaces = [\"sphere\", \"floor\"]\nu = [0, 6.3]\nv = [-3, 3]\n"
      "start = [1, 1, 1.5]\ncolor = \"white\"\nsample_step = 0.005\n";
  // Rows more than 6 pixels from the centre row, away from where the halves meet at the sphere's outline.
  auto halves = [](const std::vector<Pixel>& pixels, int& near, int& far) {
    near = far = 0;
    for (const Pixel& p : pixels) near += p.y > 246, far += p.y < 234;
  };
  draw(scene + "hidden = false\n");
  int near_all, far_all;
  halves(pixels_of(15), near_all, far_all);
  ASSERT_GT(near_all, 100);
  ASSERT_GT(far_all, 100) << "unhidden, both halves are drawn over the sphere";
  draw(scene);
  int near, far;
  halves(pixels_of(15), near, far);
  EXPECT_EQ(far, 0) << "the far half is behind the sphere";
  EXPECT_EQ(near, near_all) << "the near half lies on the sphere, within the slack";
}

// A strip tilted away from the eye, 6 units deep, painted as one patch: a mesh
// drawn on it shows over all its length, as the depth runs across the patch.
// At the patch's one mean depth its far half would lie beyond the slack (half
// the strip's width, 0.5) and vanish.
TEST_F(DepthBufferTest, AMeshOnALongTiltedPatchShowsWhole) {
  const std::string scene =
      along_x + "[surfaces.strip]\nx = \"u\"\ny = \"v\"\nz = \"0.5*u\"\nu = [-3, 3]\nv = [-0.5, 0.5]\n"
                "[[layers]]\nkind = \"shaded\"\nsurface = \"strip\"\nsteps = [1, 1]\nstyle = " + solid("red") + "\n"
                "[[layers]]\nkind = \"wire\"\nsurface = \"strip\"\ncolor = \"yellow\"\nsteps = [4, 4]\n";
  draw(scene + "hidden = false\n");
  const std::size_t all = pixels_of(14).size();
  ASSERT_GT(all, 300u) << "seen along x, the strip spans 3 units of z: 120 pixels tall";
  draw(scene);
  EXPECT_EQ(pixels_of(14).size(), all);
}

// Two shaded layers: a small square x = 1 in front of a larger one x = -1.
// Whichever is drawn first, the near one shows where both are, the far one
// around it.
TEST_F(DepthBufferTest, ShadedLayersHideEachOtherInEitherOrder) {
  const std::string surfaces =
      "[surfaces.near]\nx = \"1\"\ny = \"u\"\nz = \"v\"\nu = [-1, 1]\nv = [-1, 1]\n"
      "[surfaces.far]\nx = \"-1\"\ny = \"u\"\nz = \"v\"\nu = [-2, 2]\nv = [-2, 2]\n";
  const std::string near = "[[layers]]\nkind = \"shaded\"\nsurface = \"near\"\nstyle = " + solid("red") + "\n";
  const std::string far = "[[layers]]\nkind = \"shaded\"\nsurface = \"far\"\nstyle = " + solid("green") + "\n";
  // y = 0.1 at x = 1 lands 50 * 0.1 * 8000 / 9999 = 4.0 pixels right of the
  // centre; y = 1.75 at x = -1 some 50 * 1.75 * 8000 / 10001 = 70 pixels.
  for (const bool near_first : {true, false}) {
    SCOPED_TRACE(near_first ? "near first" : "far first");
    draw(along_x + surfaces + (near_first ? near + far : far + near));
    EXPECT_EQ(getpixel(324, 244), 4) << "the near square";
    EXPECT_EQ(getpixel(390, 240), 2) << "the far square around it";
  }
}

// A shaded layer of three surfaces: one patch file, every surface's grid in it
// under its number 1, 2, 3, each painted in its own style.
TEST_F(DepthBufferTest, AShadedLayerOfThreeSurfaces) {
  draw(along_x +
       "[surfaces.a]\nx = \"0\"\ny = \"u\"\nz = \"v\"\nu = [-3, -2]\nv = [-0.5, 0.5]\n"
       "[surfaces.b]\nx = \"0\"\ny = \"u\"\nz = \"v\"\nu = [-0.5, 0.5]\nv = [-0.5, 0.5]\n"
       "[surfaces.c]\nx = \"0\"\ny = \"u\"\nz = \"v\"\nu = [2, 3]\nv = [-0.5, 0.5]\n"
       "[[layers]]\nkind = \"shaded\"\nsurfaces = [\"a\", \"b\", \"c\"]\nfiles = \"THREE\"\n"
       "styles = [" + solid("red") + ", " + solid("green") + ", " + solid("blue") + "]\n");
  // At x = 0 a unit is 50 * 0.8 = 40 pixels: the squares' middles at y = -2.5, 0, 2.5.
  EXPECT_EQ(getpixel(220, 240), 4);
  EXPECT_EQ(getpixel(320, 240), 2);
  EXPECT_EQ(getpixel(420, 240), 1);
  FileStream* file = stream_open("THREE.DAT", "rb");
  ASSERT_NE(file, nullptr);
  ASSERT_EQ(patch_count(file), 3 * 64);
  int per_surface[4] = {};
  PatchRecord r = {};
  for (RecordIndex k = 0; k < 3 * 64; ++k) {
    read_patch(file, k, r);
    ASSERT_TRUE(r.surface_id >= 1 && r.surface_id <= 3) << r.surface_id;
    ++per_surface[r.surface_id];
  }
  stream_close(file);
  EXPECT_EQ((std::vector<int>{per_surface[1], per_surface[2], per_surface[3]}), (std::vector<int>{64, 64, 64}));
}

}  // namespace

// The buffer itself: a reach is kept exactly (a distance equal to it shows, the
// next double beyond it does not) at pixels on either side of the storage's tile
// edges and the screen's corners, and a buffer cleared after use hides nothing
// where the new picture recorded nothing, though it painted the same rows.
TEST(DepthBufferStore, ReachesKeptExactlyAndClearedWhole) {
  const Pixel pixels[] = {{0, 0}, {63, 7}, {64, 7}, {63, 8}, {64, 8}, {320, 240}, {639, 479}, {639, 0}, {0, 479}};
  DepthBuffer buffer;
  buffer.keep_depth = false;
  clear_depth_buffer(buffer);
  for (std::size_t k = 0; k < std::size(pixels); ++k)
    record_depth(buffer, pixels[k].x, pixels[k].y, 10.0 + k, 0.25);
  mark_depth_painted(buffer);
  for (std::size_t k = 0; k < std::size(pixels); ++k) {
    SCOPED_TRACE(::testing::Message() << pixels[k].x << ", " << pixels[k].y);
    const double reach = 10.25 + k;
    EXPECT_TRUE(depth_shows(buffer, pixels[k].x, pixels[k].y, reach));
    EXPECT_FALSE(depth_shows(buffer, pixels[k].x, pixels[k].y, std::nextafter(reach, 1e300)));
  }
  // Between two recorded pixels of a row: nothing recorded, nothing hidden but NaN.
  EXPECT_TRUE(depth_shows(buffer, 100, 7, 1e300));
  EXPECT_FALSE(depth_shows(buffer, 100, 7, std::nan("")));

  clear_depth_buffer(buffer);
  for (const int y : {0, 7, 8, 240, 479}) {
    record_depth(buffer, 639, y, 1, 0);
    record_depth(buffer, 0, y, 1, 0);
  }
  mark_depth_painted(buffer);
  for (const Pixel& p : pixels) {
    if (p.x != 0 && p.x != 639) {
      EXPECT_TRUE(depth_shows(buffer, p.x, p.y, 1e300)) << p.x << ", " << p.y;
    }
  }
}
