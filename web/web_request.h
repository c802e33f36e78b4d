// web_request.h: what a served page asks for, read from its query parameters
// and checked before anything is drawn. Every number is read exactly (a double
// written in shortest form by the page comes back to the same bits) and
// whatever the locale.
//
//   w, h     the picture's size in pixels, each web_min_side .. web_max_side,
//            together at most web_max_pixels; always given
//   dir      x,y,z: the direction towards the eye; left out, the scene's own
//   zoom     whole steps of web_zoom_step on the scene's scale, within
//            +-web_max_zoom_steps; left out, 0
//   client   up to 64 letters, digits, '-' or '_': one page among several
//   seq      0 .. 2^53: the page's count of the views it asked for
// A parameter given twice, a name not listed (besides token) or a value out of
// range is refused with its reason.
#ifndef SURFKIT_WEB_WEB_REQUEST_H
#define SURFKIT_WEB_WEB_REQUEST_H

#include <map>
#include <string>

namespace surfkit {

constexpr int web_min_side = 16;
constexpr int web_max_side = 4096;
constexpr long web_max_pixels = 3840L * 2160;  // 4K; a frame's memory stays below 100 MB
constexpr double web_zoom_step = 1.1;           // the wheel's step, as the show window's
constexpr int web_max_zoom_steps = 60;          // a factor of about 300 either way
constexpr double web_max_direction = 1e6;       // no component beyond this

// The query parameters, as the HTTP layer gives them (a name may repeat).
using WebParams = std::multimap<std::string, std::string>;

struct WebViewRequest {
  int width = 0, height = 0;
  bool has_direction = false;
  double direction[3] = {};
  int zoom_steps = 0;
  std::string client;
  long long seq = 0;
};

// Fills request from params; "" when every parameter is good, else the first
// problem in one line.
std::string read_web_view_request(const WebParams& params, WebViewRequest& request);

}  // namespace surfkit

#endif
