// toml_parse.cpp: toml++ 3.3's test for Unicode whitespace reaches
// __builtin_unreachable (undefined behaviour) for U+00A1..U+0499, U+2C5E..U+3057
// but U+3000, and U+FB26..U+FEFE. So the text is parsed with those characters
// moved to plane 15 (U+F0000 + the code point, which the test answers at once),
// and moved back in every string, key and message afterwards. Lines and columns
// are unchanged: toml++ counts code points, not bytes.
#include <surfkit/scene/toml_parse.h>

#include <cstdio>
#include <memory>
#include <utility>
#include <vector>

#include <surfkit/scene/scene_toml.h>

namespace surfkit {

namespace {

constexpr char32_t shift = 0xF0000;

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

}  // namespace

bool parse_toml_text(std::string_view text, const std::string& source, toml::table& out, std::string& message) {
  toml::source_position at;
  if (!toml_nesting_within_limit(text, at)) {
    message = scene_place(at, std::make_shared<const std::string>(source), source) +
              ": nested too deeply (keys, tables and arrays go at most " + std::to_string(scene_max_nesting) +
              " levels deep)";
    return false;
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
    message = scene_place(e.source(), source) + ": " + message_moved_back(e.description());
    return false;
  }
  if (moved) move_back(out);
  return true;
}

}  // namespace surfkit
