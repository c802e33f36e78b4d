// toml_parse.cpp: toml++ up to 3.4's test for Unicode whitespace reaches
// __builtin_unreachable (undefined behaviour) for U+00A1..U+0499, U+2C5E..U+3057
// but U+3000, and U+FB26..U+FEFE (mended upstream after 3.4: "Return false for
// non-whitespace Unicode code points"). With such a toml++ the text is parsed
// with those characters moved to plane 15 (U+F0000 + the code point, which the
// test answers at once), and moved back in every string, key and message
// afterwards. Lines and columns are unchanged: toml++ counts code points, not bytes.
#include <surfkit/scene/toml_parse.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include <surfkit/scene/scene_toml.h>

namespace surfkit {

namespace {

constexpr char32_t shift = 0xF0000;

constexpr bool shield_needed = TOML_LIB_MAJOR < 3 || (TOML_LIB_MAJOR == 3 && TOML_LIB_MINOR <= 4);

bool faulty(char32_t c) {
  return (c >= 0xA1 && c <= 0x499) || (c >= 0x2C5E && c <= 0x3057 && c != 0x3000) || (c >= 0xFB26 && c <= 0xFEFE);
}

bool moved_to(char32_t c) { return c > shift && faulty(c - shift); }

std::size_t utf8_length(char32_t c) { return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4; }

// The code point of the well-formed multi-byte UTF-8 sequence at text[i], its
// length in n; 0 with n = 1 for anything else (toml++ judges that itself).
char32_t decode(std::string_view text, std::size_t i, std::size_t& n) {
  const auto b0 = static_cast<unsigned char>(text[i]);
  n = (b0 & 0xE0) == 0xC0 ? 2 : (b0 & 0xF0) == 0xE0 ? 3 : (b0 & 0xF8) == 0xF0 ? 4 : 1;
  char32_t c = b0 & (0x7F >> n);
  for (std::size_t k = 1; k < n; ++k) {
    const auto b = i + k < text.size() ? static_cast<unsigned char>(text[i + k]) : 0;
    if ((b & 0xC0) != 0x80) break;
    c = (c << 6) | (b & 0x3F);
    if (k + 1 == n && utf8_length(c) == n) return c;  // an overlong form stays as written
  }
  n = 1;
  return 0;
}

void encode(char32_t c, std::string& out) {
  const std::size_t n = utf8_length(c);
  static constexpr unsigned char lead[] = {0, 0, 0xC0, 0xE0, 0xF0};
  out += static_cast<char>(lead[n] | (c >> (6 * (n - 1))));
  for (std::size_t k = n - 1; k-- > 0;) out += static_cast<char>(0x80 | ((c >> (6 * k)) & 0x3F));
}

// text with each character moved (forward: faulty to plane 15; back: the
// reverse); false, out unspecified, when there is none to move.
bool move_characters(std::string_view text, bool forward, std::string& out) {
  out.clear();
  bool moved = false;
  for (std::size_t i = 0, n = 1; i < text.size(); i += n) {
    const char32_t c = decode(text, i, n);
    if (forward ? faulty(c) : moved_to(c)) {
      encode(forward ? c + shift : c - shift, out);
      moved = true;
    } else {
      out.append(text, i, n);
    }
  }
  return moved;
}

// The value of a \U escape at text[i]: its 8 hex digits, or 0.
char32_t u_escape(std::string_view text, std::size_t i) {
  if (text.substr(i, 2) != "\\U" || text.size() < i + 10) return 0;
  char32_t value = 0;
  for (const char d : text.substr(i + 2, 8)) {
    const int digit = d >= '0' && d <= '9' ? d - '0' : d >= 'A' && d <= 'F' ? d - 'A' + 10 : d >= 'a' && d <= 'f' ? d - 'a' + 10 : -1;
    if (digit < 0) return 0;
    value = value * 16 + static_cast<char32_t>(digit);
  }
  return value;
}

// toml++ quotes a character as it is, or escaped: \UXXXXXXXX above U+FFFF,
// \uXXXX below.
std::string message_moved_back(std::string_view text) {
  std::string raw;
  if (move_characters(text, false, raw)) text = raw;
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (moved_to(u_escape(text, i))) {
      out += "\\u";
      out.append(text, i + 6, 4);
      i += 9;
    } else {
      out += text[i];
    }
  }
  return out;
}

// Where text holds a character of the moved-to range, as itself or as a \U
// escape (refused anywhere, even where it would not be an escape): the
// characters moved back would not tell it from the one moved there.
bool find_moved_to(std::string_view text, toml::source_position& at, char32_t& found) {
  at = {1, 1};
  for (std::size_t i = 0, n = 1; i < text.size(); i += n) {
    found = decode(text, i, n);
    if (text[i] == '\\') found = u_escape(text, i);
    if (moved_to(found)) return true;
    if (text[i] == '\n') {
      ++at.line;
      at.column = 1;
    } else {
      ++at.column;
    }
  }
  return false;
}

void move_back(toml::node& node);

// The node under old_key put back under new_key, moved so it keeps its place.
template <class T>
void rekey(toml::table& table, const std::string& old_key, toml::key new_key, T& node) {
  T held = std::move(node);
  table.erase(old_key);
  table.insert_or_assign(std::move(new_key), std::move(held));
}

void move_back(toml::table& table) {
  std::vector<std::pair<std::string, toml::key>> renamed;
  for (auto&& [key, value] : table) {
    move_back(value);
    std::string back;
    if (move_characters(key.str(), false, back)) renamed.emplace_back(std::string(key.str()), toml::key(back, key.source()));
  }
  for (auto& [old_key, new_key] : renamed) {
    toml::node* node = table.get(old_key);
    node->visit([&table, &old_key = old_key, &new_key = new_key](auto& v) { rekey(table, old_key, std::move(new_key), v); });
  }
}

void move_back(toml::node& node) {
  if (toml::table* t = node.as_table()) {
    move_back(*t);
  } else if (toml::array* a = node.as_array()) {
    for (toml::node& element : *a) move_back(element);
  } else if (toml::value<std::string>* s = node.as_string()) {
    std::string back;
    if (move_characters(s->get(), false, back)) s->get() = std::move(back);
  }
}

std::string trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return std::string(s);
}

// A number the parser could not hold (1e999, an integer beyond 64 bits) is a
// fault of the value of a key: "KEY: VALUE is too large for a number", placed
// at the value. The key path is read off the text: the line's key below the
// last table header, an array of tables counted as NAME[INDEX]. "" where the
// line is no "key = value" line.
std::string number_fault(std::string_view text, const toml::parse_error& e, const std::string& source) {
  const std::string_view what = e.description();
  const bool number = what.starts_with("Error while parsing floating-point:") ||
                      what.starts_with("Error while parsing decimal integer:") ||
                      what.starts_with("Error while parsing hexadecimal integer:") ||
                      what.starts_with("Error while parsing octal integer:") ||
                      what.starts_with("Error while parsing binary integer:");
  const std::size_t quote = what.find('\'');
  const std::size_t end_quote = quote == std::string_view::npos ? quote : what.find('\'', quote + 1);
  if (!number || end_quote == std::string_view::npos) return "";
  const std::string value(what.substr(quote + 1, end_quote - quote - 1));
  std::string header;
  std::map<std::string, int> array_counts;
  std::size_t line_start = 0;
  for (toml::source_index line = 1; line < e.source().begin.line; ++line) {
    const std::size_t next = text.find('\n', line_start);
    if (next == std::string_view::npos) return "";
    const std::string l = trimmed(text.substr(line_start, next - line_start));
    if (l.starts_with("[[")) {
      const std::string name = trimmed(l.substr(2, l.find("]]") - 2));
      header = name + "[" + std::to_string(array_counts[name]++) + "]";
    } else if (l.starts_with("[")) {
      header = trimmed(l.substr(1, l.find(']') - 1));
    }
    line_start = next + 1;
  }
  const std::size_t line_end = std::min(text.find('\n', line_start), text.size());
  const std::string_view line = text.substr(line_start, line_end - line_start);
  const std::size_t equals = line.find('=');
  if (equals == std::string_view::npos) return "";
  const std::string key = trimmed(line.substr(0, equals));
  std::size_t column = equals + 1;
  while (column < line.size() && line[column] == ' ') ++column;
  toml::source_position at{e.source().begin.line, static_cast<toml::source_index>(column + 1)};
  std::string written = trimmed(line.substr(equals + 1, line.find('#', equals) - equals - 1));
  if (written.empty() || written.size() > 40) written = value;
  return scene_place(at, std::make_shared<const std::string>(source), source) + ": " +
         (header.empty() ? key : header + "." + key) + ": " + written +
         " is too large for a number (a float holds up to about 1.8e308, an integer up to 2^63 - 1)";
}

}  // namespace

bool toml_text_shielded() { return shield_needed; }

bool parse_toml_text(std::string_view text, const std::string& source, toml::table& out, std::string& message) {
  toml::source_position at;
  if (!toml_nesting_within_limit(text, at)) {
    message = scene_place(at, std::make_shared<const std::string>(source), source) +
              ": nested too deeply (keys, tables and arrays go at most " + std::to_string(scene_max_nesting) +
              " levels deep)";
    return false;
  }
  if constexpr (!shield_needed) {
    try {
      out = toml::parse(text, source);
    } catch (const toml::parse_error& e) {
      message = number_fault(text, e, source);
      if (message.empty()) message = scene_place(e.source(), source) + ": " + std::string(e.description());
      return false;
    }
    return true;
  }
  char32_t found = 0;
  if (find_moved_to(text, at, found)) {
    char code[64];
    std::snprintf(code, sizeof code, "U+%05X is not supported: the reader uses it for U+%04X",
                  static_cast<unsigned>(found), static_cast<unsigned>(found - shift));
    message = scene_place(at, std::make_shared<const std::string>(source), source) + ": the character " + code;
    return false;
  }
  std::string shielded;
  const bool moved = move_characters(text, true, shielded);
  try {
    out = toml::parse(moved ? std::string_view(shielded) : text, source);
  } catch (const toml::parse_error& e) {
    message = number_fault(text, e, source);
    if (!message.empty()) return false;
    message = scene_place(e.source(), source) + ": " + message_moved_back(e.description());
    return false;
  }
  if (moved) move_back(out);
  return true;
}

}  // namespace surfkit
