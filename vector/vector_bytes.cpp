// vector_bytes.cpp: what cairo writes that differs from run to run, or from
// one cairo to the next, made the same.
#include <cstring>
#include <map>
#include <string>

#include <surfkit/vector/vector_local.h>

namespace surfkit {

void fix_pdf_producer(std::vector<unsigned char>& pdf) {
  static const char key[] = "/Producer (";
  const std::size_t n = sizeof key - 1;
  for (std::size_t i = 0; i + n <= pdf.size(); ++i) {
    if (std::memcmp(&pdf[i], key, n) != 0) continue;
    // The string's end: its closing parenthesis, counting the balanced pairs inside.
    std::size_t end = i + n;
    for (int depth = 1; end < pdf.size(); ++end) {
      if (pdf[end] == '\\') ++end;
      else if (pdf[end] == '(') ++depth;
      else if (pdf[end] == ')' && --depth == 0) break;
    }
    static const char name[] = "surfkit";
    for (std::size_t k = i + n, c = 0; k < end; ++k, ++c) pdf[k] = c < sizeof name - 1 ? name[c] : ' ';
    return;
  }
}

void number_svg_surfaces(std::vector<unsigned char>& svg) {
  static const char key[] = "surface";
  const std::size_t n = sizeof key - 1;
  std::map<std::string, std::string> renamed;
  std::string out;
  out.reserve(svg.size());
  for (std::size_t i = 0; i < svg.size();) {
    // "id=\"surfaceN\"" and "#surfaceN": the only places the word is followed by digits.
    if (i + n < svg.size() && std::memcmp(&svg[i], key, n) == 0 && svg[i + n] >= '0' && svg[i + n] <= '9' &&
        i > 0 && (svg[i - 1] == '"' || svg[i - 1] == '#')) {
      std::size_t end = i + n;
      while (end < svg.size() && svg[end] >= '0' && svg[end] <= '9') ++end;
      const std::string old(svg.begin() + static_cast<std::ptrdiff_t>(i + n), svg.begin() + static_cast<std::ptrdiff_t>(end));
      auto [at, added] = renamed.try_emplace(old, std::to_string(renamed.size() + 1));
      out += key;
      out += at->second;
      i = end;
      continue;
    }
    out += static_cast<char>(svg[i++]);
  }
  svg.assign(out.begin(), out.end());
}

}  // namespace surfkit
