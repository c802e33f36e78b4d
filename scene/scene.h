// scene.h: a scene as text. A TOML file names a view, constants, surfaces given
// by formulas and an ordered list of drawing layers; load_scene_* reads and
// compiles it into the plain records below, and render_scene draws them into
// the current frame buffer with the toolkit's renderers.
//
//   Scene scene;
//   std::vector<std::string> errors;
//   if (!load_scene_file("twosurf.toml", {}, scene, errors)) ...print errors...
//   initgraph(...);                       // headless or in a window: the caller's choice
//   Status drawn = render_scene(scene, {});
//   if (!drawn) ...print drawn.message()...
//
// Every message is one line. Those of the reader say where, as
// "FILE:LINE:COLUMN: what", or "FILE: what" where the text has no place.
// The format is documented in the README.
#ifndef SURFKIT_SCENE_SCENE_H
#define SURFKIT_SCENE_SCENE_H

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <surfkit/platform/status.h>
#include <surfkit/platform/workers.h>
#include <surfkit/scene/formula.h>
#include <surfkit/scene/scene_animation.h>
#include <surfkit/view/camera.h>
#include <surfkit/view/real.h>
#include <surfkit/view/view_state.h>

namespace surfkit {

// ---- The scene as records -----------------------------------------------------

// The [view] table. A key left out keeps the toolkit's start value; the centre
// is the middle of the screen.
struct SceneView {
  CameraKind camera = CameraKind::square;  // the classic camera only where a scene asks for it
  Vec3 direction = {start_view_dir_x, start_view_dir_y, start_view_dir_z};  // towards the eye, any length but 0
  Real eye_distance = start_eye_distance;
  Real plane_distance = start_plane_distance;  // never equal to eye_distance
  Real scale = start_scale;                    // pixels per picture-plane unit
  Real center_x = 320, center_y = 240;         // screen point of the world origin
  Real steps_u = start_steps, steps_v = start_steps;  // grid steps: whole, 1 .. max_scene_steps
  Real sample_step = start_sample_step;               // curves' parameter step, > 0
};

// The largest grid step count a scene may ask for.
constexpr int max_scene_steps = 10000;

// A named surface: three formulas of u and v over a parameter rectangle whose
// ends differ (a range may run high end first).
struct SceneSurface {
  std::string name;
  Formula x, y, z;
  Real u_min = 0, u_max = 1, v_min = 0, v_max = 1;
};

// The most surfaces one layer draws: each takes three of the formula slots.
constexpr int max_layer_surfaces = kFormulaSlots / 3;

enum class LayerKind { shaded, wire, intersection, axes, point };

// ---- A figure's looks (the figure renderer; the screen ignores them) -------------

// An 8-bit sRGB colour, as "#rrggbb" or a name in a figure scene.
struct SceneColor {
  std::uint8_t r = 0, g = 0, b = 0;
};

// What a colour map's value is at each point of a surface.
enum class ColorBy { z, u, v, formula };

// One surface of a shaded layer in a figure: a colour, or a colour map over a value.
struct SceneFigureStyle {
  SceneColor color;          // the front's colour (default: the style's front_ink as a figure colour)
  SceneColor back_color;     // default: color
  std::string colormap;      // "" for the plain colour; else viridis, cividis, magma, plasma, inferno, turbo, gray
  ColorBy color_by = ColorBy::z;
  Formula color_formula;     // color_by = formula: a formula of u and v
  bool has_color_range = false;
  Real color_min = 0, color_max = 1;  // the map's range; default the values' own over the surface
  float opacity = 1;         // 0 .. 1: the share of each pixel's samples the surface covers
  bool mesh = false;         // lines along the patch edges
  SceneColor mesh_color;     // default black
};



// A colour left out: the layer draws in whatever colour is current.
constexpr Word current_color = -1;

// One drawing, in the order of the file. Which fields count depends on kind.
struct SceneLayer {
  LayerKind kind = LayerKind::wire;
  std::string where;  // "FILE:LINE:COLUMN" of the layer, for messages

  // What the layer changes of the view for its own drawing only; the next
  // layer starts again from the [view] values.
  bool has_center = false, has_steps = false, has_sample_step = false;
  Real center_x = 0, center_y = 0, steps_u = 0, steps_v = 0, sample_step = 0;

  // shaded: 1 or more surfaces, drawn as one picture (render_surfaces); wire:
  // 1; intersection: 2. Indices into Scene::surfaces.
  std::vector<int> surfaces;

  // shaded: a style per surface, the base name of the patch file (and, with
  // one surface, of the settings file), "" for files in a private temporary
  // directory that is removed, and the frame's colour, -1 for none.
  std::vector<SurfaceStyle> styles;
  std::string files;
  Word frame_color = -1;

  // wire, intersection, point: true draws a pixel only where no earlier shaded
  // layer's surface lies nearer than its slack (view/depth_buffer.h); false
  // draws over everything.
  bool hidden = true;

  // wire, intersection, point: the drawing colour or current_color; axes: the
  // axis lines' colour (never current_color).
  Word color = current_color;
  // axes: the colour made current before draw_axes, which labels the axes in
  // the colour current before it; current_color leaves the colour alone.
  Word label_color = current_color;
  Word axis_length = 0;

  // intersection: the parameter rectangle of both surfaces (the first surface's
  // ranges where the layer gives none) and the Newton start point. With a start
  // the tracer draws the curve (draw_intersection); without one every branch is
  // searched for (intersect/branch_search.h), each surface over its own
  // rectangle where the layer gives neither u nor v (own_rectangles).
  Real u_min = 0, u_max = 0, v_min = 0, v_max = 0;
  Vec3 start = {1, 1, 1};
  bool has_start = false;
  bool own_rectangles = false;

  // point: where.
  Vec3 point = {0, 0, 0};

  // In a figure: the shaded layer's look of each of its surfaces, and the
  // colour and width (pixels at a height of 480) of a wire, intersection,
  // axes or point layer.
  std::vector<SceneFigureStyle> figure_styles;
  SceneColor figure_color;
  double line_width = 0;  // 0: the kind's default
};

// The largest enlargement of a PNG that a scene, the programs and the Python
// module offer: 16 makes a 10240 x 7680 picture of the screen.
constexpr int png_scale_limit = 16;

// The [output] table: what is written after the last layer.
// Which renderer draws the scene: the figure (any size, true colour) or the
// 640 x 480 screen of 16 colours.
enum class SceneRenderer { figure, screen };

// The [figure] table.
struct SceneFigure {
  int width = 1280, height = 960;  // 16 .. figure_side_limit each
  SceneColor background = {255, 255, 255};
  std::string title;
  std::string labels[3] = {"x", "y", "z"};
  bool box = true;
  bool lighting = true;  // false: lighting = "none", each surface in its flat colour
  int samples = 16;      // depth samples a pixel, 1 .. figure_samples_limit
  bool fit = true;       // true while [view] gives no scale: the picture fits the scene's box
  double vector_detail = 1;  // SVG and PDF: how finely shades are told apart (more: larger files)
};

constexpr int figure_side_min = 16;
constexpr int figure_side_limit = 8192;
constexpr int figure_samples_limit = 64;
constexpr double vector_detail_min = 0.05, vector_detail_max = 4;

struct SceneOutput {
  std::string image;  // save_image's base name (".IMG" appended); "" for none
  std::string png;    // a PNG of the screen, the path taken as written; "" for none
  int png_scale = 1;  // each pixel enlarged to png_scale x png_scale, 1 .. png_scale_limit
  SceneRenderer renderer = SceneRenderer::figure;  // the figure where the scene names none
};

struct Scene {
  std::string name;  // the display name its messages start with
  SceneView view;
  std::vector<FormulaConstant> constants;  // pi and e are not among them
  std::vector<SceneSurface> surfaces;
  std::vector<SceneLayer> layers;
  SceneOutput output;
  SceneFigure figure;
  SceneAnimation animation;  // for surfkit animate alone
};

// A figure colour from its text, "#rrggbb" or a name, as a scene file takes it;
// a failure saying why (one line) when it is none.
Status figure_color_named(const std::string& text, SceneColor& out);

// A screen colour number (0 .. 15) as a figure shows it.
SceneColor figure_color_of_word(Word color);
// The look in a figure of a shaded layer's surface that gives only screen
// words: its front_ink and back_ink as figure colours, the index-th default
// colour where the style leaves front_ink at white.
SceneFigureStyle default_figure_style(const SurfaceStyle& style, int index);

// ---- Reading ------------------------------------------------------------------

// What the reader takes at most, each refused with a one-line error before the
// text is parsed: a scene's text (file or string) in bytes, and how deep its
// keys' parts, tables and arrays nest (a.b.c = 1 is 3 deep, [a.b] x = [1] 4);
// and a formula's text in bytes, refused before it is compiled.
constexpr std::size_t scene_max_bytes = std::size_t{16} << 20;
constexpr int scene_max_nesting = 64;
constexpr std::size_t scene_max_formula_bytes = 65536;

// What is laid over the scene's text before it is compiled.
struct SceneInput {
  // "KEY=VALUE": KEY a dotted TOML key path (an array element by its index from
  // 0, as in layers.2.color), VALUE a TOML value; a VALUE that is not TOML is
  // taken as a string, so constants.r=2*pi sets a formula. Applied in order.
  std::vector<std::string> overrides;
  // A file holding only a [view] table, whose keys replace the scene's; applied
  // before the overrides. "" for none.
  std::string view_file;
};

// The whole of a scene file into text; "" when read, else the one-line message
// "PATH: cannot read: why" with error_number the errno of the failure
// (EISDIR for a directory, 0 for another file that is not a regular one).
std::string read_scene_file(const std::string& path, std::string& text, int& error_number);

// Reads, lays input over and compiles; true with scene filled, or false with
// every error found in errors (one line each; scene is then unspecified).
bool load_scene_file(const std::string& path, const SceneInput& input, Scene& scene,
                     std::vector<std::string>& errors);
// The same for text in memory; display_name stands for the file in messages.
bool load_scene_text(std::string_view text, const std::string& display_name, const SceneInput& input,
                     Scene& scene, std::vector<std::string>& errors);

// The scene's text as the reader takes it, the view file and overrides laid
// over it, with every key the reader left out written with the value it gave it
// (a colour left out, which draws in whatever colour is current, stays out), as
// TOML that renders to the same bytes. false with errors as load_scene_file.
bool scene_text_with_defaults(const std::string& path, const SceneInput& input, std::string& text,
                              std::vector<std::string>& errors);

// A view given as numbers, as an interactive view changes it. Each has_ flag
// says whether its value replaces the scene's.
struct ViewOverride {
  bool has_direction = false;
  Vec3 direction = {};
  bool has_scale = false;
  Real scale = 0;
  bool has_eye_distance = false;
  Real eye_distance = 0;
  bool has_camera = false;
  CameraKind camera = CameraKind::square;
};
// Lays view over scene.view; a failure leaves the scene unchanged (a zero or
// non-finite direction, eye_distance equal to plane_distance, a non-finite
// value).
Status apply_view_override(Scene& scene, const ViewOverride& view);

// ---- Drawing ------------------------------------------------------------------

// What a layer will cost, counted from its grid and sampling before drawing.
struct LayerWork {
  double patches = 0;     // shaded: one patch a grid cell of each surface
  double file_bytes = 0;  // shaded: its patch file, 38 bytes a patch
  double samples = 0;     // points computed: patches (shaded), curve samples (wire), grid bounds and Newton solves (intersection)
};
LayerWork layer_work(const Scene& scene, const SceneLayer& layer);

// The most samples one layer may take, refused by the reader beyond (a wire
// layer of as many draws in about half a minute on one thread; a shaded one
// writes 3.8 GB); and the patch file size above which `surfkit check` warns
// (one surface on a grid of about 5100 x 5100).
constexpr double max_layer_samples = 100'000'000;
constexpr double layer_warning_bytes = 1'000'000'000;

// A file a render reads or writes, and what it is, for messages ("the scene
// file", "the PNG").
struct NamedFile {
  std::string path, what;
  bool layer_file = false;  // a shaded layer's patch or settings file
};

struct RenderOptions {
  // The directory the scene's files (patch, settings and image files, a
  // relative PNG path) are written in; "" for the current directory.
  std::string output_dir;
  // true: the shaded layers' patch and settings files go to a private
  // temporary directory, removed before render_scene returns, and no file the
  // scene names is written, [output] included (a drawing for the screen only).
  bool private_files = false;
  // Worker threads while drawing, 0 .. render_thread_limit; 0 for every CPU
  // the process may use (hardware_threads()). The setting before the call is
  // restored after it.
  int threads = 0;
  // The files the run reads (the scene file, a view file), each with what it
  // is for messages: no file the render writes may be one of them.
  std::vector<NamedFile> inputs;
  // Called before each layer with its index and the count; may be null.
  void (*progress)(int layer, int layer_count, void* context) = nullptr;
  void* progress_context = nullptr;
  // Called after each intersection layer drawn by the search (one without a
  // start) with its account in one line (curve_report_line); may be null.
  void (*curve_report)(const std::string& line, void* context) = nullptr;
  void* curve_report_context = nullptr;
};

// Checks every output location first (nothing is drawn when one is unusable),
// sets the current colour to 15 as graphics start-up leaves it, the view from
// scene.view and setup_camera once, then draws the layers in order and writes
// [output]. Graphics mode must be on; the screen is painted over, not cleared.
// One render at a time per process: the view state, the screen and the
// formula slots are process-wide. A drawing stop requested meanwhile
// (platform/interrupt.h) ends it at the next item of its loops with
// Status::interruption(): no [output] written, the files it had made removed.
Status render_scene(const Scene& scene, const RenderOptions& options);

// What render_scene checks before it draws, alone: the view, the layers'
// surfaces, and every file the scene would write under options; a failure
// names the first problem.
Status check_scene_outputs(const Scene& scene, const RenderOptions& options);

// Whether a file could be written at path (a PNG, say) without drawing
// anything: its directory exists and is writable, and path is not a directory
// nor a file that may not be written. An existing device or FIFO passes only
// with written_into (save_png writes into one; the toolkit's files replace
// theirs). A failure says why not.
Status check_output_file(const std::string& path, bool written_into = false);

}  // namespace surfkit

#endif
