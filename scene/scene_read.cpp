// scene_read.cpp: a scene's text parsed as TOML, the view file and the KEY=VALUE
// overrides laid over it, then compiled.
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstdint>
#include <cstring>

#include <surfkit/files/stream.h>
#include <surfkit/scene/scene_toml.h>
#include <surfkit/scene/toml_parse.h>

namespace surfkit {

namespace {

// An override's source path: the text it was parsed from, behind a marker that
// says whether its value was wrapped in quotes (a bare string).
constexpr std::string_view override_marker = "--set ";
// The sixth character, a quote here and a space in the plain marker, keeps the two apart: neither
// is a prefix of the other, so scene_place can test for them in either order.
constexpr std::string_view quoted_override_marker = "--set\" ";

// VALUE as a TOML basic string.
std::string quoted(std::string_view value) {
  std::string out = "\"";
  for (const char c : value) {
    if (c == '"' || c == '\\') out += '\\';
    if (static_cast<unsigned char>(c) < 0x20) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", c);
      out += escape;
      continue;
    }
    out += c;
  }
  return out + "\"";
}

// Reads decimal digits only, so a sign, a space or an empty key is refused. The limit of nine
// digits keeps the sum at 999999999 or less, which cannot overflow. For "12" index goes 0, 1, 12;
// leading zeros are accepted, so "02" is 2.
bool index_of(std::string_view key, std::size_t& index) {
  if (key.empty() || key.size() > 9) return false;
  index = 0;
  for (const char c : key) {
    if (c < '0' || c > '9') return false;
    index = index * 10 + static_cast<std::size_t>(c - '0');
  }
  return true;
}

// Moved, not copied: a copy of a node loses its place in the text.
void assign(toml::table& table, const toml::key& key, toml::node& value) {
  // visit supplies the node's concrete type, which insert_or_assign needs in place of the abstract
  // node. The value is moved out, so the table it came from is used up by the merge.
  value.visit([&](auto& v) { table.insert_or_assign(key, std::move(v)); });
}

// Declared ahead because merge_table and merge_array call each other as a key path passes through
// tables and arrays in turn.
bool merge_table(toml::table& into, toml::table& from, const std::string& name, const std::string& where,
                 std::vector<std::string>& errors);

// Elements of an array named by their index, as in layers.2.color.
bool merge_array(toml::array& into, toml::table& from, const std::string& name, const std::string& where,
                 std::vector<std::string>& errors) {
  bool ok = true;
  for (auto&& [key, value] : from) {
    std::size_t index = 0;
    const std::string place = scene_place(key.source(), where);
    if (!index_of(key.str(), index)) {
      errors.push_back(place + ": '" + name + "' is an array: its elements are named by index from 0, not '" +
                       std::string(key.str()) + "'");
      ok = false;
    } else if (index >= into.size()) {
      // An index equal to the size is refused too: a merge can change elements but not append one.
      // With three layers, layers.3.color is an error.
      errors.push_back(place + ": '" + name + "' has no element " + std::to_string(index) + " (it has " +
                       std::to_string(into.size()) + ")");
      ok = false;
    } else if (into[index].is_table() && value.is_table()) {
      // The call stands before "&& ok" so that it still runs after an earlier failure; one pass
      // then reports the problems of the remaining keys as well.
      ok = merge_table(*into[index].as_table(), *value.as_table(), name + "." + std::string(key.str()), where,
                       errors) && ok;
    } else {
      value.visit([&](auto& v) { into.replace(into.cbegin() + static_cast<std::ptrdiff_t>(index), std::move(v)); });
    }
  }
  return ok;
}

// Keys of from replace those of into; tables and arrays named by a dotted key
// path are entered rather than replaced.
bool merge_table(toml::table& into, toml::table& from, const std::string& name, const std::string& where,
                 std::vector<std::string>& errors) {
  bool ok = true;
  for (auto&& [key, value] : from) {
    const std::string path = name.empty() ? std::string(key.str()) : name + "." + std::string(key.str());
    // The kind of the existing node picks the case. For layers.2.color = "red", from holds layers
    // as a table with key 2: the array is entered by merge_array, element 2 by merge_table again,
    // and there color is assigned while the element's other keys stay. A value that is not a
    // table, such as a whole array, replaces what was there.
    toml::node* existing = into.get(key.str());
    if (existing && value.is_table() && existing->is_table()) {
      ok = merge_table(*existing->as_table(), *value.as_table(), path, where, errors) && ok;
    } else if (existing && value.is_table() && existing->is_array()) {
      ok = merge_array(*existing->as_array(), *value.as_table(), path, where, errors) && ok;
    } else {
      assign(into, key, value);
    }
  }
  return ok;
}

bool apply_override(toml::table& table, const std::string& text, std::vector<std::string>& errors) {
  const std::size_t equals = text.find('=');
  if (equals == std::string::npos) {
    errors.push_back("--set '" + text + "': expected KEY=VALUE");
    return false;
  }
  toml::table parsed;
  std::string message, ignored;
  // The source path given here stays with the parsed nodes, so a message about a merged value can
  // still name the override it came from.
  if (!parse_toml_text(text, std::string(override_marker) + text, parsed, message)) {
    // Not TOML: the value is taken as a string (a formula, a file name).
    const std::string as_string = text.substr(0, equals + 1) + quoted(std::string_view(text).substr(equals + 1));
    // For color=red the second attempt parses color="red". If that fails too, the first message is
    // reported, since it is about the text as the user typed it; the one about the quoted form is
    // dropped.
    if (!parse_toml_text(as_string, std::string(quoted_override_marker) + text, parsed, ignored)) {
      errors.push_back(message);
      return false;
    }
  }
  return merge_table(table, parsed, "", "--set '" + text + "'", errors);
}

// A message quotes the text it is about, which may hold line breaks or other
// control characters: they are shown escaped, so each message stays one line.
std::string one_line(const std::string& message) {
  std::string out;
  for (const char c : message) {
    // Compared as unsigned: where char is signed, the bytes of a UTF-8 character would be negative
    // and count as control characters. As it is they pass unchanged, while an escape byte becomes
    // the four characters \x1b. The result holds no control characters, so a second pass changes
    // nothing.
    const auto b = static_cast<unsigned char>(c);
    if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else if (b < 0x20 || b == 0x7f) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\x%02x", b);
      out += escape;
    } else {
      out += c;
    }
  }
  return out;
}

// The shift by 20 divides by 1048576, so a limit of 4194304 bytes would be shown as 4 MB.
std::string too_large(const std::string& name, std::uintmax_t bytes) {
  return name + ": too large for a scene (" + std::to_string(bytes) + " bytes; at most " +
         std::to_string(scene_max_bytes >> 20) + " MB)";
}

bool read_whole_file(const std::string& path, std::string& text, std::vector<std::string>& errors) {
  int error_number = 0;
  std::string problem = read_scene_file(path, text, error_number);
  if (problem.empty()) return true;
  errors.push_back(std::move(problem));
  return false;
}

// Works in two passes: the whole view file is checked first, and only when it has no stray key is
// anything merged, so a refused view file leaves table as it was.
bool apply_view_file(toml::table& table, const std::string& path, std::vector<std::string>& errors) {
  std::string text;
  toml::table parsed;
  if (!read_whole_file(path, text, errors) || !parse_scene_toml(text, path, parsed, errors)) return false;
  bool ok = true;
  for (const auto& [key, value] : parsed) {
    // A figure's size may travel with its view: [figure] holding size alone.
    if (key.str() == "figure" && value.is_table()) {
      for (const auto& [inner, ignored] : *value.as_table())
        if (inner.str() != "size") {
          errors.push_back(scene_place(inner.source(), path) + ": a view file's [figure] holds only size, not '" +
                           std::string(inner.str()) + "'");
          ok = false;
        }
      continue;
    }
    if (key.str() != "view" || !value.is_table()) {
      errors.push_back(scene_place(key.source(), path) + ": a view file holds only a [view] table (and [figure] size), not '" +
                       std::string(key.str()) + "'");
      ok = false;
    }
  }
  if (!ok) return false;
  for (const char* name : {"view", "figure"}) {
    toml::table* part = parsed[name].as_table();
    if (!part) continue;
    if (toml::node* existing = table.get(name); existing && !existing->is_table()) continue;  // the compiler says why
    // merge_table needs a table to write into, so an empty one is made when the scene has none;
    // without it as_table() below would give a null pointer.
    if (!table.get(name)) table.insert(name, toml::table{});
    if (!merge_table(*table[name].as_table(), *part, name, path, errors)) ok = false;
  }
  return ok;
}

// Line and column of a message "NAME:LINE:COLUMN: ..." about name's text;
// messages without them sort last.
std::pair<long, long> message_position(const std::string& message, const std::string& name) {
  constexpr long last = 1L << 40;
  // The size test comes first so that message[name.size()] is a character of the message.
  if (message.size() <= name.size() || message.compare(0, name.size(), name) != 0 || message[name.size()] != ':')
    return {last, last};
  char* end = nullptr;
  const long line = std::strtol(message.c_str() + name.size() + 1, &end, 10);
  if (*end != ':') return {last, last};
  const long column = std::strtol(end + 1, &end, 10);
  return {line, *end == ':' ? column : last};
}

// The compiler reports by topic; a reader wants the file's order.
void sort_by_place(std::vector<std::string>& errors, std::size_t from, const std::string& name) {
  // Only messages from index from onwards move; earlier ones belong to the caller. Stability keeps
  // the compiler's order among messages with the same place, and among those with none, which
  // includes messages about overrides and the view file.
  std::stable_sort(errors.begin() + static_cast<std::ptrdiff_t>(from), errors.end(),
                   [&](const std::string& a, const std::string& b) {
                     return message_position(a, name) < message_position(b, name);
                   });
}

}  // namespace

// Builds the place a message opens with: the name alone when the position is unknown, the --set
// text and a column for an override, and NAME:LINE:COLUMN otherwise. message_position reads that
// last form back, so the two must change together.
std::string scene_place(const toml::source_position& position, const toml::source_path_ptr& path,
                        const std::string& fallback_name) {
  std::string name = path ? *path : fallback_name;
  if (!position) return name;
  auto column = static_cast<long>(position.column);
  const std::string_view text(name);
  if (text.starts_with(override_marker) || text.starts_with(quoted_override_marker)) {
    const bool was_quoted = text.starts_with(quoted_override_marker);
    const std::string_view original = text.substr(was_quoted ? quoted_override_marker.size() : override_marker.size());
    // The opening quote stood just after the '=': later columns move back one.
    const auto equals = static_cast<long>(original.find('='));
    if (was_quoted && column > equals + 1) column -= 1;
    return "--set '" + std::string(original) + "', column " + std::to_string(column);
  }
  return name + ":" + std::to_string(position.line) + ":" + std::to_string(column);
}

std::string scene_place(const toml::source_region& region, const std::string& fallback_name) {
  return scene_place(region.begin, region.path, fallback_name);
}

bool parse_scene_toml(std::string_view text, const std::string& display_name, toml::table& out,
                      std::vector<std::string>& errors) {
  std::string message;
  if (parse_toml_text(text, display_name, out, message)) return true;
  errors.push_back(message);
  return false;
}

// The order sets the precedence: overrides land on top of the view file, and a later override on
// top of an earlier one, so view.scale=2 followed by view.scale=3 leaves 3. Overrides are still
// tried after a failure, to collect their messages too.
bool apply_scene_input(toml::table& table, const SceneInput& input, std::vector<std::string>& errors) {
  bool ok = input.view_file.empty() || apply_view_file(table, input.view_file, errors);
  for (const std::string& text : input.overrides) ok = apply_override(table, text, errors) && ok;
  return ok;
}

bool load_scene_text(std::string_view text, const std::string& display_name, const SceneInput& input,
                     Scene& scene, std::vector<std::string>& errors) {
  if (text.size() > scene_max_bytes) {
    errors.push_back(one_line(too_large(display_name, text.size())));
    return false;
  }
  // Marks where this call's messages begin, so that those already in errors are left alone.
  const std::size_t errors_before = errors.size();
  toml::table table;
  // The && keeps the view file and overrides from being laid over a table that did not parse.
  const bool ok = parse_scene_toml(text, display_name, table, errors) && apply_scene_input(table, input, errors);
  if (!ok) {
    for (std::size_t i = errors_before; i < errors.size(); ++i) errors[i] = one_line(errors[i]);
    return false;
  }
  return load_scene_table(table, display_name, scene, errors);
}

bool load_scene_table(const toml::table& table, const std::string& display_name, Scene& scene,
                      std::vector<std::string>& errors) {
  const std::size_t errors_before = errors.size();
  // A compile that returns true but has added messages counts as failed.
  const bool ok = compile_scene_table(table, display_name, scene, errors) && errors.size() == errors_before;
  // Sorting comes before escaping: message_position compares with the raw display name, which
  // would no longer match once a control character in it had been escaped.
  sort_by_place(errors, errors_before, display_name);
  for (std::size_t i = errors_before; i < errors.size(); ++i) errors[i] = one_line(errors[i]);
  return ok;
}

// Returns "" on success and a one-line message otherwise; text is assigned only on success.
// error_number holds an errno value where there is one and stays 0 for a file that is too large or
// is neither regular nor a directory.
std::string read_scene_file(const std::string& path, std::string& text, int& error_number) {
  error_number = 0;
  struct stat st;
  // Checked before opening, since opening a FIFO without a writer would block. When stat itself
  // fails, control goes on to the open, which reports the reason.
  if (stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    if (S_ISDIR(st.st_mode)) error_number = EISDIR;
    return one_line(path + ": cannot read: " + (S_ISDIR(st.st_mode) ? "it is a directory" : "not a regular file"));
  }
  if (stat(path.c_str(), &st) == 0 && static_cast<std::uintmax_t>(st.st_size) > scene_max_bytes)
    return one_line(too_large(path, static_cast<std::uintmax_t>(st.st_size)));
  // Through the toolkit's stream, which keeps a failing read's errno: a read
  // that fails part way is an error, never a shorter scene.
  errno = 0;
  FileStream* file = stream_open(path.c_str(), "rb");
  if (!file) {
    error_number = errno ? errno : EIO;
    return one_line(path + ": cannot read: " + std::strerror(error_number));
  }
  std::string bytes;
  unsigned char chunk[16384];
  for (std::size_t got; (got = stream_read(file, chunk, sizeof chunk)) > 0;) {
    bytes.append(reinterpret_cast<const char*>(chunk), got);
    // Stops within one chunk of passing the limit, so a file that keeps growing cannot fill
    // memory.
    if (bytes.size() > scene_max_bytes) break;  // grown since the stat
  }
  // A read of 0 ends the loop both at the end of the file and on failure; only the stream's error
  // tells them apart, and it must be fetched before the close.
  error_number = stream_error(file);
  stream_close(file);
  if (error_number == 0 && bytes.size() > scene_max_bytes) return one_line(too_large(path, bytes.size()));
  if (error_number != 0) return one_line(path + ": cannot read: " + std::strerror(error_number));
  text = std::move(bytes);
  return "";
}

// The path doubles as the display name, so messages about the scene's own text start with it. If
// the file cannot be read, scene is left untouched.
bool load_scene_file(const std::string& path, const SceneInput& input, Scene& scene,
                     std::vector<std::string>& errors) {
  std::string text;
  if (!read_whole_file(path, text, errors)) return false;
  return load_scene_text(text, path, input, scene, errors);
}

}  // namespace surfkit
