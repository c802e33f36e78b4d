// scene_render.cpp: a compiled scene drawn with the toolkit: the output
// locations checked, the camera set up once, the layers in order, the image.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include <surfkit/files/file_name.h>
#include <surfkit/files/image_file.h>
#include <surfkit/files/png_file.h>
#include <surfkit/intersect/intersection.h>
#include <surfkit/platform/graphics.h>
#include <surfkit/platform/interrupt.h>
#include <surfkit/platform/workers.h>
#include <surfkit/render/renderers.h>
#include <surfkit/scene/scene.h>
#include <surfkit/scene/scene_curve.h>
#include <surfkit/scene/scene_reuse.h>
#include <surfkit/scene/scene_values.h>
#include <surfkit/view/axes.h>
#include <surfkit/view/depth_buffer.h>
#include <surfkit/view/failure.h>
#include <surfkit/view/projection.h>
#include <surfkit/view/view_state.h>
#include <surfkit/wire/wireframe.h>

namespace surfkit {

namespace {

// The colour graphics start-up leaves current: every render starts from it.
constexpr Word start_color = 15;

std::string directory_of(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// The file the toolkit makes of base and extension.
std::string derived_name(const std::string& base, const char* extension) {
  char derived[file_name_capacity];
  return derive_file_name(base.c_str(), extension, derived) ? derived : base + extension;
}

// The toolkit's reason for the failure just reported, or what failed where
// there is none.
std::string reason_or(const std::string& what) {
  const std::string reason = failure_reason();
  return reason.empty() ? what : reason;
}

bool finite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

std::string view_problem(const SceneView& v) {
  if (!finite(v.direction) || (v.direction.x == 0 && v.direction.y == 0 && v.direction.z == 0))
    return "the view direction must be finite and not [0, 0, 0]";
  if (!std::isfinite(v.eye_distance) || !std::isfinite(v.plane_distance) || v.eye_distance == v.plane_distance)
    return "the eye and plane distances must be finite and differ";
  if (!std::isfinite(v.scale) || !std::isfinite(v.center_x) || !std::isfinite(v.center_y))
    return "the view's scale and centre must be finite";
  return "";
}

// The name of a private file: the scene's name without its directories.
std::string private_name(const std::string& name) {
  const std::size_t slash = name.rfind('/');
  return slash == std::string::npos ? name : name.substr(slash + 1);
}

// The private base name of a shaded layer's files: its own, or for a layer
// that names none, LAYERn after its index.
std::string layer_file_name(const SceneLayer& layer, std::size_t index) {
  return layer.files.empty() ? "LAYER" + std::to_string(index) : private_name(layer.files);
}

bool names_no_files(const SceneLayer& layer) { return layer.kind == LayerKind::shaded && layer.files.empty(); }

// Where the scene's names land: the output directory, or the private one.
struct Places {
  std::string prefix;       // "" or a directory with its '/'
  std::string private_dir;  // made for this render, "" when none
  bool keep_directories = true;

  std::string join(const std::string& name) const {
    if (!keep_directories) return prefix + private_name(name);
    if (!name.empty() && name[0] == '/') return name;
    return prefix + name;
  }
  // The base name of a shaded layer's files; one that names none goes to the private directory.
  std::string layer_base(const SceneLayer& layer, std::size_t index) const {
    if (layer.files.empty()) return private_dir + "/" + layer_file_name(layer, index);
    return join(layer.files);
  }
  // A path taken as written (no file-name rule): "-" stays standard output.
  std::string join_path(const std::string& path) const { return path == "-" ? path : join(path); }
};

// "out/" from "out", "./out/", "out//"; "" from "." and "".
std::string directory_prefix(std::string dir) {
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  while (dir.starts_with("./")) {
    dir.erase(0, 2);
    while (dir.starts_with("/")) dir.erase(0, 1);
  }
  if (dir.empty() || dir == ".") return "";
  return dir == "/" ? dir : dir + "/";
}

// Whether every shaded layer's files, named in the directory prefix, fit the
// file-name rule.
bool layer_files_fit(const Scene& scene, const std::string& prefix) {
  for (std::size_t i = 0; i < scene.layers.size(); ++i) {
    const SceneLayer& layer = scene.layers[i];
    if (layer.kind == LayerKind::shaded && !scene_file_name_problem(prefix + layer_file_name(layer, i)).empty())
      return false;
  }
  return true;
}

// In TMPDIR, or in /tmp where TMPDIR holds a '.' (the file-name rule would cut
// the names there) or is too long a directory for the layers' files.
std::string make_private_dir(const Scene& scene, std::string& made) {
  const char* tmp = std::getenv("TMPDIR");
  const std::string leaf = "surfkit-XXXXXX";
  std::string base = "/tmp";
  if (tmp && *tmp && !std::strchr(tmp, '.') && layer_files_fit(scene, directory_prefix(tmp) + leaf + "/"))
    base = tmp;
  std::string pattern = directory_prefix(base) + leaf;
  if (!mkdtemp(pattern.data())) return "cannot make a private directory in '" + base + "': " + std::strerror(errno);
  made = pattern;
  return "";
}

// The toolkit's name of base with extension, checked for writing.
std::string check_named_file(const std::string& base, const char* extension, std::string& derived_out) {
  const std::string problem = scene_file_name_problem(base);
  if (!problem.empty()) return "the file name " + problem;
  char derived[file_name_capacity];
  derive_file_name(base.c_str(), extension, derived);
  derived_out = derived;
  return check_output_file(derived_out).message();
}

std::string check_outputs(const Scene& scene, const Places& places, bool private_files) {
  std::string derived;
  for (std::size_t i = 0; i < scene.layers.size(); ++i) {
    const SceneLayer& layer = scene.layers[i];
    const std::size_t wanted = layer.kind == LayerKind::wire ? 1 : layer.kind == LayerKind::intersection ? 2 : 0;
    if ((wanted && layer.surfaces.size() != wanted) ||
        (layer.kind == LayerKind::shaded &&
         (layer.surfaces.empty() || layer.surfaces.size() > static_cast<std::size_t>(max_layer_surfaces) ||
          layer.styles.size() != layer.surfaces.size())))
      return layer.where + ": the layer has the wrong number of surfaces or styles";
    for (const int index : layer.surfaces)
      if (index < 0 || static_cast<std::size_t>(index) >= scene.surfaces.size())
        return layer.where + ": the layer names a surface the scene does not hold";
    if (layer.kind != LayerKind::shaded) continue;
    const std::string base = places.layer_base(layer, i);
    std::string problem = check_named_file(base, ".DAT", derived);
    if (problem.empty() && layer.surfaces.size() == 1) problem = check_named_file(base, ".CFG", derived);
    if (!problem.empty()) return problem;
  }
  if (private_files) return "";
  if (!scene.output.image.empty()) {
    if (std::string problem = check_named_file(places.join(scene.output.image), ".IMG", derived); !problem.empty())
      return problem;
  }
  if (!scene.output.png.empty() && scene.output.png != "-") {
    if (Status usable = check_output_file(places.join_path(scene.output.png), true); !usable)
      return usable.message();
  }
  return "";
}

// Every file the render writes where the caller sees it.
std::vector<NamedFile> output_files(const Scene& scene, const Places& places) {
  std::vector<NamedFile> out;
  for (std::size_t i = 0; i < scene.layers.size(); ++i) {
    const SceneLayer& layer = scene.layers[i];
    if (layer.kind != LayerKind::shaded || layer.files.empty()) continue;  // none: in the private directory
    const std::string base = places.join(layer.files), of = " of layers[" + std::to_string(i) + "]";
    out.push_back({derived_name(base, ".DAT"), "the patch file" + of, true});
    if (layer.surfaces.size() == 1) out.push_back({derived_name(base, ".CFG"), "the settings file" + of, true});
  }
  if (!scene.output.image.empty()) out.push_back({derived_name(places.join(scene.output.image), ".IMG"), "the image"});
  if (!scene.output.png.empty() && scene.output.png != "-")
    out.push_back({places.join_path(scene.output.png), "the PNG"});
  return out;
}

void bind_surface(int first_slot, const SceneSurface& s, SurfaceFn f[3]) {
  const Formula* parts[3] = {&s.x, &s.y, &s.z};
  for (int i = 0; i < 3; ++i) {
    bind_formula_slot(first_slot + i, parts[i]);
    f[i] = bound_formula_function(first_slot + i);
  }
}

// What one render keeps while it draws: where its files go and, where a later
// layer is hidden or shaded, the depth of every pixel a shaded layer painted.
struct SceneDrawing {
  Places places;
  DepthBuffer depth;
  SceneReuse* reuse = nullptr;  // null: nothing kept from or for another render
};

// The layer's record in the reuse, kept by an earlier render when `kept`; null
// without reuse.
SceneReuse::Layer* reused_layer(const Scene& scene, std::size_t index, SceneDrawing& drawing) {
  if (!drawing.reuse) return nullptr;
  std::vector<SceneReuse::Layer>& layers = drawing.reuse->layers;
  if (layers.size() != scene.layers.size()) layers.assign(scene.layers.size(), {});
  return &layers[index];
}

void plot_points(const std::vector<Vec3>& points, const DepthBuffer* hidden_by) {
  for (const Vec3& p : points) {
    if (hidden_by)
      plot_point_hidden(*hidden_by, p.x, p.y, p.z, getcolor());
    else
      plot_point(p.x, p.y, p.z);
  }
}

// Whether a shaded layer follows index.
bool shaded_after(const Scene& scene, std::size_t index) {
  for (std::size_t j = index + 1; j < scene.layers.size(); ++j)
    if (scene.layers[j].kind == LayerKind::shaded) return true;
  return false;
}

// Whether a layer after index draws hidden or shaded, so that the shaded layer
// at index must record its depth; a scene without one pays nothing for depth.
bool depth_needed_after(const Scene& scene, std::size_t index) {
  for (std::size_t j = index + 1; j < scene.layers.size(); ++j) {
    const SceneLayer& later = scene.layers[j];
    if (later.kind == LayerKind::shaded) return true;
    if (later.hidden && (later.kind == LayerKind::wire || later.kind == LayerKind::intersection ||
                         later.kind == LayerKind::point))
      return true;
  }
  return false;
}

std::string draw_shaded(const Scene& scene, std::size_t index, SceneDrawing& drawing) {
  const SceneLayer& layer = scene.layers[index];
  std::vector<ShadedSurface> surfaces;
  for (std::size_t i = 0; i < layer.surfaces.size(); ++i) {
    const SceneSurface& s = scene.surfaces[static_cast<std::size_t>(layer.surfaces[i])];
    SurfaceFn f[3];
    bind_surface(static_cast<int>(3 * i), s, f);
    surfaces.push_back({f[0], f[1], f[2], s.u_min, s.u_max, s.v_min, s.v_max, layer.styles[i]});
  }
  // Tested against the earlier shaded layers, and recorded for the later ones.
  DepthBuffer* depth = nullptr;
  if (drawing.depth.painted || depth_needed_after(scene, index)) {
    if (drawing.depth.reach.empty()) {
      // Depth alone is what a later shaded layer is tested against; hidden layers need only the reach.
      drawing.depth.keep_depth = shaded_after(scene, index);
      clear_depth_buffer(drawing.depth);
    }
    depth = &drawing.depth;
  }
  const std::string name = drawing.places.layer_base(layer, index);
  const Word drawn = render_surfaces(surfaces.data(), static_cast<int>(surfaces.size()), name.c_str(),
                                     layer.frame_color, depth);
  if (drawn != 1) return layer.where + ": " + reason_or("cannot write the patch file " + derived_name(name, ".DAT"));
  return "";
}

std::string draw_layer(const Scene& scene, std::size_t index, SceneDrawing& drawing,
                       const RenderOptions& options) {
  const SceneLayer& layer = scene.layers[index];
  const SceneView& view = scene.view;
  view_state.screen_cx = layer.has_center ? layer.center_x : view.center_x;
  view_state.screen_cy = layer.has_center ? layer.center_y : view.center_y;
  view_state.steps_u = layer.has_steps ? layer.steps_u : view.steps_u;
  view_state.steps_v = layer.has_steps ? layer.steps_v : view.steps_v;
  view_state.sample_step = layer.has_sample_step ? layer.sample_step : view.sample_step;
  if (layer.kind == LayerKind::shaded) return draw_shaded(scene, index, drawing);

  SurfaceFn a[3] = {}, b[3] = {};
  const SceneSurface* s1 = nullptr;
  if (layer.surfaces.size() >= 1) {
    s1 = &scene.surfaces[static_cast<std::size_t>(layer.surfaces[0])];
    bind_surface(0, *s1, a);
  }
  if (layer.surfaces.size() == 2) bind_surface(3, scene.surfaces[static_cast<std::size_t>(layer.surfaces[1])], b);
  if (layer.kind != LayerKind::axes && layer.color != current_color) setcolor(layer.color);
  // Hidden only where a shaded layer has painted: else exactly the plain drawing.
  const DepthBuffer* hidden_by = layer.hidden && drawing.depth.painted ? &drawing.depth : nullptr;
  SceneReuse::Layer* reused = reused_layer(scene, index, drawing);

  switch (layer.kind) {
    case LayerKind::shaded:
      break;
    case LayerKind::wire:
      if (reused && reused->kept) {
        draw_wire_mesh(reused->mesh, hidden_by);
      } else if (reused) {
        draw_wireframe_kept(a[0], a[1], a[2], s1->u_min, s1->u_max, s1->v_min, s1->v_max, hidden_by, reused->mesh);
        reused->kept = !drawing_stop_requested();
      } else if (hidden_by)
        draw_wireframe_hidden(a[0], a[1], a[2], s1->u_min, s1->u_max, s1->v_min, s1->v_max, *hidden_by);
      else
        draw_wireframe(a[0], a[1], a[2], s1->u_min, s1->u_max, s1->v_min, s1->v_max);
      break;
    case LayerKind::intersection:
      if (!layer.has_start) {
        IntersectionCurve searched;
        if (!reused || !reused->kept) searched = search_layer_curve(scene, layer);
        if (reused && !reused->kept) {
          reused->curve = std::move(searched);
          reused->kept = !drawing_stop_requested();
        }
        const IntersectionCurve& curve = reused ? reused->curve : searched;
        if (hidden_by)
          plot_curve_hidden(curve, *hidden_by);
        else
          plot_curve(curve);
        if (options.curve_report)
          options.curve_report(curve_report_line(scene, layer, &curve), options.curve_report_context);
      } else if (reused) {
        if (!reused->kept) {
          reused->points.clear();
          trace_intersection(a[0], a[1], a[2], b[0], b[1], b[2], layer.u_min, layer.u_max, layer.v_min, layer.v_max,
                             layer.start.x, layer.start.y, layer.start.z, reused->points);
          reused->kept = !drawing_stop_requested();  // a stopped trace is cut short
        }
        plot_points(reused->points, hidden_by);
      } else if (hidden_by) {
        draw_intersection_hidden(a[0], a[1], a[2], b[0], b[1], b[2], layer.u_min, layer.u_max, layer.v_min,
                                 layer.v_max, layer.start.x, layer.start.y, layer.start.z, *hidden_by);
      } else {
        draw_intersection(a[0], a[1], a[2], b[0], b[1], b[2], layer.u_min, layer.u_max, layer.v_min, layer.v_max,
                          layer.start.x, layer.start.y, layer.start.z);
      }
      break;
    case LayerKind::axes:
      if (layer.label_color != current_color) setcolor(layer.label_color);
      draw_axes(layer.axis_length, layer.color);
      break;
    case LayerKind::point: {
      const Vec3& p = layer.point;
      const Word color = layer.color != current_color ? layer.color : getcolor();
      if (hidden_by)
        plot_point_hidden(*hidden_by, p.x, p.y, p.z, color);
      else if (layer.color != current_color)
        plot_point_color(p.x, p.y, p.z, layer.color);
      else
        plot_point(p.x, p.y, p.z);
      break;
    }
  }
  return "";
}

// What a render stopped by drawing_stop_requested() says.
const char* const interrupted = "interrupted";

// Of the files the render writes where the caller sees them, those that do not
// exist yet: an interrupted render removes them again.
std::vector<std::string> files_not_yet_made(const Scene& scene, const Places& places, bool private_files) {
  std::vector<std::string> out;
  if (private_files) return out;
  struct stat st;
  for (const NamedFile& f : output_files(scene, places))
    if (lstat(f.path.c_str(), &st) != 0 && errno == ENOENT) out.push_back(f.path);
  return out;
}

std::string draw_scene(const Scene& scene, SceneDrawing& drawing, const RenderOptions& options) {
  const SceneView& v = scene.view;
  view_state = ViewState{};
  view_state.view_dir = v.direction;
  view_state.eye_distance = v.eye_distance;
  view_state.plane_distance = v.plane_distance;
  view_state.scale = v.scale;
  if (v.camera == CameraKind::classic)
    setup_camera();
  else
    setup_square_camera();
  setcolor(start_color);
  clear_failure();
  const Places& places = drawing.places;
  const int count = static_cast<int>(scene.layers.size());
  for (int i = 0; i < count; ++i) {
    if (options.progress) options.progress(i, count, options.progress_context);
    if (drawing_stop_requested()) return interrupted;
    if (std::string problem = draw_layer(scene, static_cast<std::size_t>(i), drawing, options); !problem.empty())
      return drawing_stop_requested() ? interrupted : problem;
  }
  if (drawing_stop_requested()) return interrupted;
  if (options.private_files) return "";
  if (!scene.output.image.empty()) {
    const std::string image = places.join(scene.output.image);
    if (save_image(image.c_str()) != 1) return reason_or("cannot save the image " + derived_name(image, ".IMG"));
  }
  if (!scene.output.png.empty()) {
    const std::string png = places.join_path(scene.output.png);
    if (save_png(png.c_str(), scene.output.png_scale) != 1) return reason_or("cannot write the PNG " + png);
  }
  return "";
}

}  // namespace

Status check_output_file(const std::string& path, bool written_into) {
  if (path.empty()) return Status::failure("no file name given");
  const auto refused = [&path](const std::string& why) {
    return Status::failure("cannot write '" + path + "': " + why);
  };
  const std::string dir = directory_of(path);
  struct stat st;
  if (stat(dir.c_str(), &st) != 0) return refused("directory '" + dir + "': " + std::strerror(errno));
  if (!S_ISDIR(st.st_mode)) return refused("'" + dir + "' is not a directory");
  if (access(dir.c_str(), W_OK | X_OK) != 0) return refused("directory '" + dir + "': " + std::strerror(errno));
  if (stat(path.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return refused("it is a directory");
    if (!S_ISREG(st.st_mode) && !written_into) return refused("it is not a regular file");
    if (access(path.c_str(), W_OK) != 0) return refused(std::strerror(errno));
  }
  return {};
}

Status apply_view_override(Scene& scene, const ViewOverride& view) {
  SceneView next = scene.view;
  if (view.has_direction) next.direction = view.direction;
  if (view.has_scale) next.scale = view.scale;
  if (view.has_eye_distance) next.eye_distance = view.eye_distance;
  if (view.has_camera) next.camera = view.camera;
  if (std::string problem = view_problem(next); !problem.empty()) return Status::failure(problem);
  scene.view = next;
  return {};
}

namespace {

// The view and the places of the render's files, checked; "" when usable.
std::string prepare(const Scene& scene, const RenderOptions& options, Places& places) {
  if (std::string problem = view_problem(scene.view); !problem.empty()) return scene.name + ": " + problem;
  if (options.private_files) {
    if (std::string problem = make_private_dir(scene, places.private_dir); !problem.empty()) return problem;
    places.prefix = places.private_dir + "/";
    places.keep_directories = false;
  } else {
    places.prefix = directory_prefix(options.output_dir);
    struct stat st;
    if (!places.prefix.empty() && (stat(places.prefix.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)))
      return "output directory '" + options.output_dir + "' does not exist";
    // Layers that name no files draw theirs where nobody sees them.
    if (std::any_of(scene.layers.begin(), scene.layers.end(), names_no_files))
      if (std::string problem = make_private_dir(scene, places.private_dir); !problem.empty()) return problem;
  }
  if (std::string problem = check_outputs(scene, places, options.private_files); !problem.empty()) return problem;
  return options.private_files ? "" : output_clash(options.inputs, output_files(scene, places));
}

void remove_private_dir(const Places& places) {
  if (places.private_dir.empty()) return;
  std::error_code ignored;
  std::filesystem::remove_all(places.private_dir, ignored);
}

}  // namespace

Status check_scene_outputs(const Scene& scene, const RenderOptions& options) {
  Places places;
  const std::string problem = prepare(scene, options, places);
  remove_private_dir(places);
  return problem.empty() ? Status() : Status::failure(problem);
}

namespace {

Status render_with(const Scene& scene, const RenderOptions& options, SceneReuse* reuse) {
  SceneDrawing drawing;
  drawing.reuse = reuse;
  std::string problem = prepare(scene, options, drawing.places);
  bool stopped = false;
  if (problem.empty()) {
    const std::vector<std::string> new_files = files_not_yet_made(scene, drawing.places, options.private_files);
    const int threads_before = worker_threads();
    set_worker_threads(options.threads > 0 ? options.threads : hardware_threads());
    problem = draw_scene(scene, drawing, options);
    set_worker_threads(threads_before);
    stopped = problem == interrupted;
    if (stopped)
      for (const std::string& path : new_files) unlink(path.c_str());
  }
  remove_private_dir(drawing.places);
  if (stopped) return Status::interruption();
  return problem.empty() ? Status() : Status::failure(problem);
}

}  // namespace

Status render_scene(const Scene& scene, const RenderOptions& options) { return render_with(scene, options, nullptr); }

Status render_scene(const Scene& scene, const RenderOptions& options, SceneReuse& reuse) {
  return render_with(scene, options, &reuse);
}

}  // namespace surfkit
