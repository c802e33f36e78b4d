// scene_values.cpp: single values of a scene table, checked and converted.
#include <surfkit/scene/scene_values.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace surfkit {

namespace {

// The position in this table is the colour's number: color() returns the index of the name it
// finds, and scene_color_name() indexes the table with it. Reordering the names would change what
// existing scenes draw. Greys are spelled "gray" here, the form color() converts to before
// comparing.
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
  // A node without a source position has no column to add to, and in a string spread over several
  // lines a plain offset says nothing about the line. Both keep the node's own begin.
  if (!region.begin || region.begin.line != region.end.line) return at;
  // The region's width shows how the string was quoted. For "u+v" starting at column 5 the region
  // ends at column 10, so the span is 5 for 3 characters: one quote on each side. An offset of 2
  // then gives column 5 + 1 + 2 = 8, the place of v.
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

// Edits (insertions, deletions, substitutions) that make a into b.
std::size_t edit_distance(std::string_view a, std::string_view b) {
  // One row of the distance table is enough: after pass i, row[j] is the distance from the first i
  // characters of a to the first j of b. At the start a's part is empty, so reaching j characters
  // takes j insertions.
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      // row[j] still holds the previous pass's value here. It must be saved before it is
      // overwritten, because the next column needs it as its diagonal.
      const std::size_t above = row[j];
      // The three choices are dropping a's character, inserting b's, and keeping or substituting,
      // which is free when the two are equal.
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

}  // namespace

// Of equally near names the earliest in known wins. The limit rounds down but is at least 1: a
// name of 4 characters may differ by one edit, one of 9 by three. An exact match yields "", since
// there is nothing to correct.
std::string nearest_name(std::string_view name, const std::vector<std::string_view>& known) {
  std::string_view best;
  std::size_t best_distance = 0;
  for (const std::string_view k : known) {
    const std::size_t d = edit_distance(name, k);
    if (best.empty() || d < best_distance) best = k, best_distance = d;
  }
  // A suggestion only where it is plausibly what was meant: at most a third of the name changed.
  if (best.empty() || best_distance == 0 || best_distance > std::max<std::size_t>(1, name.size() / 3)) return "";
  return std::string(best);
}

// The mask keeps the index inside the table for every c: 17 gives entry 1, blue. The -1 that
// color() stores for "none" would come out as entry 15, white, so a caller has to test for it
// first.
std::string_view scene_color_name(Word c) { return color_names[c & 15]; }

std::string toml_value_text(const toml::node& node) {
  constexpr std::size_t longest = 40;
  std::string text;
  if (const auto* s = node.as_string()) {
    text = "'" + s->get() + "'";
  } else if (const auto* i = node.as_integer()) {
    text = std::to_string(i->get());
  } else if (const auto* f = node.as_floating_point()) {
    char written[32];
    // 17 significant digits are enough for any double to read back unchanged, so this is the
    // result when no shorter form does. A NaN also ends here, as it compares unequal to itself in
    // the loop below.
    std::snprintf(written, sizeof written, "%.17g", f->get());
    // The shortest form that reads back as the same double.
    for (int digits = 1; digits < 17; ++digits) {
      char shorter[32];
      std::snprintf(shorter, sizeof shorter, "%.*g", digits, f->get());
      // 0.1 passes at one digit and is shown as 0.1, not as 0.10000000000000001.
      if (std::strtod(shorter, nullptr) == f->get()) {
        std::snprintf(written, sizeof written, "%s", shorter);
        break;
      }
    }
    text = written;
  } else if (const auto* b = node.as_boolean()) {
    text = b->get() ? "true" : "false";
  } else if (const auto* a = node.as_array()) {
    text = "[";
    // Stopping early loses nothing visible: the text is by then longer than the limit, so the cut
    // at the end replaces its tail with "...". It also keeps a huge array from being written out
    // in full.
    for (std::size_t k = 0; k < a->size() && text.size() <= longest; ++k)
      text += (k ? ", " : "") + toml_value_text((*a)[k]);
    text += "]";
  } else if (node.is_table()) {
    text = "{...}";
  } else {
    text = toml_kind(node);
  }
  // One line, and short: control characters shown as '?', the rest cut with "...".
  for (char& c : text)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
  // A string of 45 characters is 47 with its quotes; 37 of these are kept and "..." brings it to
  // 40. The closing quote is lost in the cut.
  if (text.size() > longest) text = text.substr(0, longest - 3) + "...";
  return text;
}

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

// Reporting does not stop the reading: the line is appended and the caller returns false itself,
// so one run can collect many faults. errors must be set before any reader method can report.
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
    const std::string nearest = nearest_name(key.str(), allowed);
    // The place is that of the key, not of its value, so the message points at the misspelled
    // word.
    fail_at(scene_place(key.source(), name), "unknown key '" + std::string(key.str()) + "' " + where +
                                                 (nearest.empty() ? "" : ": did you mean '" + nearest + "'?") +
                                                 " (known: " + list + ")");
    ok = false;
  }
  return ok;
}

bool SceneReader::formula(const toml::node& node, const std::string& path, std::string_view source, bool uses_uv,
                          Formula& out) const {
  FormulaError error;
  // The length is checked before compiling, so an oversized text is refused without being parsed.
  if (source.size() > scene_max_formula_bytes) {
    errors->push_back(place(node) + ": " + path + ": formula too long (" + std::to_string(source.size()) + " bytes; at most " +
                      std::to_string(scene_max_formula_bytes) + ")");
    return false;
  }
  if (compile_formula(source, constants, uses_uv, out, error)) return true;
  // error.offset counts within source, so source must be the node's own string; with any other
  // text the column would be wrong.
  const toml::source_position at = position_in_string(node, source.size(), error.offset);
  errors->push_back(scene_place(at, node.source().path, name) + ": " + path + ": " + error.message);
  return false;
}

bool SceneReader::number(const toml::node& node, const std::string& path, Real& out) const {
  if (const auto* i = node.as_integer()) {
    // Integers above 2^53 may round: 9007199254740993 becomes 9007199254740992.
    out = static_cast<double>(i->get());  // as a formula's literal: the double value
  } else if (const auto* f = node.as_floating_point()) {
    out = f->get();
  } else if (const auto* s = node.as_string()) {
    Formula f;
    if (!formula(node, path, s->get(), false, f)) return false;
    // The formula was compiled with uses_uv false, so the two zeros are mere placeholders for u
    // and v.
    out = evaluate_formula(f, 0, 0);
  } else {
    fail(node, path + ": " + toml_value_text(node) + " is not a number or a formula string");
    return false;
  }
  // TOML itself allows inf and nan as floats, and a formula may overflow, so all three sources are
  // checked here. On this fault out already holds the refused value; whole() reads into a local
  // for that reason.
  if (!std::isfinite(out)) {
    fail(node, path + ": " + toml_value_text(node) + " is not a finite number");
    return false;
  }
  return true;
}

bool SceneReader::whole(const toml::node& node, const std::string& path, long low, long high, Real& out) const {
  // out keeps its value on a fault, so that nothing later trips over a value already refused.
  Real value = 0;
  if (!number(node, path, value)) return false;
  // Since number() does the reading, 3.0 and the string "2*8" pass as whole numbers, while 2.5
  // differs from its truncation 2 and is refused.
  if (value != std::trunc(value)) {
    fail(node, path + ": " + toml_value_text(node) + " is not a whole number (" + std::to_string(low) + " to " +
                   std::to_string(high) + ")");
    return false;
  }
  if (value < low || value > high) {
    fail(node, path + ": " + toml_value_text(node) + " is out of range " + std::to_string(low) + " to " +
                   std::to_string(high));
    return false;
  }
  out = value;
  return true;
}

bool SceneReader::word(const toml::node& node, const std::string& path, long low, long high, Word& out) const {
  Real value = 0;
  if (!whole(node, path, low, high, value)) return false;
  // The cast is sound because whole() has checked the range; low and high must therefore
  // themselves fit in a Word.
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
      // -1 lies outside 0 to 15, so it cannot be mistaken for a colour. Where allow_none is false,
      // "none" falls through to the unknown-colour message.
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
    fail(node, path + ": unknown colour '" + text + "' (known: " + list + (allow_none ? ", none" : "") +
                   "; or 0 to 15)");
    return false;
  }
  // Numbers are taken more strictly than in number(): a float such as 3.0 is refused, and a string
  // is looked up as a name, not evaluated as a formula.
  if (node.is_integer()) {
    if (node.as_integer()->get() >= 0 && node.as_integer()->get() <= 15) {
      out = static_cast<Word>(node.as_integer()->get());
      return true;
    }
    fail(node, path + ": " + toml_value_text(node) + " is not a colour from 0 to 15");
    return false;
  }
  fail(node, path + ": " + toml_value_text(node) + " is not a colour name or a number from 0 to 15");
  return false;
}

bool SceneReader::pattern(const toml::node& node, const std::string& path, Word& out) const {
  if (const auto* s = node.as_string(); s && s->get() == "shaded") {
    out = -1;
    return true;
  }
  // This test comes before word() because word() would also accept whole floats and formula
  // strings.
  if (!node.is_integer()) {
    fail(node, path + ": " + toml_value_text(node) + " is not a pattern (0 to 255, or \"shaded\")");
    return false;
  }
  return word(node, path, -32768, 32767, out);
}

bool SceneReader::numbers(const toml::node& node, const std::string& path, int count, Real* out) const {
  const toml::array* array = node.as_array();
  // The length must match exactly, and out must have room for count values.
  if (!array || array->size() != static_cast<std::size_t>(count)) {
    fail(node, path + ": " + toml_value_text(node) + " is not an array of " + std::to_string(count) + " numbers");
    return false;
  }
  bool ok = true;
  // number() stands before "&& ok" so that it runs for every element and reports each bad one; the
  // other order would skip the rest after the first fault. Good elements are stored even when the
  // result is false.
  for (int i = 0; i < count; ++i) ok = number((*array)[i], path + "[" + std::to_string(i) + "]", out[i]) && ok;
  return ok;
}

bool SceneReader::text(const toml::node& node, const std::string& path, std::string& out) const {
  const auto* s = node.as_string();
  if (!s) {
    fail(node, path + ": " + toml_value_text(node) + " is not a string");
    return false;
  }
  out = s->get();
  return true;
}

bool SceneReader::surface_formula(const toml::node& node, const std::string& path, Formula& out) const {
  // Unlike in number(), the string is compiled with uses_uv true, so it may depend on u and v.
  if (const auto* s = node.as_string()) return formula(node, path, s->get(), true, out);
  char written[64];
  if (const auto* i = node.as_integer()) {
    std::snprintf(written, sizeof written, "%lld", static_cast<long long>(i->get()));
  } else if (const auto* f = node.as_floating_point(); f && std::isfinite(f->get())) {
    std::snprintf(written, sizeof written, "%.17g", f->get());  // reads back as the same double
  } else {
    fail(node, path + ": " + toml_value_text(node) + " is not a formula string or a finite number");
    return false;
  }
  FormulaError error;
  // A plain number takes the same route as a string, through its written form, so callers get a
  // Formula in either case. The error's offset refers to that written form and not to the scene's
  // text, so the message gives the node's place.
  if (compile_formula(written, constants, true, out, error)) return true;
  fail(node, path + ": " + error.message);
  return false;
}

}  // namespace surfkit
