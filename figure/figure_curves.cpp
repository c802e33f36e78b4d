// figure_curves.cpp: meshes, wires, axes, points and intersection curves as
// the figure's lines and dots.
#include <surfkit/figure/figure_curves.h>

#include <algorithm>
#include <cmath>

#include <surfkit/figure/color_map.h>

namespace surfkit {

namespace {

// Turns world curves and points into the model's lines and dots in figure pixels. layer() sets
// hidden_ and dispatches on the layer's kind; wires, axes and branches of several points go
// through polyline(), which projects, thins and splits them, while single points become dots
// directly. polyline() reads hidden_ from the object, so it has to be set before drawing, as
// layer() does. wire_curves() works in the world alone and needs no camera. Widths are in units of
// a 480-pixel height, multiplied by unit_, and a positive layer width replaces the default.
double width_or(double given, double fallback) { return given > 0 ? given : fallback; }

}  // namespace

void FigureCurves::polyline(const std::vector<Vec3>& points, const float rgb[3], double width_px, int layer) {
  FigureLine line;
  for (int c = 0; c < 3; ++c) line.rgb[c] = rgb[c];
  line.width_px = width_px;
  line.layer = layer;
  line.hidden = hidden_;
  auto flush = [&] {
    // A piece needs two vertices to be a line. Only the points are cleared afterwards, so the next
    // piece keeps the same colour, width and layer.
    if (line.points.size() >= 2) model_.lines.push_back(line);
    line.points.clear();
  };
  // Points closer than a fraction of a pixel to the last one kept add nothing
  // a line can show: they are left out (the last of a run is always kept).
  constexpr double min_gap2 = 0.25 * 0.25;
  // Set while the latest vertex has been skipped, so that a piece can still end at its true last
  // point. Gaps are measured from the last vertex kept, so small steps add up: at x = 0, 0.1, 0.2,
  // 0.3 the middle two are skipped and 0.3 is kept; a curve ending at 0.2 would have that vertex
  // appended.
  bool pending = false;
  FigureVertex skipped;
  for (const Vec3& p : points) {
    ProjectedVertex v;
    projector_.project(p, v);
    if (!v.valid) {
      // The skipped vertex belongs to the piece before the break, so it goes in before the flush.
      if (pending) line.points.push_back(skipped), pending = false;
      flush();
      continue;
    }
    if (!line.points.empty()) {
      const double dx = v.vertex.x - line.points.back().x, dy = v.vertex.y - line.points.back().y;
      if (dx * dx + dy * dy < min_gap2) {
        skipped = v.vertex;
        pending = true;
        continue;
      }
    }
    line.points.push_back(v.vertex);
    pending = false;
  }
  if (pending) line.points.push_back(skipped);
  flush();
}

void FigureCurves::mesh_lines(const FigureGrid& grid, const SceneFigureStyle& style, int layer) {
  float rgb[3];
  scene_color_rgb(style.mesh_color, rgb);
  const double width = mesh_width * unit_;
  std::vector<Vec3> points;
  // Lines join neighbouring grid nodes, first along u for each row, then along v for each column,
  // with no sampling between the nodes.
  for (int j = 0; j < grid.nv; ++j) {
    points.clear();
    for (int i = 0; i < grid.nu; ++i) points.push_back(grid.at(i, j));
    polyline(points, rgb, width, layer);
  }
  for (int i = 0; i < grid.nu; ++i) {
    points.clear();
    for (int j = 0; j < grid.nv; ++j) points.push_back(grid.at(i, j));
    polyline(points, rgb, width, layer);
  }
}

std::vector<std::vector<Vec3>> wire_curves(const Scene& scene, const SceneLayer& layer) {
  std::vector<std::vector<Vec3>> curves;
  const std::vector<int> surfaces = layer_surfaces(layer);
  if (surfaces.empty()) return curves;
  const SceneSurface& s = scene.surfaces[static_cast<std::size_t>(surfaces[0])];
  int su = 0, sv = 0;
  layer_steps(scene, layer, su, sv);
  const Real sample = layer.has_sample_step ? layer.sample_step : scene.view.sample_step;
  auto samples_over = [&](Real lo, Real hi) {
    const Real n = std::ceil(std::fabs(hi - lo) / sample);
    // Clamped while still a Real, so a huge or infinite ratio never reaches the conversion to int.
    // A range of 6.28 at a step of 0.1 gives 63 intervals, hence 64 points.
    return static_cast<int>(std::clamp(n, Real(1), Real(figure_curve_samples_limit)));
  };
  const int nu_samples = samples_over(s.u_min, s.u_max), nv_samples = samples_over(s.v_min, s.v_max);
  for (int j = 0; j <= sv; ++j) {
    // sv steps give sv + 1 curves. The last takes v_max itself, so rounding cannot move it off the
    // surface's edge; layer_steps keeps the divisor at 1 or more.
    const Real v = j == sv ? s.v_max : s.v_min + j * ((s.v_max - s.v_min) / sv);
    std::vector<Vec3>& points = curves.emplace_back();
    for (int m = 0; m <= nu_samples; ++m) {
      const Real u = m == nu_samples ? s.u_max : s.u_min + m * ((s.u_max - s.u_min) / nu_samples);
      points.push_back(figure_surface_point(s, u, v));
    }
  }
  for (int i = 0; i <= su; ++i) {
    const Real u = i == su ? s.u_max : s.u_min + i * ((s.u_max - s.u_min) / su);
    std::vector<Vec3>& points = curves.emplace_back();
    for (int m = 0; m <= nv_samples; ++m) {
      const Real v = m == nv_samples ? s.v_max : s.v_min + m * ((s.v_max - s.v_min) / nv_samples);
      points.push_back(figure_surface_point(s, u, v));
    }
  }
  return curves;
}

void FigureCurves::wire(const SceneLayer& layer, int index, const std::vector<std::vector<Vec3>>& curves) {
  float rgb[3];
  scene_color_rgb(layer.figure_color, rgb);
  const double width = width_or(layer.line_width, wire_width) * unit_;
  for (const std::vector<Vec3>& points : curves) polyline(points, rgb, width, index);
}

Status FigureCurves::intersection(const SceneLayer& layer, int index, const WorldLayer& world) {
  float rgb[3];
  scene_color_rgb(layer.figure_color, rgb);
  const double width = width_or(layer.line_width, intersection_width) * unit_;
  if (!world.status) return world.status;
  const std::vector<std::vector<Vec3>>& branches = world.branches;
  const std::string& report = world.report;
  // As the screen reports only the layers it searches, those without a start.
  model_.curve_reports.push_back(layer.has_start ? std::string() : report);
  for (const auto& branch : branches) {
    if (branch.size() == 1) {
      // polyline() would drop a single point, so it becomes a dot whose radius is half the line
      // width, making it as wide as the curve.
      ProjectedVertex v;
      projector_.project(branch[0], v);
      if (v.valid) model_.points.push_back({v.vertex, {rgb[0], rgb[1], rgb[2]}, width / 2, layer.hidden, index});
      continue;
    }
    polyline(branch, rgb, width, index);
  }
  return {};
}

Status FigureCurves::layer(const SceneLayer& layer, int index, const WorldLayer& world) {
  // Axes are depth-tested whatever the layer itself asks for.
  hidden_ = layer.hidden || layer.kind == LayerKind::axes;
  float rgb[3];
  scene_color_rgb(layer.figure_color, rgb);
  switch (layer.kind) {
    case LayerKind::wire: wire(layer, index, world.lines); break;
    case LayerKind::intersection: return intersection(layer, index, world);
    case LayerKind::axes: {
      const Real l = layer.axis_length;
      const Vec3 ends[3] = {{l, 0, 0}, {0, l, 0}, {0, 0, l}};
      const char* names[3] = {"x", "y", "z"};
      const double width = width_or(layer.line_width, axes_width) * unit_;
      for (int k = 0; k < 3; ++k) {
        // Each axis is its own two-point line. If its tip cannot be projected, the line has too
        // few vertices and is dropped, and the label below is skipped too.
        polyline({{0, 0, 0}, ends[k]}, rgb, width, index);
        ProjectedVertex v;
        projector_.project(ends[k], v);
        if (v.valid) model_.annotations.labels_3d.push_back({names[k], v.vertex, {rgb[0], rgb[1], rgb[2]}});
      }
      break;
    }
    case LayerKind::point: {
      ProjectedVertex v;
      projector_.project(layer.point, v);
      // For a point layer the line width serves as the dot's radius, not its diameter.
      if (v.valid)
        model_.points.push_back(
            {v.vertex, {rgb[0], rgb[1], rgb[2]}, width_or(layer.line_width, point_radius) * unit_, layer.hidden,
             index});
      break;
    }
    // Nothing is drawn here for a shaded layer; its patch edges come through mesh().
    case LayerKind::shaded: break;
  }
  return {};
}

}  // namespace surfkit
