// figure_world_parts.h: private to figure/: what a FigureWorld holds for each
// layer, the inputs of the per-view projection and lighting.
#ifndef SURFKIT_FIGURE_FIGURE_WORLD_PARTS_H
#define SURFKIT_FIGURE_FIGURE_WORLD_PARTS_H

#include <functional>
#include <string>
#include <vector>

#include <surfkit/figure/figure_grid.h>
#include <surfkit/figure/figure_light.h>
#include <surfkit/figure/figure_model.h>
#include <surfkit/figure/figure_world.h>
#include <surfkit/platform/status.h>

namespace surfkit {

// One surface of a shaded layer: its nodes, and per node its normal (zero where
// the grid folds to a point) and base colours front and back in linear light.
struct WorldSurface {
  int surface = 0;  // index into Scene::surfaces
  FigureGrid grid;
  SceneFigureStyle style;
  std::vector<D3> front, back, normal;
  bool mapped = false;  // coloured by a map: bar says which and over what range
  FigureColorBar bar;
};

struct WorldLayer {
  Status status;                              // why the layer cannot be drawn, else ok
  std::vector<WorldSurface> surfaces;         // a shaded layer's
  std::vector<std::vector<Vec3>> lines;       // a wire layer's curves of constant v, then of u
  std::vector<std::vector<Vec3>> branches;    // an intersection layer's; one point: a dot
  std::string report;                         // and its account
};

struct FigureWorldParts {
  bool surfaces_known = true;  // false: a layer names a surface the scene lacks (nothing built)
  Box bounds = {};             // figure_scene_box
  std::vector<WorldLayer> layers;  // one for each of Scene::layers
};

// Calls build(i) for i in 0 .. count - 1 on up to `threads` workers (0: every
// CPU), the caller's thread one of them.
void for_each_layer(std::size_t count, int threads, const std::function<void(std::size_t)>& build);

}  // namespace surfkit

#endif
