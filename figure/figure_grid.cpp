// figure_grid.cpp: surface grids and the scene's box for figures.
#include <surfkit/figure/figure_grid.h>

#include <cmath>

namespace surfkit {

// Resolves a layer's grid steps, evaluates surfaces into grids of nodes, and folds what the scene
// draws into one box. figure_scene_box() takes each shaded or wire layer through layer_steps(),
// layer_surfaces() and evaluate_grid(), then feeds the nodes to a BoxFold; axis ends and point
// layers go into it directly, and intersection layers add nothing. layer_steps() raises counts
// below 1 to 1, which evaluate_grid() needs because it divides by them.
void layer_steps(const Scene& scene, const SceneLayer& layer, int& steps_u, int& steps_v) {
  steps_u = static_cast<int>(layer.has_steps ? layer.steps_u : scene.view.steps_u);
  steps_v = static_cast<int>(layer.has_steps ? layer.steps_v : scene.view.steps_v);
  if (steps_u < 1) steps_u = 1;
  if (steps_v < 1) steps_v = 1;
}

std::vector<int> layer_surfaces(const SceneLayer& layer) {
  return layer.surfaces;
}

std::string evaluate_grid(const SceneSurface& s, int steps_u, int steps_v, FigureGrid& out) {
  // The limit is on the product of nodes, not on each side: 2000 x 2000 just passes, and so does
  // 3000 x 1000. A refusal comes before out is touched.
  if (static_cast<long>(steps_u + 1) * (steps_v + 1) > figure_grid_node_limit)
    return "surface '" + s.name + "': a figure draws at most 2000 x 2000 grid steps a surface";
  out.nu = steps_u + 1;
  out.nv = steps_v + 1;
  out.u.resize(static_cast<std::size_t>(out.nu));
  out.v.resize(static_cast<std::size_t>(out.nv));
  const Real du = (s.u_max - s.u_min) / steps_u, dv = (s.v_max - s.v_min) / steps_v;
  // The last node takes the bound itself, since u_min + i * du may miss it by rounding.
  for (int i = 0; i < out.nu; ++i) out.u[static_cast<std::size_t>(i)] = i == steps_u ? s.u_max : s.u_min + i * du;
  for (int j = 0; j < out.nv; ++j) out.v[static_cast<std::size_t>(j)] = j == steps_v ? s.v_max : s.v_min + j * dv;
  out.p.resize(static_cast<std::size_t>(out.nu) * static_cast<std::size_t>(out.nv));
  for (int j = 0; j < out.nv; ++j)
    for (int i = 0; i < out.nu; ++i)
      out.p[static_cast<std::size_t>(j) * static_cast<std::size_t>(out.nu) + static_cast<std::size_t>(i)] =
          figure_surface_point(s, out.u[static_cast<std::size_t>(i)], out.v[static_cast<std::size_t>(j)]);
  return "";
}

namespace {

struct BoxFold {
  Box box = {0, 0, 0, 0, 0, 0};
  bool any = false;
  void add(const Vec3& p) {
    // One coordinate that is not finite drops the whole point, so a pole in a formula cannot spoil
    // the box.
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) return;
    if (!any) {
      // The first point replaces the zero box; folding into it instead would always pull the
      // origin in.
      box = {p.x, p.x, p.y, p.y, p.z, p.z};
      any = true;
      return;
    }
    box.x_min = std::fmin(box.x_min, p.x), box.x_max = std::fmax(box.x_max, p.x);
    box.y_min = std::fmin(box.y_min, p.y), box.y_max = std::fmax(box.y_max, p.y);
    box.z_min = std::fmin(box.z_min, p.z), box.z_max = std::fmax(box.z_max, p.z);
  }
};

}  // namespace

Box figure_scene_box(const Scene& scene) {
  BoxFold fold;
  for (const SceneLayer& layer : scene.layers) {
    if (layer.kind == LayerKind::shaded || layer.kind == LayerKind::wire) {
      int su = 0, sv = 0;
      layer_steps(scene, layer, su, sv);
      // The box needs no fine grid: at most 64 steps a side, the ends exact.
      su = su > 64 ? 64 : su;
      sv = sv > 64 ? 64 : sv;
      for (int index : layer_surfaces(layer)) {
        // An index outside the scene's surfaces is passed over, and the layer's other surfaces
        // still count.
        if (index < 0 || index >= static_cast<int>(scene.surfaces.size())) continue;
        FigureGrid grid;
        if (!evaluate_grid(scene.surfaces[static_cast<std::size_t>(index)], su, sv, grid).empty()) continue;
        for (const Vec3& p : grid.p) fold.add(p);
      }
    } else if (layer.kind == LayerKind::axes) {
      const Real l = layer.axis_length;
      fold.add({0, 0, 0});
      fold.add({l, 0, 0});
      fold.add({0, l, 0});
      fold.add({0, 0, l});
    } else if (layer.kind == LayerKind::point) {
      fold.add(layer.point);
    }
  }
  // fold.box would still be all zeros here, with no extent to fit.
  if (!fold.any) return {-1, 1, -1, 1, -1, 1};
  Box b = fold.box;
  // A flat box (a plane seen edge-on) still needs an extent to fit.
  const Real extent = std::fmax(std::fmax(b.x_max - b.x_min, b.y_max - b.y_min), b.z_max - b.z_min);
  // Padding applies only when all three extents are zero. A lone point at (2, 0, 0) gives x from 1
  // to 3 and y and z from -1 to 1.
  const Real pad = extent > 0 ? 0 : 1;
  return {b.x_min - pad, b.x_max + pad, b.y_min - pad, b.y_max + pad, b.z_min - pad, b.z_max + pad};
}

}  // namespace surfkit
