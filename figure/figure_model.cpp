// figure_model.cpp: a scene turned into lit, projected triangles, lines and
// dots. Surfaces are evaluated from their compiled formulas on the caller's
// thread; nothing process-wide is read.
#include <surfkit/figure/figure_model.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <iterator>
#include <thread>

#include <surfkit/figure/annotate_layout.h>
#include <surfkit/figure/color_map.h>
#include <surfkit/figure/figure_curves.h>
#include <surfkit/figure/figure_grid.h>
#include <surfkit/figure/figure_light.h>
#include <surfkit/platform/workers.h>

namespace surfkit {

namespace {

void to_float(const SceneColor& c, float out[3]) {
  out[0] = c.r / 255.0f;
  out[1] = c.g / 255.0f;
  out[2] = c.b / 255.0f;
}

// The value a colour map reads at node (i, j).
Real color_value(const SceneFigureStyle& style, const FigureGrid& grid, int i, int j) {
  switch (style.color_by) {
    case ColorBy::u: return grid.u[static_cast<std::size_t>(i)];
    case ColorBy::v: return grid.v[static_cast<std::size_t>(j)];
    case ColorBy::formula:
      return evaluate_formula(style.color_formula, grid.u[static_cast<std::size_t>(i)],
                              grid.v[static_cast<std::size_t>(j)]);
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

D3 sub(const Vec3& a, const Vec3& b) {
  return {static_cast<double>(a.x - b.x), static_cast<double>(a.y - b.y), static_cast<double>(a.z - b.z)};
}

// One shaded surface of a layer into triangles.
struct SurfaceBuilder {
  const Projector& projector;
  const FigureLighting& lighting;
  FigureModel& model;
  int layer_index = 0, surface_index = 0;

  void build(const FigureGrid& grid, const SceneFigureStyle& style) {
    const int nu = grid.nu, nv = grid.nv;
    const std::size_t n = grid.p.size();
    // Base colours per node, front and back, linear light.
    std::vector<D3> front(n), back(n);
    float front_rgb[3], back_rgb[3];
    to_float(style.color, front_rgb);
    to_float(style.back_color, back_rgb);
    const bool mapped = !style.colormap.empty();
    double lo = style.color_min, hi = style.color_max;
    std::vector<double> values;
    if (mapped) {
      values.resize(n);
      bool any = false;
      for (int j = 0; j < nv; ++j)
        for (int i = 0; i < nu; ++i) {
          const double value = static_cast<double>(color_value(style, grid, i, j));
          values[static_cast<std::size_t>(j) * nu + i] = value;
          if (!style.has_color_range && std::isfinite(value)) {
            if (!any) lo = hi = value, any = true;
            lo = std::min(lo, value), hi = std::max(hi, value);
          }
        }
      model.annotations.color_bars.push_back({style.colormap, lo, hi, color_by_name(style.color_by)});
    }
    for (std::size_t k = 0; k < n; ++k) {
      float rgb[3];
      if (mapped) {
        const double t = hi > lo ? (values[k] - lo) / (hi - lo) : 0.5;
        color_map(style.colormap, t, rgb);
        front[k] = back[k] = {srgb_to_linear(rgb[0]), srgb_to_linear(rgb[1]), srgb_to_linear(rgb[2])};
      } else {
        front[k] = {srgb_to_linear(front_rgb[0]), srgb_to_linear(front_rgb[1]), srgb_to_linear(front_rgb[2])};
        back[k] = {srgb_to_linear(back_rgb[0]), srgb_to_linear(back_rgb[1]), srgb_to_linear(back_rgb[2])};
      }
    }
    // Node normals from the neighbouring nodes (one-sided at the borders);
    // zero where the grid folds to a point, as at a sphere's pole.
    std::vector<D3> normal(n);
    for (int j = 0; j < nv; ++j)
      for (int i = 0; i < nu; ++i) {
        const D3 du = sub(grid.at(std::min(i + 1, nu - 1), j), grid.at(std::max(i - 1, 0), j));
        const D3 dv = sub(grid.at(i, std::min(j + 1, nv - 1)), grid.at(i, std::max(j - 1, 0)));
        normal[static_cast<std::size_t>(j) * nu + i] = normalized(cross(du, dv));
      }
    std::vector<ProjectedVertex> projected(n);
    for (std::size_t k = 0; k < n; ++k) projector.project(grid.p[k], projected[k]);

    for (int j = 0; j + 1 < nv; ++j)
      for (int i = 0; i + 1 < nu; ++i) {
        const std::size_t a = static_cast<std::size_t>(j) * nu + i, b = a + 1, c = a + nu + 1, d = a + nu;
        // Split along the shorter diagonal: the flatter pair of triangles.
        const double ac = length2(sub(grid.p[c], grid.p[a])), bd = length2(sub(grid.p[d], grid.p[b]));
        const std::size_t tri[2][3] = {{a, b, c}, {a, c, d}};
        const std::size_t tri_alt[2][3] = {{a, b, d}, {b, c, d}};
        const auto& pick = ac <= bd ? tri : tri_alt;
        for (const auto& t : pick) triangle(grid, t, front, back, normal, projected, style);
      }
  }

  void triangle(const FigureGrid& grid, const std::size_t (&t)[3], const std::vector<D3>& front,
                const std::vector<D3>& back, const std::vector<D3>& normal,
                const std::vector<ProjectedVertex>& projected, const SceneFigureStyle& style) {
    for (std::size_t k : t)
      if (!projected[k].valid) return;
    const D3 face = cross(sub(grid.p[t[1]], grid.p[t[0]]), sub(grid.p[t[2]], grid.p[t[0]]));
    const double face_len = std::sqrt(length2(face));
    if (!(face_len > 0) || !std::isfinite(face_len)) return;  // a patch folded to a line or a point
    const D3 face_n = scaled(face, 1 / face_len);
    const D3 to_eye = projector.to_eye(grid.p[t[0]]);
    const bool is_front = dot3(face_n, to_eye) >= 0;
    FigureTriangle out;
    out.surface = surface_index;
    out.layer = layer_index;
    out.front = is_front;
    out.opacity = std::clamp(style.opacity, 0.0f, 1.0f);
    for (int k = 0; k < 3; ++k) {
      const std::size_t node = t[k];
      D3 nrm = normal[node];
      // Node normals that disagree with the face, or are missing, give way to the face's.
      if (dot3(nrm, face_n) <= 0) nrm = face_n;
      if (!is_front) nrm = scaled(nrm, -1);
      const D3& base = is_front ? front[node] : back[node];
      FigureVertex v = projected[node].vertex;
      lighting.shade(base, nrm, projector.to_eye(grid.p[node]), v.rgb);
      out.v[k] = v;
    }
    model.triangles.push_back(out);
  }
};

// One layer's triangles, lines and dots into part.
Status build_layer(const Scene& scene, int layer_index, const Projector& projector, const FigureLighting& lighting,
                   int height, FigureModel& part) {
  const SceneLayer& layer = scene.layers[static_cast<std::size_t>(layer_index)];
  FigureCurves curves(scene, projector, height, part);
  if (layer.kind != LayerKind::shaded) return curves.layer(layer, layer_index);
  int su = 0, sv = 0;
  layer_steps(scene, layer, su, sv);
  const std::vector<int> surfaces = layer_surfaces(layer);
  for (std::size_t k = 0; k < surfaces.size(); ++k) {
    const SceneSurface& surface = scene.surfaces[static_cast<std::size_t>(surfaces[k])];
    FigureGrid grid;
    if (std::string problem = evaluate_grid(surface, su, sv, grid); !problem.empty())
      return Status::failure(layer.where + ": " + problem);
    const SceneFigureStyle style =
        k < layer.figure_styles.size()
            ? layer.figure_styles[k]
            : default_figure_style(k < layer.styles.size() ? layer.styles[k] : SurfaceStyle{0, 0, 15, 0, 15, 0, 255, 85},
                                   static_cast<int>(k));
    SurfaceBuilder builder{projector, lighting, part, layer_index, surfaces[k]};
    builder.build(grid, style);
    if (style.mesh) curves.mesh(grid, style, layer_index);
  }
  return {};
}

// The model moved and scaled from its camera to `to`, which differs from it in
// scale and screen centre alone (figure_camera for other margins): depths and
// light stay as they are.
void refit(FigureModel& model, const Camera& to) {
  const Camera& from = model.camera;
  const double k = static_cast<double>(to.scale / from.scale);
  const double fx = static_cast<double>(from.screen_cx), fy = static_cast<double>(from.screen_cy);
  const double tx = static_cast<double>(to.screen_cx), ty = static_cast<double>(to.screen_cy);
  auto move = [&](FigureVertex& v) {
    v.x = tx + (v.x - fx) * k;
    v.y = ty + (v.y - fy) * k;
  };
  for (FigureTriangle& t : model.triangles)
    for (FigureVertex& v : t.v) move(v);
  for (FigureLine& l : model.lines)
    for (FigureVertex& v : l.points) move(v);
  for (FigurePoint& p : model.points) move(p.at);
  for (FigureLabel& l : model.annotations.labels_3d) move(l.at);
  for (FigureVertex& v : model.annotations.corners) move(v);
  model.camera = to;
}

}  // namespace

Status build_figure_model(const Scene& scene, const FigureView& view, FigureModel& out) {
  out = FigureModel{};
  const FigureFrame frame = figure_frame(scene, view);
  if (frame.width < figure_side_min || frame.width > figure_side_limit || frame.height < figure_side_min ||
      frame.height > figure_side_limit)
    return Status::failure("a figure's size must be from 16 to 8192 pixels a side, not " +
                           std::to_string(frame.width) + "x" + std::to_string(frame.height));
  if (frame.samples < 1 || frame.samples > figure_samples_limit)
    return Status::failure("a figure's samples must be from 1 to 64 a pixel, not " + std::to_string(frame.samples));
  for (const SceneLayer& layer : scene.layers)
    for (int index : layer_surfaces(layer))
      if (index < 0 || index >= static_cast<int>(scene.surfaces.size()))
        return Status::failure(layer.where + ": the layer names a surface the scene does not have");

  out.width = frame.width;
  out.height = frame.height;
  out.samples = frame.samples;
  to_float(scene.figure.background, out.background);

  FigureAnnotations& notes = out.annotations;
  notes.enabled = frame.width >= annotate_min_width && frame.height >= annotate_min_height;
  notes.title = scene.figure.title;
  for (int k = 0; k < 3; ++k) notes.labels[k] = scene.figure.labels[k];
  notes.box = scene.figure.box;
  notes.bounds = figure_scene_box(scene);

  FigureMargins margins;
  out.camera = figure_camera(scene, view, frame.width, frame.height, margins);
  const Projector projector(out.camera);
  const FigureLighting lighting = scene.figure.lighting ? default_figure_lighting(out.camera) : flat_figure_lighting();
  const Box& b = notes.bounds;
  for (int k = 0; k < 8; ++k)
    notes.corners[k] =
        projector.vertex({k & 1 ? b.x_max : b.x_min, k & 2 ? b.y_max : b.y_min, k & 4 ? b.z_max : b.z_min});

  // Each layer into a part of its own, on threads of their own; the parts are
  // then joined in the layers' order, so the model is the same on any count.
  const std::size_t count = scene.layers.size();
  std::vector<FigureModel> parts(count);
  std::vector<Status> results(count);
  auto build = [&](std::size_t li) {
    FigureModel& part = parts[li];
    part.annotations.color_bars.clear();
    results[li] = build_layer(scene, static_cast<int>(li), projector, lighting, frame.height, part);
  };
  int threads = view.threads > 0 ? view.threads : hardware_threads();
  threads = static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(std::max(threads, 1)), count));
  if (threads <= 1) {
    for (std::size_t li = 0; li < count; ++li) build(li);
  } else {
    std::atomic<std::size_t> next{0};
    auto run = [&] {
      for (std::size_t li = next++; li < count; li = next++) build(li);
    };
    std::vector<std::thread> helpers;
    for (int k = 1; k < threads; ++k) helpers.emplace_back(run);
    run();
    for (std::thread& t : helpers) t.join();
  }
  for (std::size_t li = 0; li < count; ++li) {
    if (!results[li]) return results[li];
    FigureModel& part = parts[li];
    auto append = [](auto& to, auto& from) { to.insert(to.end(), std::make_move_iterator(from.begin()), std::make_move_iterator(from.end())); };
    append(out.triangles, part.triangles);
    append(out.lines, part.lines);
    append(out.points, part.points);
    append(out.curve_reports, part.curve_reports);
    append(notes.color_bars, part.annotations.color_bars);
    append(notes.labels_3d, part.annotations.labels_3d);
  }
  // Room for the annotations (known once the colour bars are): the margins
  // tried on the cameras they give, then the picture fitted into them.
  const FigureLayout layout = layout_figure(out, [&](const FigureMargins& m) {
    return figure_camera(scene, view, frame.width, frame.height, m);
  });
  if (layout.annotated) refit(out, figure_camera(scene, view, frame.width, frame.height, layout.margins));
  return {};
}

}  // namespace surfkit
