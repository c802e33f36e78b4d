// figure_grid.h: private to figure/: a surface's grid of nodes, evaluated from
// its compiled formulas directly (no formula slots), and the scene's box.
#ifndef SURFKIT_FIGURE_FIGURE_GRID_H
#define SURFKIT_FIGURE_FIGURE_GRID_H

#include <string>
#include <vector>

#include <surfkit/scene/scene.h>
#include <surfkit/view/view_state.h>

namespace surfkit {

// The most grid nodes one surface of a figure may have (a 2000 x 2000 grid).
constexpr long figure_grid_node_limit = 2001L * 2001L;

struct FigureGrid {
  int nu = 0, nv = 0;          // nodes across u and v: steps + 1
  std::vector<Real> u, v;      // the parameter of each column and row
  std::vector<Vec3> p;         // node (i, j) at p[j * nu + i]
  const Vec3& at(int i, int j) const { return p[static_cast<std::size_t>(j) * nu + i]; }
};

// The point of surface at (u, v).
inline Vec3 figure_surface_point(const SceneSurface& s, Real u, Real v) {
  return {evaluate_formula(s.x, u, v), evaluate_formula(s.y, u, v), evaluate_formula(s.z, u, v)};
}

// The grid steps a layer draws with: its own or the view's.
void layer_steps(const Scene& scene, const SceneLayer& layer, int& steps_u, int& steps_v);

// The surfaces a layer draws, as indices into Scene::surfaces.
std::vector<int> layer_surfaces(const SceneLayer& layer);

// Nodes at u_min + i * (u_max - u_min) / steps_u, the last exactly at u_max; the
// same across v. "" or why the grid is refused.
std::string evaluate_grid(const SceneSurface& surface, int steps_u, int steps_v, FigureGrid& out);

// The box of every surface node, wire, axis and point the scene draws; a unit
// cube about the origin when it draws nothing finite.
Box figure_scene_box(const Scene& scene);

}  // namespace surfkit

#endif
