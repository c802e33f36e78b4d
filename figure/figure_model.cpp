// figure_model.cpp: a scene turned into lit, projected triangles, lines and
// dots. Surfaces are evaluated from their compiled formulas on the caller's
// thread; nothing process-wide is read.
#include <surfkit/figure/figure_model.h>

#include <algorithm>
#include <cmath>
#include <iterator>

#include <surfkit/figure/annotate_layout.h>
#include <surfkit/figure/figure.h>
#include <surfkit/figure/color_map.h>
#include <surfkit/figure/figure_curves.h>
#include <surfkit/figure/figure_grid.h>
#include <surfkit/figure/figure_light.h>
#include <surfkit/figure/figure_world_parts.h>

namespace surfkit {

namespace {

D3 sub(const Vec3& a, const Vec3& b) {
  return {static_cast<double>(a.x - b.x), static_cast<double>(a.y - b.y), static_cast<double>(a.z - b.z)};
}

// One shaded surface of a layer into triangles, from its nodes, normals and
// base colours in the world.
struct SurfaceBuilder {
  const Projector& projector;
  const FigureLighting& lighting;
  FigureModel& model;
  int layer_index = 0;

  void build(const WorldSurface& s) {
    const FigureGrid& grid = s.grid;
    const int nu = grid.nu, nv = grid.nv;
    const std::size_t n = grid.p.size();
    if (s.mapped) model.annotations.color_bars.push_back(s.bar);
    if (nu > 1 && nv > 1) model.triangles.reserve(model.triangles.size() + 2 * static_cast<std::size_t>(nu - 1) * (nv - 1));
    std::vector<ProjectedVertex> projected(n);
    for (std::size_t k = 0; k < n; ++k) projector.project(grid.p[k], projected[k]);
    shaded.assign(2 * n, {});

    for (int j = 0; j + 1 < nv; ++j)
      for (int i = 0; i + 1 < nu; ++i) {
        const std::size_t a = static_cast<std::size_t>(j) * nu + i, b = a + 1, c = a + nu + 1, d = a + nu;
        // Split along the shorter diagonal: the flatter pair of triangles.
        const double ac = length2(sub(grid.p[c], grid.p[a])), bd = length2(sub(grid.p[d], grid.p[b]));
        const std::size_t tri[2][3] = {{a, b, c}, {a, c, d}};
        const std::size_t tri_alt[2][3] = {{a, b, d}, {b, c, d}};
        const auto& pick = ac <= bd ? tri : tri_alt;
        for (const auto& t : pick) triangle(s, t, projected);
      }
  }

  // A node's lit colour on one side, where its own normal holds: the same in
  // each of the up to six triangles around it, so it is worked out once.
  struct Shaded {
    bool known = false;
    float rgb[3];
  };
  std::vector<Shaded> shaded;  // node k's front at 2 k, back at 2 k + 1

  void triangle(const WorldSurface& s, const std::size_t (&t)[3], const std::vector<ProjectedVertex>& projected) {
    const FigureGrid& grid = s.grid;
    for (std::size_t k : t)
      if (!projected[k].valid) return;
    const D3 face = cross(sub(grid.p[t[1]], grid.p[t[0]]), sub(grid.p[t[2]], grid.p[t[0]]));
    const double face_len = std::sqrt(length2(face));
    if (!(face_len > 0) || !std::isfinite(face_len)) return;  // a patch folded to a line or a point
    const D3 face_n = scaled(face, 1 / face_len);
    const D3 to_eye = projector.to_eye(grid.p[t[0]]);
    const bool is_front = dot3(face_n, to_eye) >= 0;
    FigureTriangle out;
    out.surface = s.surface;
    out.layer = layer_index;
    out.front = is_front;
    out.opacity = std::clamp(s.style.opacity, 0.0f, 1.0f);
    for (int k = 0; k < 3; ++k) {
      const std::size_t node = t[k];
      D3 nrm = s.normal[node];
      // Node normals that disagree with the face, or are missing, give way to the face's.
      const bool own = dot3(nrm, face_n) > 0;
      if (!own) nrm = face_n;
      if (!is_front) nrm = scaled(nrm, -1);
      const D3& base = is_front ? s.front[node] : s.back[node];
      FigureVertex v = projected[node].vertex;
      Shaded& memo = shaded[2 * node + (is_front ? 0 : 1)];
      if (own && memo.known) {
        for (int c = 0; c < 3; ++c) v.rgb[c] = memo.rgb[c];
      } else {
        lighting.shade(base, nrm, projector.to_eye(grid.p[node]), v.rgb);
        if (own) {
          memo.known = true;
          for (int c = 0; c < 3; ++c) memo.rgb[c] = v.rgb[c];
        }
      }
      out.v[k] = v;
    }
    model.triangles.push_back(out);
  }
};

// One layer's triangles, lines and dots into part, projected and lit from its
// world.
Status build_layer(const Scene& scene, int layer_index, const WorldLayer& world, const Projector& projector,
                   const FigureLighting& lighting, int height, FigureModel& part) {
  const SceneLayer& layer = scene.layers[static_cast<std::size_t>(layer_index)];
  FigureCurves curves(scene, projector, height, part);
  if (layer.kind != LayerKind::shaded) return curves.layer(layer, layer_index, world);
  if (!world.status) return world.status;
  for (const WorldSurface& s : world.surfaces) {
    SurfaceBuilder builder{projector, lighting, part, layer_index, {}};
    builder.build(s);
    if (s.style.mesh) curves.mesh(s.grid, s.style, layer_index);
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

// Why a scene cannot be drawn in frame, or ok.
Status check_frame(const FigureFrame& frame) {
  if (frame.width < figure_side_min || frame.width > figure_side_limit || frame.height < figure_side_min ||
      frame.height > figure_side_limit)
    return Status::failure("a figure's size must be from 16 to 8192 pixels a side, not " +
                           std::to_string(frame.width) + "x" + std::to_string(frame.height));
  if (frame.samples < 1 || frame.samples > figure_samples_limit)
    return Status::failure("a figure's samples must be from 1 to 64 a pixel, not " + std::to_string(frame.samples));
  return {};
}

Status unknown_surface(const Scene& scene) {
  for (const SceneLayer& layer : scene.layers)
    for (int index : layer_surfaces(layer))
      if (index < 0 || index >= static_cast<int>(scene.surfaces.size()))
        return Status::failure(layer.where + ": the layer names a surface the scene does not have");
  return Status::failure("the figure's world was built from another scene");
}

}  // namespace

Status build_figure_model(const Scene& scene, const FigureView& view, FigureModel& out) {
  out = FigureModel{};
  if (Status s = check_frame(figure_frame(scene, view)); !s) return s;
  return build_figure_model(scene, view, build_figure_world(scene, view.threads), out);
}

Status build_figure_model(const Scene& scene, const FigureView& view, const FigureWorld& world, FigureModel& out) {
  out = FigureModel{};
  const FigureFrame frame = figure_frame(scene, view);
  if (Status s = check_frame(frame); !s) return s;
  const FigureWorldParts* parts = world.parts.get();
  if (!parts || !parts->surfaces_known || parts->layers.size() != scene.layers.size()) return unknown_surface(scene);

  out.width = frame.width;
  out.height = frame.height;
  out.samples = frame.samples;
  scene_color_rgb(scene.figure.background, out.background);

  FigureAnnotations& notes = out.annotations;
  notes.enabled = frame.width >= annotate_min_width && frame.height >= annotate_min_height;
  notes.title = scene.figure.title;
  for (int k = 0; k < 3; ++k) notes.labels[k] = scene.figure.labels[k];
  notes.box = scene.figure.box;
  notes.bounds = parts->bounds;

  FigureMargins margins;
  out.camera = figure_camera(scene, view, notes.bounds, frame.width, frame.height, margins);
  const Projector projector(out.camera);
  const FigureLighting lighting = scene.figure.lighting ? default_figure_lighting(out.camera) : flat_figure_lighting();
  const Box& b = notes.bounds;
  for (int k = 0; k < 8; ++k)
    notes.corners[k] =
        projector.vertex({k & 1 ? b.x_max : b.x_min, k & 2 ? b.y_max : b.y_min, k & 4 ? b.z_max : b.z_min});

  // Each layer into a part of its own, on threads of their own; the parts are
  // then joined in the layers' order, so the model is the same on any count.
  const std::size_t count = scene.layers.size();
  std::vector<FigureModel> parts_out(count);
  std::vector<Status> results(count);
  for_each_layer(count, view.threads, [&](std::size_t li) {
    if (view.stop.stop_requested()) return void(results[li] = figure_stopped());
    FigureModel& part = parts_out[li];
    part.annotations.color_bars.clear();
    results[li] = build_layer(scene, static_cast<int>(li), parts->layers[li], projector, lighting, frame.height, part);
  });
  for (std::size_t li = 0; li < count; ++li) {
    if (!results[li]) return results[li];
    FigureModel& part = parts_out[li];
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
    return figure_camera(scene, view, notes.bounds, frame.width, frame.height, m);
  });
  if (layout.annotated) refit(out, figure_camera(scene, view, notes.bounds, frame.width, frame.height, layout.margins));
  return {};
}

}  // namespace surfkit
