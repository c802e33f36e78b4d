// web_request.cpp: the query parameters of a served page's requests, checked.
#include <surfkit/web/web_request.h>

#include <charconv>
#include <cmath>
#include <string_view>

namespace surfkit {

namespace {

// Turns a page's query parameters into a WebViewRequest and returns the first problem as text, or
// an empty string. read_web_view_request looks for repeated names first, then hands each value to
// a reader that accepts it only if the whole text parses and is in range. Checks that need both
// sides of the picture wait until the loop has seen every parameter. After a problem the request
// may be partly filled, so the returned text must be tested before it is used.
constexpr std::size_t max_client_length = 64;
constexpr long long max_seq = 1LL << 53;  // what a page's number counts exactly

bool read_int(std::string_view text, long long low, long long high, long long& out) {
  long long value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Parsing has to use up the whole text: "12px" is refused although from_chars reads 12 from it.
  // out is left as it was on failure.
  if (error != std::errc() || end != text.data() + text.size() || value < low || value > high) return false;
  out = value;
  return true;
}

bool read_double(std::string_view text, double& out) {
  if (text.empty() || text.front() == '+') return false;  // from_chars refuses '+' too; said here for the reader
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars also accepts "inf" and "nan", hence the isfinite test.
  if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) return false;
  out = value;
  return true;
}

bool read_direction(std::string_view text, double (&out)[3]) {
  for (int i = 0; i < 3; ++i) {
    // The first two numbers end at a comma, the third at the end of the text. So "1,2" fails for
    // want of a second comma, and "1,2,3,4" because the last part, "3,4", still holds one.
    const std::size_t comma = i < 2 ? text.find(',') : text.size();
    if (comma == std::string_view::npos || (i == 2 && text.find(',') != std::string_view::npos)) return false;
    if (!read_double(text.substr(0, comma), out[i]) || std::abs(out[i]) > web_max_direction) return false;
    text.remove_prefix(i < 2 ? comma + 1 : comma);
  }
  return out[0] != 0 || out[1] != 0 || out[2] != 0;
}

bool good_client(std::string_view text) {
  if (text.empty() || text.size() > max_client_length) return false;
  for (char c : text)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_'))
      return false;
  return true;
}

}  // namespace

std::string read_web_view_request(const WebParams& params, WebViewRequest& request) {
  request = {};
  std::string previous;
  for (const auto& [name, value] : params) {
    // A multimap is walked in key order, so repeated names are neighbours and comparing with the
    // one before is enough.
    if (name == previous) return "the parameter '" + name + "' is given more than once";
    previous = name;
  }
  bool has_width = false, has_height = false;
  for (const auto& [name, value] : params) {
    long long n = 0;
    if (name == "token") {
      continue;
    } else if (name == "w" || name == "h") {
      if (!read_int(value, web_min_side, web_max_side, n))
        return name + " must be a whole number of pixels from " + std::to_string(web_min_side) + " to " +
               std::to_string(web_max_side);
      (name == "w" ? request.width : request.height) = static_cast<int>(n);
      (name == "w" ? has_width : has_height) = true;
    } else if (name == "dir") {
      if (!read_direction(value, request.direction))
        return "dir must be three finite numbers x,y,z, not all 0, each within +-1e6";
      request.has_direction = true;
    } else if (name == "zoom") {
      if (!read_int(value, -web_max_zoom_steps, web_max_zoom_steps, n))
        return "zoom must be a whole number of steps from " + std::to_string(-web_max_zoom_steps) + " to " +
               std::to_string(web_max_zoom_steps);
      request.zoom_steps = static_cast<int>(n);
    } else if (name == "client") {
      if (!good_client(value)) return "client must be 1 to 64 letters, digits, '-' or '_'";
      request.client = value;
    } else if (name == "seq") {
      if (!read_int(value, 0, max_seq, n)) return "seq must be a whole number from 0 to 2^53";
      request.seq = n;
    } else {
      return "unknown parameter '" + name + "'";
    }
  }
  if (!has_width || !has_height) return "the picture's size is missing: give w and h";
  // Two sides can each be in range and still fail together: 4096 x 4096 is 16777216 pixels, above
  // the limit of 8294400.
  if (static_cast<long>(request.width) * request.height > web_max_pixels)
    return "the picture may have at most " + std::to_string(web_max_pixels) + " pixels";
  return "";
}

}  // namespace surfkit
