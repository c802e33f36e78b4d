// objects.h: a scene built in C++, with what a scene file gives: surfaces from
// formulas or functions, styles, layers, and the renderers that draw it (the
// 640 x 480 screen and the figure), the same code a scene file goes through.
//
//   surfkit::Scene scene;
//   scene.view.direction = {2, 1, 1};
//   surfkit::Status s = surfkit::add_surface(scene, surfkit::formula_surface(
//       "cylinder", "3*cos(u)", "3*sin(u)", "v", {-3.14, 3.14}, {-7, 7}));
//   s = surfkit::add_shaded(scene, {"cylinder"}, {surfkit::Style::of("#d04040")});
//   surfkit::FigureRenderer figure({800, 600});
//   s = figure.save_png(scene, "cylinder.png");
//
// Every call says whether it worked with a Status; the scene is left as it was
// by a call that fails.
#ifndef SURFKIT_API_OBJECTS_H
#define SURFKIT_API_OBJECTS_H

#include <cstdint>
#include <string>
#include <vector>

#include <surfkit/figure/figure.h>
#include <surfkit/platform/status.h>
#include <surfkit/scene/scene.h>

namespace surfkit {

// A parameter range; its ends differ, and it may run high end first.
struct Range {
  Real low = 0, high = 1;
};

// A surface: x, y and z of (u, v) as formulas (docs/formulas.md; the scene's
// constants may appear in them) or as C++ functions Real f(Real u, Real v)
// (plain functions, or lambdas without captures). Functions must be free of
// side effects: the renderers call them from several threads.
struct Surface {
  std::string name;
  std::string x, y, z;  // formulas, where the functions are null
  SurfaceFn x_function = nullptr, y_function = nullptr, z_function = nullptr;
  Range u, v;
};
Surface formula_surface(std::string name, std::string x, std::string y, std::string z, Range u, Range v);
Surface function_surface(std::string name, SurfaceFn x, SurfaceFn y, SurfaceFn z, Range u, Range v);

// How a shaded surface looks: in a figure its colour (or colour map), on the
// screen its eight words (render/renderers.h's SurfaceStyle).
struct Style {
  SceneFigureStyle figure;
  SurfaceStyle screen = {0, 0, 15, 0, 15, 0, 255, 85};
  bool has_figure = false;  // false: the figure's look follows the screen words
  // A figure colour, "#rrggbb" or a name, for front and back alike (an unknown
  // name leaves the default, which add_shaded reports).
  static Style of(const std::string& color);
  std::string color_name;  // as given to of(), checked by add_shaded
};

// ---- Building -------------------------------------------------------------------
Status add_constant(Scene& scene, const std::string& name, Real value);
Status add_surface(Scene& scene, const Surface& surface);
// One shaded layer of the named surfaces, drawn as one picture; a style each
// (fewer styles: the rest take the default).
Status add_shaded(Scene& scene, const std::vector<std::string>& surfaces, const std::vector<Style>& styles = {});
// A wire mesh; the curve where two surfaces meet (every branch, found and
// traced by Newton's method); the axes; a point. color: a screen colour number,
// current_color for the colour current at the time. Hidden where a shaded
// surface covers them.
Status add_wire(Scene& scene, const std::string& surface, Word color = current_color);
Status add_intersection(Scene& scene, const std::string& first, const std::string& second,
                        Word color = current_color);
Status add_axes(Scene& scene, Word length, Word color = 15);
Status add_point(Scene& scene, Vec3 at, Word color = current_color);

// ---- Rendering -----------------------------------------------------------------
// The 640 x 480 screen of 16 colours, drawn headless: pixels are colour numbers
// 0 to 15, row by row from the top. One screen render at a time per process
// (the toolkit's screen and view are process-wide): calls are serialised.
class ScreenRenderer {
 public:
  explicit ScreenRenderer(int threads = 0) : threads_(threads) {}
  Status render(const Scene& scene, std::vector<std::uint8_t>& pixels) const;
  Status save_png(const Scene& scene, const std::string& path, int scale = 1) const;

 private:
  int threads_;
};

// The figure: any size, true colour, lit, antialiased. Reentrant: renders on
// several threads at once are fine.
struct FigureSize {
  int width = 0, height = 0;  // 0: the scene's [figure] size
};
class FigureRenderer {
 public:
  explicit FigureRenderer(FigureSize size = FigureSize{}, int samples = 0, int threads = 0);
  Status render(const Scene& scene, RgbImage& image) const;
  Status save_png(const Scene& scene, const std::string& path) const;

 private:
  FigureView view_;
};

}  // namespace surfkit

#endif
