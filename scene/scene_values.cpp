// scene_values.cpp: single values of a scene table, checked and converted.
#include <surfkit/scene/scene_values.h>

#include <cmath>
#include <cstdio>

namespace surfkit {

namespace {

constexpr const char* color_names[16] = {"black",    "blue",      "green",      "cyan",       "red",
                                         "magenta",  "brown",     "lightgray",  "darkgray",   "lightblue",
                                         "lightgreen", "lightcyan", "lightred", "lightmagenta", "yellow",
                                         "white"};

// Column of the character at offset inside a one-line string whose region is
// known: the opening quote (one, or three for a multi-line delimiter) is
// counted. Where escapes or line breaks make the text differ from its source,
// the string's own column.
toml::source_position position_in_string(const toml::node& node, std::size_t text_size, std::size_t offset) {
  const toml::source_region& region = node.source();
  toml::source_position at = region.begin;
  if (!region.begin || region.begin.line != region.end.line) return at;
  const auto span = static_cast<std::size_t>(region.end.column - region.begin.column);
  std::size_t quote = 0;
  if (span == text_size + 2)
    quote = 1;
  else if (span == text_size + 6)
    quote = 3;
  else
    return at;
  at.column = static_cast<toml::source_index>(region.begin.column + quote + offset);
  return at;
}

}  // namespace

std::string toml_kind(const toml::node& node) {
  switch (node.type()) {
    case toml::node_type::table: return "a table";
    case toml::node_type::array: return "an array";
    case toml::node_type::string: return "a string";
    case toml::node_type::integer: return "an integer";
    case toml::node_type::floating_point: return "a float";
    case toml::node_type::boolean: return "a boolean";
    case toml::node_type::date: return "a date";
    case toml::node_type::time: return "a time";
    case toml::node_type::date_time: return "a date-time";
    default: return "nothing";
  }
}

std::string SceneReader::place(const toml::node& node) const { return scene_place(node.source(), name); }

void SceneReader::fail(const toml::node& node, const std::string& what) const {
  errors->push_back(place(node) + ": " + what);
}

void SceneReader::fail_at(const std::string& where, const std::string& what) const {
  errors->push_back(where + ": " + what);
}

bool SceneReader::known_keys(const toml::table& table, const std::string& path,
                             const std::vector<std::string_view>& allowed) const {
  bool ok = true;
  for (const auto& [key, value] : table) {
    bool known = false;
    for (const std::string_view a : allowed) known = known || key.str() == a;
    if (known) continue;
    std::string list;
    for (const std::string_view a : allowed) list += (list.empty() ? "" : ", ") + std::string(a);
    const std::string where = path.empty() ? "at the top level" : "in " + path;
    fail_at(scene_place(key.source(), name),
            "unknown key '" + std::string(key.str()) + "' " + where + " (known: " + list + ")");
    ok = false;
  }
  return ok;
}

bool SceneReader::formula(const toml::node& node, std::string_view source, bool uses_uv, Formula& out) const {
  FormulaError error;
  if (compile_formula(source, constants, uses_uv, out, error)) return true;
  const toml::source_position at = position_in_string(node, source.size(), error.offset);
  errors->push_back(scene_place(at, node.source().path, name) + ": " + error.message);
  return false;
}

bool SceneReader::number(const toml::node& node, const std::string& path, Real& out) const {
  if (const auto* i = node.as_integer()) {
    out = static_cast<double>(i->get());  // as a formula's literal: the double value
  } else if (const auto* f = node.as_floating_point()) {
    out = f->get();
  } else if (const auto* s = node.as_string()) {
    Formula f;
    if (!formula(node, s->get(), false, f)) return false;
    out = evaluate_formula(f, 0, 0);
  } else {
    fail(node, path + " must be a number or a formula string, not " + toml_kind(node));
    return false;
  }
  if (!std::isfinite(out)) {
    fail(node, path + " must be a finite number");
    return false;
  }
  return true;
}

bool SceneReader::whole(const toml::node& node, const std::string& path, long low, long high, Real& out) const {
  if (!number(node, path, out)) return false;
  if (out != std::trunc(out) || out < low || out > high) {
    fail(node, path + " must be a whole number from " + std::to_string(low) + " to " + std::to_string(high));
    return false;
  }
  return true;
}

bool SceneReader::word(const toml::node& node, const std::string& path, long low, long high, Word& out) const {
  Real value = 0;
  if (!whole(node, path, low, high, value)) return false;
  out = static_cast<Word>(value);
  return true;
}

bool SceneReader::color(const toml::node& node, const std::string& path, bool allow_none, Word& out) const {
  if (const auto* s = node.as_string()) {
    const std::string& text = s->get();
    // "grey" and "gray" are one word in every name: lightgrey is lightgray.
    std::string spelled = text;
    if (const std::size_t grey = spelled.find("grey"); grey != std::string::npos) spelled.replace(grey, 4, "gray");
    if (allow_none && text == "none") {
      out = -1;
      return true;
    }
    for (int c = 0; c < 16; ++c) {
      if (spelled == color_names[c]) {
        out = static_cast<Word>(c);
        return true;
      }
    }
    std::string list;
    for (const char* n : color_names) list += (list.empty() ? "" : ", ") + std::string(n);
    fail(node, "unknown colour '" + text + "' for " + path + " (known: " + list + (allow_none ? ", none" : "") +
                   "; or 0 to 15)");
    return false;
  }
  if (node.is_integer()) {
    if (node.as_integer()->get() >= 0 && node.as_integer()->get() <= 15) {
      out = static_cast<Word>(node.as_integer()->get());
      return true;
    }
    fail(node, path + " must be a colour from 0 to 15");
    return false;
  }
  fail(node, path + " must be a colour name or a number from 0 to 15, not " + toml_kind(node));
  return false;
}

bool SceneReader::pattern(const toml::node& node, const std::string& path, Word& out) const {
  if (const auto* s = node.as_string(); s && s->get() == "shaded") {
    out = -1;
    return true;
  }
  if (!node.is_integer()) {
    fail(node, path + " must be a pattern from 0 to 255 or \"shaded\", not " + toml_kind(node));
    return false;
  }
  return word(node, path, -32768, 32767, out);
}

bool SceneReader::numbers(const toml::node& node, const std::string& path, int count, Real* out) const {
  const toml::array* array = node.as_array();
  if (!array || array->size() != static_cast<std::size_t>(count)) {
    fail(node, path + " must be an array of " + std::to_string(count) + " numbers" +
                   (array ? ", not of " + std::to_string(array->size()) : ", not " + toml_kind(node)));
    return false;
  }
  bool ok = true;
  for (int i = 0; i < count; ++i) ok = number((*array)[i], path + "[" + std::to_string(i) + "]", out[i]) && ok;
  return ok;
}

bool SceneReader::text(const toml::node& node, const std::string& path, std::string& out) const {
  const auto* s = node.as_string();
  if (!s) {
    fail(node, path + " must be a string, not " + toml_kind(node));
    return false;
  }
  out = s->get();
  return true;
}

bool SceneReader::surface_formula(const toml::node& node, const std::string& path, Formula& out) const {
  if (const auto* s = node.as_string()) return formula(node, s->get(), true, out);
  char written[64];
  if (const auto* i = node.as_integer()) {
    std::snprintf(written, sizeof written, "%lld", static_cast<long long>(i->get()));
  } else if (const auto* f = node.as_floating_point(); f && std::isfinite(f->get())) {
    std::snprintf(written, sizeof written, "%.17g", f->get());  // reads back as the same double
  } else {
    fail(node, path + " must be a formula string or a finite number, not " + toml_kind(node));
    return false;
  }
  FormulaError error;
  if (compile_formula(written, constants, true, out, error)) return true;
  fail(node, path + ": " + error.message);
  return false;
}

}  // namespace surfkit
