// figure_curves.h: private to figure/: the lines and dots of a figure: patch
// meshes, wire meshes, axes, points and intersection curves.
#ifndef SURFKIT_FIGURE_FIGURE_CURVES_H
#define SURFKIT_FIGURE_FIGURE_CURVES_H

#include <surfkit/figure/figure_grid.h>
#include <surfkit/figure/figure_light.h>
#include <surfkit/figure/figure_model.h>
#include <surfkit/figure/figure_world_parts.h>

namespace surfkit {

// Widths in pixels at a height of 480, grown with the figure's height as the
// scale is: the kinds' defaults.
constexpr double wire_width = 0.6, mesh_width = 0.35, intersection_width = 1.25, axes_width = 0.8,
                 point_radius = 1.6;

// The most samples one curve of a figure takes.
constexpr int figure_curve_samples_limit = 20000;

// A wire layer's curves in the world: of constant v at the grid's values, then
// of constant u, each sampled at the layer's sample step.
std::vector<std::vector<Vec3>> wire_curves(const Scene& scene, const SceneLayer& layer);

class FigureCurves {
 public:
  FigureCurves(const Scene& scene, const Projector& projector, int height, FigureModel& model)
      : scene_(scene), projector_(projector), unit_(height / 480.0), model_(model) {}

  // Lines along a shaded surface's patch edges.
  void mesh(const FigureGrid& grid, const SceneFigureStyle& style, int layer) {
    hidden_ = true;
    mesh_lines(grid, style, layer);
  }
  // A wire, axes, point or intersection layer, its points from world.
  Status layer(const SceneLayer& layer, int index, const WorldLayer& world);

  // Appends the world points as polylines, broken where a point cannot be
  // projected; empty pieces are dropped.
  void polyline(const std::vector<Vec3>& points, const float rgb[3], double width_px, int layer);

 private:
  void mesh_lines(const FigureGrid& grid, const SceneFigureStyle& style, int layer);
  void wire(const SceneLayer& layer, int index, const std::vector<std::vector<Vec3>>& curves);
  Status intersection(const SceneLayer& layer, int index, const WorldLayer& world);

  const Scene& scene_;
  const Projector& projector_;
  double unit_;  // pixels per width unit
  bool hidden_ = true;  // the layer's lines are depth-tested
  FigureModel& model_;
};

}  // namespace surfkit

#endif
