// figure_model.h: a scene as lit, projected primitives, the same for every
// renderer of figures (raster, vector, animation, web): triangles of the shaded
// layers, lines of the wire, axes and intersection layers and of meshes, dots
// of the point layers, and what the annotations need.
//
// Colours are sRGB, 0 .. 1 a channel: the lit colour, ready to show. Pixel
// coordinates have y down, (0, 0) the top-left corner of the picture, pixel
// (i, j) covering [i, i + 1) x [j, j + 1).
#ifndef SURFKIT_FIGURE_FIGURE_MODEL_H
#define SURFKIT_FIGURE_FIGURE_MODEL_H

#include <string>
#include <vector>

#include <surfkit/figure/figure_view.h>
#include <surfkit/figure/figure_world.h>
#include <surfkit/platform/status.h>
#include <surfkit/scene/scene.h>
#include <surfkit/view/camera.h>

namespace surfkit {

struct FigureVertex {
  double x = 0, y = 0;  // pixels, y down
  double depth = 0;     // distance from the eye along the view: larger is farther
  float rgb[3] = {0, 0, 0};  // lit sRGB
};

// One half of a patch (or a whole triangular one), in the winding of its patch.
struct FigureTriangle {
  FigureVertex v[3];
  int surface = 0;  // index into Scene::surfaces
  int layer = 0;    // index into Scene::layers
  bool front = true;    // the front of the surface faces the eye
  float opacity = 1;    // the style's opacity
};

// A polyline; hidden: depth-tested against the surfaces (covered parts not drawn).
struct FigureLine {
  std::vector<FigureVertex> points;
  float rgb[3] = {0, 0, 0};
  double width_px = 1;
  bool hidden = true;
  int layer = 0;
};

struct FigurePoint {
  FigureVertex at;
  float rgb[3] = {0, 0, 0};
  double radius_px = 2;
  bool hidden = true;
  int layer = 0;
};

// A piece of text at a projected place (axis layers' "x", "y", "z").
struct FigureLabel {
  std::string text;
  FigureVertex at;
  float rgb[3] = {0, 0, 0};
};

// A colour map shown in a colour bar.
struct FigureColorBar {
  std::string colormap;  // one of color_map_names
  double min = 0, max = 1;
  std::string what;      // "z", "u", "v" or the formula's surface name
};

// What the annotations draw: the frame, the title, the box and its labels,
// the colour bars. Box corners are given in the world and projected.
struct FigureAnnotations {
  bool enabled = true;  // false below the smallest size that has room for text
  std::string title;
  std::string labels[3];
  bool box = true;
  Box bounds = {};                 // the scene's box, x_min .. z_max
  FigureVertex corners[8];         // bit 0: x max, bit 1: y max, bit 2: z max
  std::vector<FigureColorBar> color_bars;
  std::vector<FigureLabel> labels_3d;
};

struct FigureModel {
  int width = 0, height = 0;
  int samples = 16;
  float background[3] = {1, 1, 1};
  Camera camera;
  std::vector<FigureTriangle> triangles;  // in the order of the layers and patches
  std::vector<FigureLine> lines;          // meshes, wires, axes, intersection curves, in layer order
  std::vector<FigurePoint> points;
  FigureAnnotations annotations;
  // One line for each intersection layer without a start ("" for one with): where
  // it is, its branches, points and length.
  std::vector<std::string> curve_reports;
};

// The model of scene as framed by view. Fails on a size or sample count out of
// range or a scene the figure cannot draw, with a one-line reason. Reads no
// process-wide state: calls may run at once on any threads.
Status build_figure_model(const Scene& scene, const FigureView& view, FigureModel& out);

// The same model over a world built from scene (or from a scene that differs
// from it in its view alone, as a turntable's frames do): only the projection,
// lighting and layout are done here. The same model as without the world.
Status build_figure_model(const Scene& scene, const FigureView& view, const FigureWorld& world, FigureModel& out);

}  // namespace surfkit

#endif
