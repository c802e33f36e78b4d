// figure_test.cpp: the figure renderer against geometry worked out here: a
// sphere's silhouette against its exact projected circle, two planes' colour
// boundary against their projected crossing line, a finely cut plane without
// seams, and the same bytes on any number of threads.
#include <cmath>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <surfkit/figure/color_map.h>
#include <surfkit/figure/figure.h>

namespace surfkit {
namespace {

Scene load(const std::string& text) {
  Scene scene;
  std::vector<std::string> errors;
  EXPECT_TRUE(load_scene_text(text, "t.toml", {}, scene, errors)) << (errors.empty() ? "" : errors[0]);
  return scene;
}

RgbImage draw(const Scene& scene, FigureModel& model, int threads = 0) {
  EXPECT_TRUE(build_figure_model(scene, {}, model).ok());
  RgbImage image;
  EXPECT_TRUE(rasterize_figure(model, threads, image).ok());
  return image;
}

const std::uint8_t* pixel(const RgbImage& image, int x, int y) {
  return image.rgb.data() + (static_cast<std::size_t>(y) * image.width + x) * 3;
}

// Where the camera puts a world point, in pixels (y down): its own projection,
// then the screen mapping every figure uses.
void to_pixels(const Camera& c, Real x, Real y, Real z, double& px, double& py) {
  Real a = 0, b = 0;
  project_point(c, x, y, z, a, b);
  px = static_cast<double>(c.screen_cx + a * c.scale);
  py = static_cast<double>(c.screen_cy - b * c.scale);
}

TEST(FigureTest, ASpheresSilhouetteIsItsProjectedCircle) {
  // Black on white, unlit: each pixel's share of the sphere is 1 - its linear grey.
  const Scene scene = load(R"toml(
[view]
direction = [2, 1, 0.7]
eye_distance = 12
plane_distance = 2
steps = [240, 120]
[figure]
size = [400, 300]
lighting = "none"
box = false
[surfaces.s]
x = "sin(v) * cos(u)"
y = "sin(v) * sin(u)"
z = "cos(v)"
u = [0, "2*pi"]
v = [0, "pi"]
[[layers]]
kind = "shaded"
surface = "s"
style = { color = "black" }
)toml");
  FigureModel model;
  const RgbImage image = draw(scene, model);
  double covered = 0;
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x) covered += 1 - srgb_to_linear(pixel(image, x, y)[0] / 255.0f);
  // A near eye (12 units off) makes the cone of sight's half-angle a, sin a = 1 / 12;
  // the circle lies in the picture plane, 10 units from the eye.
  const double D = 12, P = 2, tan_a = 1 / std::sqrt(D * D - 1);
  const double radius = static_cast<double>(model.camera.scale) * (D - P) * tan_a;
  const double exact = M_PI * radius * radius;
  EXPECT_NEAR(covered / exact, 1.0, 0.005) << "radius " << radius << " px";
}

TEST(FigureTest, TwoPlanesMeetAlongTheirProjectedCrossingLine) {
  // z = 0.3 x and z = 0.2 y - 0.3 x cross along (t, 3 t, 0.3 t).
  const Scene scene = load(R"toml(
[view]
direction = [0.5, -0.3, 1]
eye_distance = 30
steps = [7, 5]
[figure]
size = [480, 360]
lighting = "none"
box = false
[surfaces.a]
x = "u"
y = "v"
z = "0.3*u"
u = [-2, 2]
v = [-5, 5]
[surfaces.b]
x = "u"
y = "v"
z = "0.2*v - 0.3*u"
u = [-2, 2]
v = [-5, 5]
[[layers]]
kind = "shaded"
surfaces = ["a", "b"]
styles = [{ color = "#ff0000" }, { color = "#0000ff" }]
)toml");
  FigureModel model;
  const RgbImage image = draw(scene, model);
  double x0, y0, x1, y1;
  to_pixels(model.camera, -1.2, -3.6, -0.36, x0, y0);
  to_pixels(model.camera, 1.2, 3.6, 0.36, x1, y1);
  // Scans across the line: rows where it runs steeper than 45 degrees, else
  // columns (then x and y swap parts below).
  const bool by_rows = std::fabs(y1 - y0) > std::fabs(x1 - x0);
  if (!by_rows) std::swap(x0, y0), std::swap(x1, y1);
  auto at = [&](int across, int along) { return by_rows ? pixel(image, across, along) : pixel(image, along, across); };
  const int across_size = by_rows ? image.width : image.height;
  int rows = 0;
  for (int y = static_cast<int>(std::ceil(std::min(y0, y1))); y < std::floor(std::max(y0, y1)); ++y) {
    const double cy = y + 0.5;
    const double line_x = x0 + (x1 - x0) * (cy - y0) / (y1 - y0);
    // Across a window about the line, the first colour's share of each pixel,
    // summed, puts the boundary where a box-filtered step would have it.
    const int from = static_cast<int>(line_x) - 8, to = static_cast<int>(line_x) + 8;
    ASSERT_GE(from, 0);
    ASSERT_LT(to, across_size);
    const bool red_first = at(from, y)[0] > at(from, y)[2];
    double boundary = from;
    for (int x = from; x <= to; ++x) {
      const double r = srgb_to_linear(at(x, y)[0] / 255.0f), b = srgb_to_linear(at(x, y)[2] / 255.0f);
      ASSERT_GT(r + b, 0.9) << "only the two planes near the line, at " << x << ", " << y;
      boundary += red_first ? r / (r + b) : b / (r + b);
    }
    EXPECT_NEAR(boundary, line_x, 0.5) << "scan " << y;
    ++rows;
  }
  EXPECT_GT(rows, 150);
}

TEST(FigureTest, AFinelyCutPlaneShowsNoSeam) {
  const Scene scene = load(R"toml(
[view]
direction = [0.3, -1, 2]
steps = [200, 200]
[figure]
size = [320, 240]
box = false
[surfaces.p]
x = "u"
y = "v"
z = "0"
u = [-1, 1]
v = [-1, 1]
[[layers]]
kind = "shaded"
surface = "p"
style = { color = "#8090a0" }
)toml");
  FigureModel model;
  const RgbImage image = draw(scene, model);
  double cx, cy;
  to_pixels(model.camera, 0, 0, 0, cx, cy);
  int checked = 0;
  // Well inside the plane: a square a third of its projected size about its middle.
  for (int y = static_cast<int>(cy) - 30; y <= static_cast<int>(cy) + 30; ++y)
    for (int x = static_cast<int>(cx) - 40; x <= static_cast<int>(cx) + 40; ++x)
      for (int c = 0; c < 3; ++c) {
        const int p = pixel(image, x, y)[c];
        EXPECT_FALSE(p + 2 < std::min(pixel(image, x - 1, y)[c], pixel(image, x + 1, y)[c])) << x << ", " << y;
        EXPECT_FALSE(p + 2 < std::min(pixel(image, x, y - 1)[c], pixel(image, x, y + 1)[c])) << x << ", " << y;
        ++checked;
      }
  EXPECT_GT(checked, 10000);
}

// Every layer kind, lines over surfaces, a see-through surface and a mesh.
const char* const every_layer_kind = R"toml(
[view]
direction = [2, 1, 1]
steps = [30, 30]
[figure]
size = [300, 200]
[surfaces.cylinder]
x = "3*cos(u)"
y = "3*sin(u)"
z = "v"
u = [-3.14, 3.14]
v = [-7, 7]
[surfaces.helicoid]
x = "v*cos(u)"
y = "v*sin(u)"
z = "u"
u = [-7, 7]
v = [-7, 7]
[[layers]]
kind = "shaded"
surfaces = ["cylinder", "helicoid"]
styles = [{ colormap = "viridis", color_by = "v", mesh = true }, { color = "cyan", opacity = 0.6 }]
[[layers]]
kind = "intersection"
surfaces = ["cylinder", "helicoid"]
color = "#ffcc00"
[[layers]]
kind = "wire"
surface = "cylinder"
steps = [6, 6]
[[layers]]
kind = "axes"
length = 8
[[layers]]
kind = "point"
x = 0
y = 0
z = 7
)toml";

TEST(FigureTest, TheBytesDoNotDependOnTheThreads) {
  const Scene scene = load(every_layer_kind);
  FigureModel model;
  const RgbImage one = draw(scene, model, 1);
  for (int threads : {2, 0, 40}) {  // 40: more threads than set-up chunks
    FigureModel again;
    EXPECT_EQ(draw(scene, again, threads).rgb, one.rgb) << threads << " threads";
  }
  std::vector<unsigned char> a, b;
  ASSERT_TRUE(encode_figure_png(one, a).ok());
  ASSERT_TRUE(encode_figure_png(one, b).ok());
  EXPECT_EQ(a, b);
}

TEST(FigureTest, FramesOverOneWorldAreTheFramesDrawnAlone) {
  // A turntable's frames, drawn at once on threads over the one world of the
  // scene, against each frame's own render_figure: the same bytes. The frames
  // turn by the view override and by the scene's own view (as an animation's
  // frame scenes do), fitted and at a fixed scale and origin.
  const Scene scene = load(every_layer_kind);
  const FigureWorld world = build_figure_world(scene, 0);
  struct Frame {
    Scene scene;
    FigureView view;
  };
  std::vector<Frame> frames;
  for (int k = 0; k < 6; ++k) {
    const double a = 0.9 * k;
    Frame f{scene, {}};
    f.view.threads = 1;
    const Vec3 turned = {Real(2 * std::cos(a) - std::sin(a)), Real(2 * std::sin(a) + std::cos(a)), Real(1 - 0.3 * k)};
    if (k % 2 == 0) {
      f.view.view.has_direction = true;
      f.view.view.direction = turned;
    } else {
      f.scene.view.direction = turned;
    }
    if (k >= 3) {
      f.view.view.has_scale = true;
      f.view.view.scale = 20 + k;
      f.view.has_center = true;
      f.view.center_x = 140, f.view.center_y = 110;
    }
    frames.push_back(f);
  }
  std::vector<RgbImage> shared(frames.size());
  std::vector<Status> results(frames.size());
  std::vector<std::thread> threads;
  for (std::size_t k = 0; k < frames.size(); ++k)
    threads.emplace_back([&, k] { results[k] = render_figure(frames[k].scene, frames[k].view, world, shared[k]); });
  for (std::thread& t : threads) t.join();
  for (std::size_t k = 0; k < frames.size(); ++k) {
    ASSERT_TRUE(results[k].ok()) << results[k].message();
    RgbImage alone;
    ASSERT_TRUE(render_figure(frames[k].scene, frames[k].view, alone).ok());
    EXPECT_EQ(shared[k].rgb, alone.rgb) << "frame " << k;
  }
  EXPECT_NE(shared[0].rgb, shared[1].rgb);

  // A layer the world could not build fails the frame with the reason it gives alone.
  Scene too_fine = scene;
  too_fine.layers[0].has_steps = true;
  too_fine.layers[0].steps_u = too_fine.layers[0].steps_v = 2500;
  FigureModel model, again;
  const Status alone = build_figure_model(too_fine, {}, model);
  const Status over = build_figure_model(too_fine, {}, build_figure_world(too_fine, 0), again);
  ASSERT_FALSE(alone.ok());
  EXPECT_EQ(over.message(), alone.message());
}

TEST(FigureTest, AFrameGivenUpEndsSayingSo) {
  // Asked to stop before it began, alone and over a world: no picture.
  const Scene scene = load(every_layer_kind);
  std::stop_source stop;
  stop.request_stop();
  FigureView view;
  view.stop = stop.get_token();
  RgbImage image;
  EXPECT_EQ(render_figure(scene, view, image).message(), figure_stopped().message());
  EXPECT_EQ(render_figure(scene, view, build_figure_world(scene, 0), image).message(), figure_stopped().message());
  EXPECT_TRUE(image.rgb.empty());
}

}  // namespace
}  // namespace surfkit
