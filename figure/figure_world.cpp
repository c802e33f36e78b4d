// figure_world.cpp: the view-independent part of a figure: grids, normals and
// base colours of the shaded surfaces, wire and intersection points, the box.
#include <surfkit/figure/figure_world_parts.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>

#include <surfkit/figure/color_map.h>
#include <surfkit/figure/figure_curves.h>
#include <surfkit/figure/figure_intersection.h>
#include <surfkit/platform/workers.h>

namespace surfkit {

namespace {

// The value a colour map reads at node (i, j).
Real color_value(const SceneFigureStyle& style, const FigureGrid& grid, int i, int j) {
  switch (style.color_by) {
    case ColorBy::u: return grid.u[static_cast<std::size_t>(i)];
    case ColorBy::v: return grid.v[static_cast<std::size_t>(j)];
    case ColorBy::formula:
      return evaluate_formula(style.color_formula, grid.u[static_cast<std::size_t>(i)],
                              grid.v[static_cast<std::size_t>(j)]);
    // Height leaves the switch here and shares the return below it, so z is also the fallback for
    // a value outside the enumerators.
    case ColorBy::z: break;
  }
  return grid.at(i, j).z;
}

const char* color_by_name(ColorBy by) {
  switch (by) {
    case ColorBy::u: return "u";
    case ColorBy::v: return "v";
    case ColorBy::formula: return "value";
    case ColorBy::z: break;
  }
  return "z";
}

// Subtracts in the components' own type and converts only the result, so the small gap between
// neighbouring nodes isn't rounded before it is taken.
D3 sub(const Vec3& a, const Vec3& b) {
  return {static_cast<double>(a.x - b.x), static_cast<double>(a.y - b.y), static_cast<double>(a.z - b.z)};
}

// Base colours (linear light) and normals of every node of s's grid.
void shade_inputs(WorldSurface& s) {
  const FigureGrid& grid = s.grid;
  const SceneFigureStyle& style = s.style;
  const int nu = grid.nu, nv = grid.nv;
  const std::size_t n = grid.p.size();
  s.front.resize(n);
  s.back.resize(n);
  float front_rgb[3], back_rgb[3];
  scene_color_rgb(style.color, front_rgb);
  scene_color_rgb(style.back_color, back_rgb);
  s.mapped = !style.colormap.empty();
  // These are the final limits when the style fixes a range; otherwise the first finite value
  // below replaces both.
  double lo = style.color_min, hi = style.color_max;
  std::vector<double> values;
  if (s.mapped) {
    values.resize(n);
    bool any = false;
    for (int j = 0; j < nv; ++j)
      for (int i = 0; i < nu; ++i) {
        const double value = static_cast<double>(color_value(style, grid, i, j));
        values[static_cast<std::size_t>(j) * nu + i] = value;
        // NaN and infinite values stay out of the range, since a single infinity would flatten the
        // scale for the remaining nodes. If no value is finite, the style's limits stand.
        if (!style.has_color_range && std::isfinite(value)) {
          if (!any) lo = hi = value, any = true;
          lo = std::min(lo, value), hi = std::max(hi, value);
        }
      }
    s.bar = {style.colormap, lo, hi, color_by_name(style.color_by)};
  }
  for (std::size_t k = 0; k < n; ++k) {
    float rgb[3];
    if (s.mapped) {
      // With lo = 2 and hi = 6, a value of 3 gives t = 0.25. When all values are equal, the middle
      // of the map is used, which avoids dividing by zero. A fixed range can put t outside 0 to 1.
      const double t = hi > lo ? (values[k] - lo) / (hi - lo) : 0.5;
      color_map(style.colormap, t, rgb);
      s.front[k] = s.back[k] = {srgb_to_linear(rgb[0]), srgb_to_linear(rgb[1]), srgb_to_linear(rgb[2])};
    } else {
      s.front[k] = {srgb_to_linear(front_rgb[0]), srgb_to_linear(front_rgb[1]), srgb_to_linear(front_rgb[2])};
      s.back[k] = {srgb_to_linear(back_rgb[0]), srgb_to_linear(back_rgb[1]), srgb_to_linear(back_rgb[2])};
    }
  }
  // Node normals from the neighbouring nodes (one-sided at the borders);
  // zero where the grid folds to a point, as at a sphere's pole.
  s.normal.resize(n);
  for (int j = 0; j < nv; ++j)
    for (int i = 0; i < nu; ++i) {
      // Clamping the indices keeps the difference inside the grid: with nu = 5, i = 2 uses nodes 3
      // and 1, while i = 0 uses nodes 1 and 0. The differing spans don't matter, because only the
      // direction survives normalizing.
      const D3 du = sub(grid.at(std::min(i + 1, nu - 1), j), grid.at(std::max(i - 1, 0), j));
      const D3 dv = sub(grid.at(i, std::min(j + 1, nv - 1)), grid.at(i, std::max(j - 1, 0)));
      // The order of the cross product decides which way the normal points; swapping du and dv
      // would flip it.
      s.normal[static_cast<std::size_t>(j) * nu + i] = normalized(cross(du, dv));
    }
}

// Writes only to out and reads the scene as const, which lets several layers be built at once.
void build_layer(const Scene& scene, const SceneLayer& layer, WorldLayer& out) {
  switch (layer.kind) {
    case LayerKind::wire: out.lines = wire_curves(scene, layer); return;
    case LayerKind::intersection: out.status = figure_intersection_points(scene, layer, out.branches, out.report); return;
    case LayerKind::axes:
    case LayerKind::point: return;
    case LayerKind::shaded: break;
  }
  int su = 0, sv = 0;
  layer_steps(scene, layer, su, sv);
  const std::vector<int> surfaces = layer_surfaces(layer);
  for (std::size_t k = 0; k < surfaces.size(); ++k) {
    WorldSurface s;
    s.surface = surfaces[k];
    if (std::string problem = evaluate_grid(scene.surfaces[static_cast<std::size_t>(s.surface)], su, sv, s.grid);
        !problem.empty()) {
      out.status = Status::failure(layer.where + ": " + problem);
      // Drops the surfaces finished before the failure, so a failed layer never holds a partial
      // set.
      out.surfaces.clear();
      return;
    }
    // Styles are matched by position in the layer's list, not by surface index. Without a figure
    // style, one is derived from the plain style at that position, or from a fixed one when that
    // is absent too.
    s.style = k < layer.figure_styles.size()
                  ? layer.figure_styles[k]
                  : default_figure_style(k < layer.styles.size() ? layer.styles[k] : SurfaceStyle{0, 0, 15, 0, 15, 0, 255, 85},
                                         static_cast<int>(k));
    // Needs the grid and style already set, as it reads both.
    shade_inputs(s);
    out.surfaces.push_back(std::move(s));
  }
}

}  // namespace

void for_each_layer(std::size_t count, int threads, const std::function<void(std::size_t)>& build) {
  if (threads <= 0) threads = hardware_threads();
  // No more workers than layers: 8 threads for 3 layers become 3, and a count of 0 falls through
  // to the plain loop, which does nothing.
  threads = static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(std::max(threads, 1)), count));
  if (threads <= 1) {
    for (std::size_t li = 0; li < count; ++li) build(li);
    return;
  }
  std::atomic<std::size_t> next{0};
  auto run = [&] {
    // The atomic increment hands each index to exactly one worker, and a slow layer doesn't hold
    // up the others.
    for (std::size_t li = next++; li < count; li = next++) build(li);
  };
  std::vector<std::thread> helpers;
  for (int k = 1; k < threads; ++k) helpers.emplace_back(run);
  run();
  // The helpers use next, count and build by reference, so they must end before this call returns.
  for (std::thread& t : helpers) t.join();
}

FigureWorld build_figure_world(const Scene& scene, int threads) {
  auto parts = std::make_shared<FigureWorldParts>();
  for (const SceneLayer& layer : scene.layers)
    for (int index : layer_surfaces(layer))
      if (index < 0 || index >= static_cast<int>(scene.surfaces.size())) parts->surfaces_known = false;
  // An index outside the scene's surfaces would be read out of bounds while building, so then the
  // layers stay empty and the box zero.
  if (parts->surfaces_known) {
    parts->bounds = figure_scene_box(scene);
    // Sized before the workers start: each fills its own element, and the vector must not
    // reallocate under them.
    parts->layers.resize(scene.layers.size());
    for_each_layer(scene.layers.size(), threads,
                   [&](std::size_t li) { build_layer(scene, scene.layers[li], parts->layers[li]); });
  }
  return FigureWorld{std::move(parts)};
}

Box figure_world_box(const FigureWorld& world) { return world.parts ? world.parts->bounds : Box{}; }

}  // namespace surfkit
