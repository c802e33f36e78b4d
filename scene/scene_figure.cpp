// scene_figure.cpp: the figure's keys of a scene, checked and compiled.
#include <surfkit/scene/scene_figure.h>

#include <cmath>

namespace surfkit {

namespace {

// Reads the figure settings of a parsed TOML scene, checks them and stores them in the Scene;
// faults go to the reader's error list and reading goes on, so one run can report several.
// compile_figure_table takes the settings of the whole scene, and compile_figure_layer those of
// one layer. The latter builds on the screen styles and, outside figure scenes, on the screen
// colour, so the layer must hold these beforehand. Colours in both pass through figure_color,
// which figure_color_named also offers for a plain string.
struct NamedColor {
  const char* name;
  SceneColor color;
};

// The screen's 16 names first, in colour-number order, as a figure shows them:
// the same hues, toned for print.
constexpr NamedColor figure_colors[] = {
    {"black", {0x00, 0x00, 0x00}},        {"blue", {0x2f, 0x5f, 0xb3}},
    {"green", {0x2e, 0x8b, 0x3e}},        {"cyan", {0x1f, 0xa5, 0xb0}},
    {"red", {0xc8, 0x32, 0x2d}},          {"magenta", {0xb0, 0x3a, 0x9a}},
    {"brown", {0x8c, 0x5a, 0x2b}},        {"lightgray", {0xc0, 0xc0, 0xc0}},
    {"darkgray", {0x55, 0x55, 0x55}},     {"lightblue", {0x7f, 0xa8, 0xe6}},
    {"lightgreen", {0x7c, 0xcf, 0x7a}},   {"lightcyan", {0x8f, 0xe0, 0xe6}},
    {"lightred", {0xf0, 0x80, 0x80}},     {"lightmagenta", {0xe0, 0x8a, 0xd8}},
    {"yellow", {0xf2, 0xc5, 0x31}},       {"white", {0xff, 0xff, 0xff}},
    {"gray", {0x80, 0x80, 0x80}},         {"grey", {0x80, 0x80, 0x80}},
    {"orange", {0xf2, 0x8e, 0x2b}},       {"purple", {0x7b, 0x4f, 0xa0}},
    {"pink", {0xf4, 0xa6, 0xc0}},         {"navy", {0x1f, 0x2d, 0x5c}},
    {"teal", {0x2a, 0x8c, 0x8c}},         {"olive", {0x80, 0x80, 0x00}},
    {"gold", {0xe6, 0xb4, 0x22}},         {"maroon", {0x80, 0x00, 0x00}},
    {"steelblue", {0x46, 0x82, 0xb4}},
};

// Surfaces whose style names no colour take these, in turn.
constexpr SceneColor default_surface_colors[] = {
    {0x4a, 0x7f, 0xc1}, {0xe0, 0x8a, 0x3c}, {0x5a, 0xa8, 0x64}, {0xc4, 0x4e, 0x52}, {0x81, 0x72, 0xb3}};

// Takes both cases, so 'b' and 'B' both give 11; -1 marks anything that is not a hexadecimal
// digit.
int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The default colour of a line layer's kind.
SceneColor line_default(LayerKind kind) {
  switch (kind) {
    case LayerKind::wire: return {0x40, 0x40, 0x40};
    default: return {0, 0, 0};
  }
}

bool unit_number(const SceneReader& r, const toml::node& node, const std::string& path, float& out) {
  Real value = 0;
  if (!r.number(node, path, value)) return false;
  // Written as a negated range so that NaN is refused too: both comparisons are false for it, and
  // a test for below 0 or above 1 would let it through.
  if (!(value >= 0 && value <= 1)) {
    r.fail(node, path + ": " + toml_value_text(node) + " is out of range 0 to 1");
    return false;
  }
  out = static_cast<float>(value);
  return true;
}

bool flag(const SceneReader& r, const toml::node& node, const std::string& path, bool& out) {
  // The node must be a TOML boolean: neither 1 nor the string "true" is converted.
  if (const auto* b = node.as_boolean()) {
    out = b->get();
    return true;
  }
  r.fail(node, path + ": " + toml_value_text(node) + " is not true or false");
  return false;
}

void figure_style(const SceneReader& r, const toml::node* node, const std::string& path, const SurfaceStyle& screen,
                  int index, SceneFigureStyle& s) {
  // Every look starts from the default for the screen style and index, so a key that is absent, or
  // a colour that is refused, leaves a usable value.
  s = default_figure_style(screen, index);
  const toml::table* t = node ? node->as_table() : nullptr;
  if (!t) return;  // no style, or not a table: the screen's reader says why
  if (const toml::node* n = t->get("color")) {
    // One colour serves both sides unless back_color is given: "red" alone makes the back red as
    // well, even where the style has a back_ink. Without a color key, the back follows the front's
    // default unless back_color or back_ink sets it apart.
    if (figure_color(r, *n, path + ".color", s.color) && !t->get("back_color")) s.back_color = s.color;
  } else if (!t->get("back_color") && !t->get("back_ink")) {
    s.back_color = s.color;
  }
  if (const toml::node* n = t->get("back_color")) figure_color(r, *n, path + ".back_color", s.back_color);
  if (const toml::node* n = t->get("colormap")) {
    std::string name;
    if (r.text(*n, path + ".colormap", name)) {
      // Names must match exactly. The message below spells out the same list, so a new colormap
      // has to be added in both places.
      if (name == "viridis" || name == "cividis" || name == "magma" || name == "plasma" || name == "inferno" ||
          name == "turbo" || name == "gray")
        s.colormap = name;
      else
        r.fail(*n, path + ".colormap: unknown colormap '" + name +
                       "' (known: viridis, cividis, magma, plasma, inferno, turbo, gray)");
    }
  }
  if (const toml::node* n = t->get("color_by")) {
    std::string by;
    // The missing colormap is reported, but the value is still read, so that a fault in it shows
    // up in the same run.
    if (!t->get("colormap")) r.fail(*n, path + ".color_by: " + toml_value_text(*n) + " colours by a colormap, and the style names none");
    if (r.text(*n, path + ".color_by", by)) {
      // The bare names z, u and v are matched before a formula is tried; something like "u*v" goes
      // to the formula reader, and color_by becomes formula only if that accepts it.
      if (by == "z")
        s.color_by = ColorBy::z;
      else if (by == "u")
        s.color_by = ColorBy::u;
      else if (by == "v")
        s.color_by = ColorBy::v;
      else if (r.formula(*n, path + ".color_by", by, true, s.color_formula))
        s.color_by = ColorBy::formula;
    }
  }
  if (const toml::node* n = t->get("color_range")) {
    Real ends[2] = {};
    if (r.numbers(*n, path + ".color_range", 2, ends)) {
      // Equal ends are refused as well, so [2, 2] is an error. The flag and both ends are set
      // together, never a part of them.
      if (ends[0] < ends[1])
        s.has_color_range = true, s.color_min = ends[0], s.color_max = ends[1];
      else
        r.fail(*n, path + ".color_range: " + toml_value_text(*n) + " does not run from low to high");
    }
  }
  if (const toml::node* n = t->get("opacity")) unit_number(r, *n, path + ".opacity", s.opacity);
  if (const toml::node* n = t->get("mesh")) flag(r, *n, path + ".mesh", s.mesh);
  if (const toml::node* n = t->get("mesh_color")) figure_color(r, *n, path + ".mesh_color", s.mesh_color);
}

}  // namespace

// Lists the keys figure_style reads, apart from back_ink, which it only looks up to choose the
// back colour. A key added there belongs here too.
const std::vector<std::string_view> figure_style_keys = {"color",       "back_color", "colormap", "color_by",
                                                         "color_range", "opacity",    "mesh",     "mesh_color"};

SceneColor figure_color_of_word(Word color) {
  // Uses the colour number as an index into figure_colors, so its first 16 entries must keep their
  // order: 4 gives "red". Numbers outside 0 to 15 give black; 16 does not reach "gray", though the
  // table goes on.
  return color >= 0 && color < 16 ? figure_colors[color].color : SceneColor{0, 0, 0};
}

SceneFigureStyle default_figure_style(const SurfaceStyle& style, int index) {
  SceneFigureStyle s;
  // Both inks at 15 count as no colour chosen, and the surface's index then picks one from the
  // palette.
  if (style.front_ink == 15 && style.back_ink == 15) {
    const int count = static_cast<int>(sizeof default_surface_colors / sizeof default_surface_colors[0]);
    // The added count keeps the index from going negative, as % takes the sign of its left side.
    // With five colours, index 7 gives 2 and index -1 gives 4.
    s.color = s.back_color = default_surface_colors[(index % count + count) % count];
  } else {
    s.color = figure_color_of_word(style.front_ink);
    s.back_color = figure_color_of_word(style.back_ink);
  }
  return s;
}

SceneRenderer scene_renderer_of(const toml::table& root) {
  // Reads the root table rather than the Scene, so it works before compile_figure_table has run. A
  // missing or mistyped level becomes null and ends in the figure renderer without a report.
  const toml::table* output = root.get("output") ? root.get("output")->as_table() : nullptr;
  const toml::node* n = output ? output->get("renderer") : nullptr;
  const auto* s = n ? n->as_string() : nullptr;
  return s && s->get() == "screen" ? SceneRenderer::screen : SceneRenderer::figure;
}

// Tries a string as "#rrggbb", then as a name in figure_colors, then as a screen colour name; an
// integer must be a screen colour number. out is written only when the result is true, so callers
// can put a default there first.
bool figure_color(const SceneReader& r, const toml::node& node, const std::string& path, SceneColor& out) {
  if (const auto* s = node.as_string()) {
    const std::string& text = s->get();
    if (!text.empty() && text[0] == '#') {
      int d[6];
      // The length is tested before any digit is read, which keeps the loop inside the text; the +
      // 1 skips the '#'. In "#2e8b3e" the first pair gives 2 * 16 + 14 = 46 for red.
      bool ok = text.size() == 7;
      for (int k = 0; ok && k < 6; ++k) ok = (d[k] = hex_digit(text[static_cast<std::size_t>(k) + 1])) >= 0;
      if (!ok) {
        r.fail(node, path + ": '" + text + "' is not a colour as \"#rrggbb\" (six hexadecimal digits)");
        return false;
      }
      out = {static_cast<std::uint8_t>(d[0] * 16 + d[1]), static_cast<std::uint8_t>(d[2] * 16 + d[3]),
             static_cast<std::uint8_t>(d[4] * 16 + d[5])};
      return true;
    }
    for (const NamedColor& c : figure_colors)
      if (text == c.name) {
        out = c.color;
        return true;
      }
    // Any other name of a screen colour (lightgrey, say) names its figure colour.
    std::vector<std::string> quiet;
    // The trial uses a copy of the reader with its own error list. A failed trial must not add a
    // second message to the one below, which also knows the figure's names.
    SceneReader trial = r;
    trial.errors = &quiet;
    if (Word word = 0; trial.color(node, path, false, word)) {
      out = figure_color_of_word(word);
      return true;
    }
    std::string list;
    // Built from the table, so a new colour appears in the message by itself.
    for (const NamedColor& c : figure_colors) list += (list.empty() ? "" : ", ") + std::string(c.name);
    r.fail(node, path + ": unknown colour '" + text + "' (known: " + list + "; or \"#rrggbb\", or 0 to 15)");
    return false;
  }
  if (const auto* i = node.as_integer()) {
    // The range is tested on the 64-bit value before the cast, so a huge number cannot wrap into 0
    // to 15. A float such as 4.0 is not an integer node and falls to the last message.
    if (i->get() >= 0 && i->get() <= 15) {
      out = figure_color_of_word(static_cast<Word>(i->get()));
      return true;
    }
    r.fail(node, path + ": " + toml_value_text(node) + " is not a colour number from 0 to 15");
    return false;
  }
  r.fail(node, path + ": " + toml_value_text(node) + " is not a colour (\"#rrggbb\", a name or 0 to 15)");
  return false;
}

void compile_figure_table(const SceneReader& r, const toml::table& root, Scene& scene) {
  if (const toml::table* output = root.get("output") ? root.get("output")->as_table() : nullptr)
    if (const toml::node* n = output->get("renderer")) {
      std::string name;
      if (r.text(*n, "output.renderer", name)) {
        if (name == "figure")
          scene.output.renderer = SceneRenderer::figure;
        else if (name == "screen")
          scene.output.renderer = SceneRenderer::screen;
        else
          r.fail(*n, "output.renderer: '" + name + "' is not \"figure\" or \"screen\"");
      }
    }
  // Any scale key in [view] turns fitting off, whatever its value; without a [view] table the
  // default stays. This must run before the return below, since scenes without [figure] need it
  // too.
  if (const toml::table* view = root.get("view") ? root.get("view")->as_table() : nullptr)
    scene.figure.fit = !view->get("scale");
  const toml::node* node = root.get("figure");
  if (!node) return;
  const toml::table* t = node->as_table();
  if (!t) {
    r.fail(*node, "figure: " + toml_value_text(*node) + " is not a table ([figure])");
    return;
  }
  // A new [figure] key has to be named here as well as read below.
  r.known_keys(*t, "[figure]", {"size", "background", "title", "labels", "box", "lighting", "samples", "vector_detail"});
  SceneFigure& f = scene.figure;
  if (const toml::node* n = t->get("size")) {
    const toml::array* a = n->as_array();
    if (!a || a->size() != 2) {
      r.fail(*n, "figure.size: " + toml_value_text(*n) + " is not an array of 2 whole numbers [width, height]");
    } else {
      Real w = 0, h = 0;
      // Both sides must pass before either is stored, so a bad height cannot leave a new width
      // beside the old height. A bad width ends the test before the height is looked at.
      if (r.whole((*a)[0], "figure.size[0]", figure_side_min, figure_side_limit, w) &&
          r.whole((*a)[1], "figure.size[1]", figure_side_min, figure_side_limit, h))
        f.width = static_cast<int>(w), f.height = static_cast<int>(h);
    }
  }
  if (const toml::node* n = t->get("background")) figure_color(r, *n, "figure.background", f.background);
  if (const toml::node* n = t->get("title")) r.text(*n, "figure.title", f.title);
  if (const toml::node* n = t->get("labels")) {
    const toml::array* a = n->as_array();
    // Unlike size, the three entries are read one by one, so a bad label does not keep the others
    // from being read.
    if (!a || a->size() != 3)
      r.fail(*n, "figure.labels: " + toml_value_text(*n) + " is not an array of 3 strings (the x, y and z axes' names)");
    else
      for (int k = 0; k < 3; ++k)
        r.text((*a)[static_cast<std::size_t>(k)], "figure.labels[" + std::to_string(k) + "]", f.labels[k]);
  }
  if (const toml::node* n = t->get("box")) flag(r, *n, "figure.box", f.box);
  if (const toml::node* n = t->get("lighting")) {
    std::string name;
    if (r.text(*n, "figure.lighting", name)) {
      if (name == "default")
        f.lighting = true;
      else if (name == "none")
        f.lighting = false;
      else
        r.fail(*n, "figure.lighting: '" + name + "' is not \"default\" or \"none\"");
    }
  }
  if (const toml::node* n = t->get("samples")) {
    Real samples = 0;
    if (r.whole(*n, "figure.samples", 1, figure_samples_limit, samples)) f.samples = static_cast<int>(samples);
  }
  if (const toml::node* n = t->get("vector_detail")) {
    Real detail = 0;
    if (r.number(*n, "figure.vector_detail", detail)) {
      // NaN fails this form of the test too. The message gives the limits as fixed text, so it
      // must change along with the constants.
      if (detail >= vector_detail_min && detail <= vector_detail_max)
        f.vector_detail = static_cast<double>(detail);
      else
        r.fail(*n, "figure.vector_detail: " + toml_value_text(*n) + " is out of range 0.05 to 4");
    }
  }
}

void compile_figure_layer(const SceneReader& r, const toml::table& t, const std::string& path, bool figure,
                          SceneLayer& layer) {
  if (layer.kind == LayerKind::shaded) {
    // Starts afresh, so compiling the same layer again does not append a second set of looks.
    layer.figure_styles.clear();
    const toml::node* one = t.get("style");
    const toml::array* many = t.get("styles") ? t.get("styles")->as_array() : nullptr;
    for (std::size_t k = 0; k < layer.surfaces.size(); ++k) {
      SceneFigureStyle s;
      // An array in styles wins over style. Its entries go to the surfaces by position, and past
      // its end get gives null, which means the default look. A single style belongs to the first
      // surface only; the second and later ones get defaults by index.
      const toml::node* node = many ? many->get(k) : (k == 0 ? one : nullptr);
      const std::string where = many ? path + ".styles[" + std::to_string(k) + "]" : path + ".style";
      // layer.styles may be shorter than layer.surfaces, so surfaces past its end take a fixed
      // screen style. figure_styles ends with one entry for each surface.
      const SurfaceStyle screen = k < layer.styles.size() ? layer.styles[k] : SurfaceStyle{0, 0, 15, 0, 15, 0, 255, 85};
      figure_style(r, node, where, screen, static_cast<int>(k), s);
      layer.figure_styles.push_back(s);
    }
    return;
  }
  layer.figure_color = line_default(layer.kind);
  // A screen word keeps its meaning for render_scene in a figure scene too.
  auto screen_word = [&](const toml::node& n, Word& out) {
    // These errors are dropped on purpose: figure_color has already accepted the value, and a
    // colour that the screen's reader refuses is no fault in a figure scene.
    std::vector<std::string> quiet;
    SceneReader trial = r;
    trial.errors = &quiet;
    trial.color(n, path, false, out);
  };
  if (const toml::node* n = t.get("color")) {
    if (figure) {
      // The screen word is read only after the figure colour was accepted, so a bad colour is
      // reported once.
      if (figure_color(r, *n, path + ".color", layer.figure_color)) screen_word(*n, layer.color);
    } else if (layer.color >= 0) {
      // In a screen scene the key itself is not read again; the figure colour follows from the
      // layer's screen colour, 4 giving the figure's red. A negative colour keeps the line
      // default.
      layer.figure_color = figure_color_of_word(layer.color);
    }
  }
  if (figure)
    if (const toml::node* n = t.get("label_color")) {
      // The figure colour of a label is not kept. figure_color is called for its check and its
      // message, and only the screen word is stored.
      SceneColor ignored;
      if (figure_color(r, *n, path + ".label_color", ignored)) screen_word(*n, layer.label_color);
    }
  if (const toml::node* n = t.get("width")) {
    Real width = 0;
    if (r.number(*n, path + ".width", width)) {
      // Zero is refused and 100 is accepted; NaN fails as well, and the old width stays.
      if (width > 0 && width <= 100)
        layer.line_width = static_cast<double>(width);
      else
        r.fail(*n, path + ".width: " + toml_value_text(*n) + " is out of range: above 0, at most 100");
    }
  }
}

Status figure_color_named(const std::string& text, SceneColor& out) {
  std::vector<std::string> errors;
  SceneReader reader;
  reader.name = "colour";
  reader.errors = &errors;
  // Wrapping the text in a TOML string node gives it the same rules and messages as a scene's
  // colour. Text such as "4" therefore takes the path for strings, not the one for integers.
  const toml::value<std::string> node(text);
  if (figure_color(reader, node, "color", out)) return {};
  // Only the first message is passed on; the fallback covers a refusal that left none.
  return Status::failure(errors.empty() ? "unknown colour '" + text + "'" : errors.front());
}

}  // namespace surfkit
