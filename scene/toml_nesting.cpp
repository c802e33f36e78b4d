// toml_nesting.cpp: how deep a TOML text nests, measured before toml++ sees
// it. toml++ 3.3 bounds nested arrays and inline tables, but not the parts of
// a dotted key or header, and a key of some 40,000 parts overflows the stack
// (in the parse and in the nested tables' destruction). The scan follows
// TOML's grammar loosely: it accepts every valid text, and where it cannot
// follow a text, toml++ refuses that text at or before the same place.
#include <surfkit/scene/toml_parse.h>

#include <vector>

namespace surfkit {

namespace {

class NestingScan {
 public:
  explicit NestingScan(std::string_view text) : text_(text) {}

  // Whether the text stays within scene_max_nesting; where it does not, at is
  // the first place that goes deeper.
  bool within(toml::source_position& at) {
    at_ = {};
    document();
    if (!at_) return true;
    at = at_;
    return false;
  }

 private:
  bool deeper(int depth) {
    if (depth <= scene_max_nesting) return false;
    if (!at_) at_ = position(i_);
    return true;
  }

  // Line and column of byte offset, counted in code points as toml++ does.
  toml::source_position position(std::size_t offset) const {
    toml::source_position p{1, 1};
    for (std::size_t k = 0; k < offset && k < text_.size(); ++k) {
      const auto b = static_cast<unsigned char>(text_[k]);
      if (b == '\n') {
        ++p.line;
        p.column = 1;
      } else if ((b & 0xC0) != 0x80) {
        ++p.column;
      }
    }
    return p;
  }

  bool end() const { return i_ >= text_.size(); }
  char peek() const { return end() ? '\0' : text_[i_]; }
  bool starts(std::string_view s) const { return i_ < text_.size() && text_.substr(i_, s.size()) == s; }

  void blanks() {
    while (peek() == ' ' || peek() == '\t') ++i_;
  }
  void comment() {
    if (peek() != '#') return;
    while (!end() && peek() != '\n') ++i_;
  }
  // Blanks, line breaks and comments, as between an array's elements.
  void space() {
    for (;;) {
      blanks();
      comment();
      if (peek() != '\n' && peek() != '\r') return;
      ++i_;
    }
  }

  static bool bare_key_char(char c) {
    switch (c) {
      case ' ': case '\t': case '\n': case '\r': case '=': case '.': case '[': case ']':
      case '{': case '}': case ',': case '#': case '"': case '\'': case '\0':
        return false;
      default:
        return true;
    }
  }

  // A string at i_, its quotes included; false where it does not end as TOML's do.
  bool string() {
    const char quote = peek();
    const bool basic = quote == '"';
    const std::string_view triple = basic ? "\"\"\"" : "'''";
    if (starts(triple)) {
      i_ += 3;
      for (;;) {
        if (end()) return false;
        if (basic && peek() == '\\') {
          i_ += 2;
        } else if (starts(triple)) {
          i_ += 3;
          for (int extra = 0; extra < 2 && peek() == quote; ++extra) ++i_;  // quotes just before the closing ones
          return true;
        } else {
          ++i_;
        }
      }
    }
    ++i_;
    for (;;) {
      if (end() || peek() == '\n') return false;
      if (basic && peek() == '\\') {
        i_ += 2;
      } else if (peek() == quote) {
        ++i_;
        return true;
      } else {
        ++i_;
      }
    }
  }

  // A dotted key whose first part sits at depth + 1, its last at last; false
  // where there is none.
  bool key(int depth, int& last) {
    for (;;) {
      blanks();
      ++depth;
      if (deeper(depth)) return false;
      if (peek() == '"' || peek() == '\'') {
        if (!string()) return false;
      } else {
        const std::size_t start = i_;
        while (bare_key_char(peek())) ++i_;
        if (i_ == start) return false;
      }
      blanks();
      if (peek() != '.') {
        last = depth;
        return true;
      }
      ++i_;
    }
  }

  // A value held at depth: an array's elements and an inline table's keys sit
  // at depth + 1.
  bool value(int depth) {
    blanks();
    const char c = peek();
    if (c == '"' || c == '\'') return string();
    if (c == '[') {
      if (deeper(depth + 1)) return false;
      ++i_;
      for (;;) {
        space();
        if (peek() == ']') break;
        if (!value(depth + 1)) return false;
        space();
        if (peek() == ',') {
          ++i_;
        } else if (peek() != ']') {
          return false;
        }
      }
      ++i_;
      return true;
    }
    if (c == '{') {
      ++i_;
      for (;;) {
        space();
        if (peek() == '}') break;
        int last = 0;
        if (!key(depth, last) || peek() != '=') return false;
        ++i_;
        if (!value(last)) return false;
        space();
        if (peek() == ',') {
          ++i_;
        } else if (peek() != '}') {
          return false;
        }
      }
      ++i_;
      return true;
    }
    // A number, boolean or date: up to what may follow it (a date's time after a space included).
    const std::size_t start = i_;
    while (!end() && peek() != ',' && peek() != ']' && peek() != '}' && peek() != '#' && peek() != '\n' &&
           peek() != '\r')
      ++i_;
    return i_ > start;
  }

  void document() {
    int table_depth = 0;  // of the current [table] or [[array]] element
    while (!end()) {
      space();
      if (end()) return;
      if (peek() == '[') {
        const bool array = starts("[[");
        i_ += array ? 2 : 1;
        if (!key(0, table_depth) || !starts(array ? "]]" : "]")) return;
        if (array && deeper(++table_depth)) return;  // the array's element
        i_ += array ? 2 : 1;
      } else {
        int last = 0;
        if (!key(table_depth, last) || peek() != '=') return;
        ++i_;
        if (!value(last)) return;
      }
      blanks();
      comment();
      if (!end() && peek() != '\n' && peek() != '\r') return;
    }
  }

  std::string_view text_;
  std::size_t i_ = 0;
  toml::source_position at_{};
};

}  // namespace

bool toml_nesting_within_limit(std::string_view text, toml::source_position& at) {
  return NestingScan(text).within(at);
}

}  // namespace surfkit
