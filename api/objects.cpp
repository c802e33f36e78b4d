// objects.cpp: scenes built in C++, into the very records a scene file gives,
// drawn by the renderers the scene file goes through.
#include <surfkit/api/objects.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <mutex>

#include <surfkit/files/png_file.h>
#include <surfkit/platform/graphics.h>
#include <surfkit/view/failure.h>

namespace surfkit {

namespace {

// Builds scenes from C++ calls and renders them to the screen's colour numbers or to a figure
// image. The add_ functions check their arguments and append to the Scene as their last step, so a
// failed call leaves it unchanged. Order matters: formulas are compiled against the constants
// already present, and layers store surfaces as indices, so constants come before the surfaces
// that use them and surfaces before their layers. Screen rendering goes through process-wide
// graphics under one lock, while figure rendering passes its settings straight to render_figure.
int surface_index(const Scene& scene, const std::string& name) {
  for (std::size_t i = 0; i < scene.surfaces.size(); ++i)
    if (scene.surfaces[i].name == name) return static_cast<int>(i);
  return -1;
}

Status no_surface(const std::string& name) { return Status::failure("no surface named '" + name + "'"); }

// Accepts a letter or underscore followed by letters, digits or underscores: "r2" passes, "2r" and
// the empty name do not. The casts matter because the cctype functions are undefined for negative
// char values.
bool name_is_formula_name(const std::string& name) {
  if (name.empty() || !(std::isalpha(static_cast<unsigned char>(name[0])) || name[0] == '_')) return false;
  return std::all_of(name.begin(), name.end(),
                     [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; });
}

// Compiles one coordinate's formula, and on failure names the surface, the part, the text and the
// offset, so that the caller can find the mistake.
Status compile_part(const Scene& scene, const Surface& s, const char* part, const std::string& text, Formula& out) {
  FormulaError error;
  if (compile_formula(text, scene.constants, true, out, error)) return {};
  return Status::failure("surface '" + s.name + "', " + part + " = \"" + text + "\": " + error.message + " at offset " +
                         std::to_string(error.offset));
}

// The screen and the view are the process's: one screen render at a time.
std::mutex& screen_lock() {
  // A function-local static is initialised once even if several threads arrive together.
  static std::mutex lock;
  return lock;
}

// A layer of kind, named by its place in the scene, drawn in color (a screen
// colour number; current_color leaves the figure's default colour).
SceneLayer layer_of(const Scene& scene, LayerKind kind, const char* what, Word color) {
  SceneLayer layer;
  layer.kind = kind;
  // The layer is not in the scene yet, so its number is the count before it: the first layer added
  // is number 0.
  layer.where = std::string(what) + " layer " + std::to_string(scene.layers.size());
  layer.color = color;
  if (color != current_color) layer.figure_color = figure_color_of_word(color);
  return layer;
}

}  // namespace

// Nothing is checked here; names, ranges and formulas are examined when add_surface takes the
// surface.
Surface formula_surface(std::string name, std::string x, std::string y, std::string z, Range u, Range v) {
  Surface s;
  s.name = std::move(name);
  s.x = std::move(x), s.y = std::move(y), s.z = std::move(z);
  s.u = u, s.v = v;
  return s;
}

// The formula texts stay empty, and add_surface picks the functions because the pointers are set.
Surface function_surface(std::string name, SurfaceFn x, SurfaceFn y, SurfaceFn z, Range u, Range v) {
  Surface s;
  s.name = std::move(name);
  s.x_function = x, s.y_function = y, s.z_function = z;
  s.u = u, s.v = v;
  return s;
}

// The colour name is only stored. It is looked up in add_shaded, so an unknown name fails there
// and not here.
Style Style::of(const std::string& color) {
  Style style;
  style.color_name = color;
  style.has_figure = true;
  return style;
}

Status add_constant(Scene& scene, const std::string& name, Real value) {
  if (!name_is_formula_name(name)) return Status::failure("'" + name + "' cannot be a constant's name");
  for (const FormulaConstant& c : scene.constants)
    if (c.name == name) return Status::failure("the constant '" + name + "' is defined twice");
  // Surfaces added earlier were compiled without this constant and are not compiled again.
  scene.constants.push_back({name, value});
  return {};
}

Status add_surface(Scene& scene, const Surface& surface) {
  if (surface.name.empty()) return Status::failure("a surface needs a name");
  if (surface_index(scene, surface.name) >= 0)
    return Status::failure("the surface '" + surface.name + "' is defined twice");
  // Only equal ends are refused; a range running from high to low is accepted as given.
  if (surface.u.low == surface.u.high || surface.v.low == surface.v.high)
    return Status::failure("surface '" + surface.name + "': a range must have two different ends");
  SceneSurface s;
  s.name = surface.name;
  // A single function is enough to choose the function form, which then needs all three; any
  // formula texts are ignored.
  const bool functions = surface.x_function || surface.y_function || surface.z_function;
  if (functions) {
    if (!surface.x_function || !surface.y_function || !surface.z_function)
      return Status::failure("surface '" + surface.name + "': give all three functions, or formulas");
    s.x = native_formula(surface.x_function);
    s.y = native_formula(surface.y_function);
    s.z = native_formula(surface.z_function);
  } else {
    // The table ties each text to the Formula it fills, so the parts compile in the order x, y, z
    // and the first error is the one returned.
    const struct {
      const char* part;
      const std::string& text;
      Formula& out;
    } parts[] = {{"x", surface.x, s.x}, {"y", surface.y, s.y}, {"z", surface.z, s.z}};
    for (const auto& p : parts)
      if (Status status = compile_part(scene, surface, p.part, p.text, p.out); !status) return status;
  }
  s.u_min = surface.u.low, s.u_max = surface.u.high;
  s.v_min = surface.v.low, s.v_max = surface.v.high;
  scene.surfaces.push_back(std::move(s));
  return {};
}

// Styles match surfaces by position, and there may be fewer of them: with three surfaces and one
// style, the second and third surfaces get a default Style. The layer is built aside and appended
// once every name and colour has been resolved.
Status add_shaded(Scene& scene, const std::vector<std::string>& surfaces, const std::vector<Style>& styles) {
  if (surfaces.empty() || surfaces.size() > static_cast<std::size_t>(max_layer_surfaces))
    return Status::failure("a shaded layer draws 1 to " + std::to_string(max_layer_surfaces) + " surfaces");
  if (styles.size() > surfaces.size()) return Status::failure("more styles than surfaces");
  SceneLayer layer;
  layer.kind = LayerKind::shaded;
  layer.where = "shaded layer " + std::to_string(scene.layers.size());
  for (std::size_t i = 0; i < surfaces.size(); ++i) {
    const int index = surface_index(scene, surfaces[i]);
    if (index < 0) return no_surface(surfaces[i]);
    layer.surfaces.push_back(index);
    const Style style = i < styles.size() ? styles[i] : Style{};
    layer.styles.push_back(style.screen);
    // The default look depends on the screen style and on the surface's place in the layer. A
    // style with its own figure look replaces it entirely.
    SceneFigureStyle look = default_figure_style(style.screen, static_cast<int>(i));
    if (style.has_figure) {
      look = style.figure;
      if (!style.color_name.empty()) {
        if (Status named = figure_color_named(style.color_name, look.color); !named) return named;
        // A named colour paints both sides, overriding the back colour in style.figure as well.
        look.back_color = look.color;
      }
    }
    layer.figure_styles.push_back(look);
  }
  scene.layers.push_back(std::move(layer));
  return {};
}

Status add_wire(Scene& scene, const std::string& surface, Word color) {
  const int index = surface_index(scene, surface);
  if (index < 0) return no_surface(surface);
  SceneLayer layer = layer_of(scene, LayerKind::wire, "wire", color);
  layer.surfaces = {index};
  scene.layers.push_back(std::move(layer));
  return {};
}

Status add_intersection(Scene& scene, const std::string& first, const std::string& second, Word color) {
  const int a = surface_index(scene, first), b = surface_index(scene, second);
  // When both names are unknown, the first one is reported.
  if (a < 0) return no_surface(first);
  if (b < 0) return no_surface(second);
  SceneLayer layer = layer_of(scene, LayerKind::intersection, "intersection", color);
  layer.surfaces = {a, b};
  // The layer's own rectangle is filled from the first surface.
  const SceneSurface& s = scene.surfaces[static_cast<std::size_t>(a)];
  layer.u_min = s.u_min, layer.u_max = s.u_max, layer.v_min = s.v_min, layer.v_max = s.v_max;
  layer.own_rectangles = true;  // each surface searched over its own rectangle
  scene.layers.push_back(std::move(layer));
  return {};
}

Status add_axes(Scene& scene, Word length, Word color) {
  SceneLayer layer = layer_of(scene, LayerKind::axes, "axes", color);
  layer.axis_length = length;
  scene.layers.push_back(std::move(layer));
  return {};
}

Status add_point(Scene& scene, Vec3 at, Word color) {
  SceneLayer layer = layer_of(scene, LayerKind::point, "point", color);
  layer.point = at;
  scene.layers.push_back(std::move(layer));
  return {};
}

// Renders into the process's screen and copies the result out. The lock is held until return, so
// another ScreenRenderer cannot open the graphics between the drawing and the copy.
Status ScreenRenderer::render(const Scene& scene, std::vector<std::uint8_t>& pixels) const {
  const std::lock_guard<std::mutex> one_at_a_time(screen_lock());
  set_window_allowed(false);
  int driver = detect_driver, mode = 0;
  initgraph(&driver, &mode, "");
  RenderOptions options;
  options.private_files = true;  // the screen alone: no file the scene names
  options.threads = threads_;
  const Status drawn = render_scene(scene, options);
  // The copy has to come before closegraph. It is made even when drawing failed, so pixels being
  // filled does not mean success; the returned status does.
  pixels.assign(frame_pixels(), frame_pixels() + std::size_t{frame_width} * frame_height);
  closegraph();
  return drawn;
}

Status ScreenRenderer::save_png(const Scene& scene, const std::string& path, int scale) const {
  std::vector<std::uint8_t> pixels;
  // A failed drawing returns before the path is touched, so no PNG is written from a partial
  // screen.
  if (Status drawn = render(scene, pixels); !drawn) return drawn;
  if (!write_png(path.c_str(), pixels.data(), frame_width, frame_height, scale))
    return Status::failure(failure_reason());
  return {};
}

// The settings are kept in view_ and serve every later render, so one renderer can draw many
// scenes at the same size and sampling.
FigureRenderer::FigureRenderer(FigureSize size, int samples, int threads) {
  view_.width = size.width;
  view_.height = size.height;
  view_.samples = samples;
  view_.threads = threads;
}

// Takes no screen lock, since it does not open the graphics here.
Status FigureRenderer::render(const Scene& scene, RgbImage& image) const { return render_figure(scene, view_, image); }

Status FigureRenderer::save_png(const Scene& scene, const std::string& path) const {
  RgbImage image;
  if (Status drawn = render(scene, image); !drawn) return drawn;
  return save_figure_png(image, path);
}

}  // namespace surfkit
