// web_frame.cpp: a page's view drawn and written out.
#include <surfkit/web/web_frame.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>

#include <surfkit/files/png_file.h>
#include <surfkit/platform/graphics.h>
#include <surfkit/view/failure.h>

namespace surfkit {

namespace {

// 17 significant digits, always as a TOML float.
std::string number(double x) {
  char text[40];
  std::snprintf(text, sizeof text, "%.17g", x);
  if (std::strpbrk(text, ".eEn") == nullptr) std::strcat(text, ".0");
  return text;
}

double view_scale(const Scene& scene, const WebViewRequest& request) {
  const double base = static_cast<double>(scene.view.scale);
  return request.zoom_steps == 0 ? base : base * std::pow(web_zoom_step, request.zoom_steps);
}

ViewOverride view_override(const Scene& scene, const WebViewRequest& request) {
  ViewOverride view;
  if (request.has_direction) {
    view.has_direction = true;
    view.direction = {request.direction[0], request.direction[1], request.direction[2]};
  }
  if (request.zoom_steps != 0) {
    view.has_scale = true;
    view.scale = view_scale(scene, request);
  }
  return view;
}

// The screen is the process's own: one frame at a time draws on it.
std::mutex& screen_lock() {
  static std::mutex lock;
  return lock;
}

}  // namespace

Status draw_web_frame(const Scene& scene, const WebViewRequest& request, int threads, std::vector<unsigned char>& png) {
  Scene viewed = scene;
  if (std::string problem = apply_view_override(viewed, view_override(scene, request)); !problem.empty())
    return Status::failure(problem);
  RenderOptions options;
  options.private_files = true;
  options.threads = threads;
  std::lock_guard<std::mutex> lock(screen_lock());
  int driver = detect_driver, mode = 0;
  set_window_allowed(false);
  initgraph(&driver, &mode, "");
  const SceneStatus drawn = render_scene(viewed, options);
  if (!drawn.ok) return Status::failure(drawn.message);
  if (!encode_png_bytes(frame_pixels(), frame_width, frame_height, 1, png))
    return Status::failure(failure_reason());
  return {};
}

std::string web_view_file_text(const Scene& scene, const WebViewRequest& request) {
  std::string text = "[view]\n";
  if (request.has_direction)
    text += "direction = [" + number(request.direction[0]) + ", " + number(request.direction[1]) + ", " +
            number(request.direction[2]) + "]\n";
  if (request.zoom_steps != 0) text += "scale = " + number(view_scale(scene, request)) + "\n";
  return text;
}

}  // namespace surfkit
