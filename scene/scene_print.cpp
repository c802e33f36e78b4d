// scene_print.cpp: a scene as the reader takes it: its text after the view file
// and the overrides, with every key it left out written with the value the
// reader gave it, so a user sees what each key did. The values come from the
// compiled records, so the text renders to the same bytes as the scene.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include <surfkit/scene/scene.h>
#include <surfkit/scene/scene_toml.h>
#include <surfkit/scene/scene_values.h>

namespace surfkit {

namespace {

// Whether v is written as an integer, which reads back as the same double.
bool whole_number(Real v) { return v > -9e15 && v < 9e15 && v == static_cast<Real>(static_cast<std::int64_t>(v)); }

toml::array number_array(std::initializer_list<Real> values) {
  toml::array a;
  for (const Real v : values) {
    if (whole_number(v))
      a.push_back(static_cast<std::int64_t>(v));
    else
      a.push_back(static_cast<double>(v));
  }
  return a;
}

// A colour by its name, as the reader takes it back.
toml::value<std::string> colour(Word c) { return toml::value<std::string>(std::string(scene_color_name(c))); }

template <typename Value>
void fill(toml::table& t, std::string_view key, Value&& value) {
  if (!t.contains(key)) t.insert(key, std::forward<Value>(value));
}

void fill_number(toml::table& t, std::string_view key, Real v) {
  if (whole_number(v))
    fill(t, key, static_cast<std::int64_t>(v));
  else
    fill(t, key, static_cast<double>(v));
}

void fill_pattern(toml::table& t, std::string_view key, Word pattern) {
  if (pattern < 0)
    fill(t, key, "shaded");
  else
    fill(t, key, static_cast<std::int64_t>(pattern));
}

void fill_style(toml::table& t, const SurfaceStyle& s) {
  fill(t, "front_edge", colour(s.front_edge));
  fill(t, "back_edge", colour(s.back_edge));
  fill(t, "front_ink", colour(s.front_ink));
  fill(t, "front_paper", colour(s.front_paper));
  fill(t, "back_ink", colour(s.back_ink));
  fill(t, "back_paper", colour(s.back_paper));
  fill_pattern(t, "front_pattern", s.front_pattern);
  fill_pattern(t, "back_pattern", s.back_pattern);
}

std::string hex(const SceneColor& c) {
  char text[8];
  std::snprintf(text, sizeof text, "#%02x%02x%02x", c.r, c.g, c.b);
  return text;
}

// A figure's look of one surface; a colour map's keys only where it has one.
void fill_figure_style(toml::table& t, const SceneFigureStyle& s) {
  fill(t, "color", hex(s.color));
  fill(t, "back_color", hex(s.back_color));
  fill_number(t, "opacity", s.opacity);
  fill(t, "mesh", s.mesh);
  if (s.mesh) fill(t, "mesh_color", hex(s.mesh_color));
}

void fill_view(toml::table& t, const SceneView& v, bool fitted) {
  fill(t, "camera", v.camera == CameraKind::classic ? "classic" : "square");
  fill(t, "direction", number_array({v.direction.x, v.direction.y, v.direction.z}));
  fill_number(t, "eye_distance", v.eye_distance);
  fill_number(t, "plane_distance", v.plane_distance);
  if (!fitted) fill_number(t, "scale", v.scale);  // a figure without a scale fits its box
  fill(t, "center", number_array({v.center_x, v.center_y}));
  fill(t, "steps", number_array({v.steps_u, v.steps_v}));
  fill_number(t, "sample_step", v.sample_step);
}

// A table held under key, made when missing; nullptr where key holds another kind.
toml::table* table_in(toml::table& t, std::string_view key) {
  if (!t.contains(key)) t.insert(key, toml::table{});
  return t.get_as<toml::table>(key);
}

void fill_layer(toml::table& t, const SceneLayer& layer, const SceneView& view, bool figure) {
  fill(t, "center", number_array({layer.has_center ? layer.center_x : view.center_x,
                                  layer.has_center ? layer.center_y : view.center_y}));
  fill(t, "steps", number_array({layer.has_steps ? layer.steps_u : view.steps_u,
                                 layer.has_steps ? layer.steps_v : view.steps_v}));
  fill_number(t, "sample_step", layer.has_sample_step ? layer.sample_step : view.sample_step);
  // A colour left out draws in the colour current at the time: no value says that, so it stays out.
  if (layer.kind != LayerKind::shaded && layer.color != current_color) fill(t, "color", colour(layer.color));
  if (layer.kind == LayerKind::wire || layer.kind == LayerKind::intersection || layer.kind == LayerKind::point)
    fill(t, "hidden", layer.hidden);
  switch (layer.kind) {
    case LayerKind::shaded: {
      fill(t, "frame", layer.frame_color < 0 ? toml::value<std::string>("none") : colour(layer.frame_color));
      if (t.contains("surface")) {
        if (toml::table* style = table_in(t, "style")) {
          fill_style(*style, layer.styles[0]);
          if (figure && !layer.figure_styles.empty()) fill_figure_style(*style, layer.figure_styles[0]);
        }
      } else {
        if (!t.contains("styles")) {
          toml::array none;
          for (std::size_t i = 0; i < layer.surfaces.size(); ++i) none.push_back(toml::table{});
          t.insert("styles", std::move(none));
        }
        if (toml::array* styles = t.get_as<toml::array>("styles"))
          for (std::size_t i = 0; i < layer.styles.size() && i < styles->size(); ++i)
            if (toml::table* style = (*styles)[i].as_table()) {
              fill_style(*style, layer.styles[i]);
              if (figure && i < layer.figure_styles.size()) fill_figure_style(*style, layer.figure_styles[i]);
            }
      }
      break;
    }
    case LayerKind::intersection:
      // Without u and v the search takes each surface's own rectangle: no value says that.
      if (layer.own_rectangles) break;
      fill(t, "u", number_array({layer.u_min, layer.u_max}));
      fill(t, "v", number_array({layer.v_min, layer.v_max}));
      break;
    case LayerKind::axes:
      if (layer.label_color != current_color) fill(t, "label_color", colour(layer.label_color));
      break;
    case LayerKind::point:
      fill_number(t, "x", layer.point.x);
      fill_number(t, "y", layer.point.y);
      fill_number(t, "z", layer.point.z);
      break;
    case LayerKind::wire:
      break;
  }
}

// The shortest text that reads back as the same double as the number text.
std::string shortest_number(const std::string& written) {
  const double value = std::strtod(written.c_str(), nullptr);
  for (int digits = 1; digits <= 17; ++digits) {
    char shorter[40];
    std::snprintf(shorter, sizeof shorter, "%.*g", digits, value);
    if (std::strtod(shorter, nullptr) == value) {
      std::string out = shorter;
      // TOML's float needs a '.' or an exponent to stay a float.
      if (out.find_first_of(".e") == std::string::npos) out += ".0";
      return out;
    }
  }
  return written;
}

// toml++ writes every float with 17 digits (6.28 as 6.2800000000000002): each
// float outside a string is written again in its shortest exact form.
std::string shorten_floats(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  char quote = 0;
  for (std::size_t i = 0; i < text.size();) {
    const char c = text[i];
    if (quote) {
      out += c;
      if (c == '\\' && quote == '"' && i + 1 < text.size()) out += text[++i];
      else if (c == quote) quote = 0;
      ++i;
      continue;
    }
    if (c == '\'' || c == '"') {
      quote = c;
      out += c;
      ++i;
      continue;
    }
    const bool starts = (c >= '0' && c <= '9') || ((c == '-' || c == '+') && i + 1 < text.size() &&
                                                    text[i + 1] >= '0' && text[i + 1] <= '9');
    const bool after_word = !out.empty() && (std::isalnum(static_cast<unsigned char>(out.back())) ||
                                             out.back() == '_' || out.back() == '.');
    if (!starts || after_word) {
      out += c;
      ++i;
      continue;
    }
    std::size_t end = i + 1;
    while (end < text.size() && (std::isdigit(static_cast<unsigned char>(text[end])) || text[end] == '.' ||
                                 text[end] == 'e' || text[end] == 'E' ||
                                 ((text[end] == '-' || text[end] == '+') && (text[end - 1] == 'e' || text[end - 1] == 'E'))))
      ++end;
    const std::string number = text.substr(i, end - i);
    out += number.find_first_of(".eE") == std::string::npos ? number : shortest_number(number);
    i = end;
  }
  return out;
}

}  // namespace

bool scene_text_with_defaults(const std::string& path, const SceneInput& input, std::string& text_out,
                              std::vector<std::string>& errors) {
  // Compiled first, for the reader's own messages; then the same text again as a table.
  Scene scene;
  if (!load_scene_file(path, input, scene, errors)) return false;
  std::string text;
  int error_number = 0;
  if (std::string problem = read_scene_file(path, text, error_number); !problem.empty()) {
    errors.push_back(problem);
    return false;
  }
  toml::table table;
  if (!parse_scene_toml(text, path, table, errors) || !apply_scene_input(table, input, errors)) return false;

  const bool figure = scene.output.renderer == SceneRenderer::figure;
  if (toml::table* view = table_in(table, "view")) fill_view(*view, scene.view, figure && scene.figure.fit);
  if (toml::array* layers = table.get_as<toml::array>("layers"))
    for (std::size_t i = 0; i < layers->size() && i < scene.layers.size(); ++i)
      if (toml::table* layer = (*layers)[i].as_table()) fill_layer(*layer, scene.layers[i], scene.view, figure);
  if (toml::table* output = table_in(table, "output")) {
    fill(*output, "png_scale", scene.output.png_scale);
    fill(*output, "renderer", figure ? "figure" : "screen");
  }
  if (toml::table* f = figure ? table_in(table, "figure") : nullptr) {
    fill(*f, "size", number_array({Real(scene.figure.width), Real(scene.figure.height)}));
    fill(*f, "title", scene.figure.title);
    toml::array labels;
    for (const std::string& label : scene.figure.labels) labels.push_back(label);
    fill(*f, "labels", std::move(labels));
    fill(*f, "samples", static_cast<std::int64_t>(scene.figure.samples));
    fill(*f, "box", scene.figure.box);
    fill(*f, "lighting", scene.figure.lighting ? "default" : "none");
    fill(*f, "vector_detail", scene.figure.vector_detail);
    char background[8];
    std::snprintf(background, sizeof background, "#%02x%02x%02x", scene.figure.background.r,
                  scene.figure.background.g, scene.figure.background.b);
    fill(*f, "background", std::string(background));
  }
  // [animation] only where the scene has one: it matters to surfkit animate alone.
  if (toml::table* a = table.get_as<toml::table>("animation")) {
    fill(*a, "frames", static_cast<std::int64_t>(scene.animation.frames));
    fill_number(*a, "fps", scene.animation.fps);
    fill_number(*a, "turn", scene.animation.turn);
  }

  std::ostringstream out;
  out << table << "\n";
  std::string shown = path;
  for (char& c : shown)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';  // the comment stays one line
  text_out = "# " + shown + " as surfkit reads it, every value written out\n" + shorten_floats(out.str());
  return true;
}

}  // namespace surfkit
