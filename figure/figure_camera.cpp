// figure_camera.cpp: the figure's size and its square camera, fitted to the
// scene's box or at the scene's scale.
#include <surfkit/figure/figure_view.h>

#include <algorithm>
#include <cmath>

#include <surfkit/figure/figure_grid.h>

namespace surfkit {

// The share of the free width and height the fitted box leaves on each side.
constexpr Real fit_padding = Real(0.04);

// Each field is taken from the view only when positive; zero or a negative value falls back to the
// scene's own figure settings.
FigureFrame figure_frame(const Scene& scene, const FigureView& view) {
  FigureFrame f;
  f.width = view.width > 0 ? view.width : scene.figure.width;
  f.height = view.height > 0 ? view.height : scene.figure.height;
  f.samples = view.samples > 0 ? view.samples : scene.figure.samples;
  return f;
}

// Overrides replace the scene's view one by one, guided by their flags rather than by their
// values. The plane distance has no override here and stays the scene's.
SceneView figure_scene_view(const Scene& scene, const FigureView& view) {
  SceneView v = scene.view;
  if (view.view.has_direction) v.direction = view.view.direction;
  if (view.view.has_scale) v.scale = view.view.scale;
  if (view.view.has_eye_distance) v.eye_distance = view.view.eye_distance;
  return v;
}

Camera figure_camera(const Scene& scene, const FigureView& view, int width, int height,
                     const FigureMargins& margins) {
  // The box is worked out only when it will be used, since it means evaluating surfaces. The
  // overload below tests the same condition, so the two must change together or an empty box would
  // be fitted.
  const bool fit = scene.figure.fit && !view.view.has_scale;
  return figure_camera(scene, view, fit ? figure_scene_box(scene) : Box{}, width, height, margins);
}

Camera figure_camera(const Scene& scene, const FigureView& view, const Box& b, int width, int height,
                     const FigureMargins& margins) {
  const SceneView v = figure_scene_view(scene, view);
  Camera c = square_camera(v.direction, v.eye_distance, v.plane_distance);
  const bool fit = scene.figure.fit && !view.view.has_scale;
  if (!fit) {
    // Scales are stated for a height of 480: a scale of 100 becomes 200 at a height of 960.
    c.scale = v.scale * height / 480;
    c.screen_cx = view.has_center ? Real(view.center_x) : Real(width) / 2;
    c.screen_cy = view.has_center ? Real(view.center_y) : Real(height) / 2;
    return c;
  }
  Real lo_x = 0, hi_x = 0, lo_y = 0, hi_y = 0;
  bool any = false;
  // The bits of k pick the corner: k = 5 takes x_max, y_min, z_max. Corners that do not project to
  // finite values are left out of the bounds.
  for (int k = 0; k < 8; ++k) {
    Real px = 0, py = 0;
    project_point(c, k & 1 ? b.x_max : b.x_min, k & 2 ? b.y_max : b.y_min, k & 4 ? b.z_max : b.z_min, px, py);
    if (!std::isfinite(px) || !std::isfinite(py)) continue;
    if (!any) lo_x = hi_x = px, lo_y = hi_y = py, any = true;
    lo_x = std::fmin(lo_x, px), hi_x = std::fmax(hi_x, px);
    lo_y = std::fmin(lo_y, py), hi_y = std::fmax(hi_y, py);
  }
  const Real free_w = std::max(Real(1), Real(width - margins.left - margins.right));
  const Real free_h = std::max(Real(1), Real(height - margins.top - margins.bottom));
  // The floor keeps the divisions below from dividing by zero; a span flat in one direction leaves
  // the other to set the scale.
  const Real span_x = std::max(hi_x - lo_x, Real(1e-9)), span_y = std::max(hi_y - lo_y, Real(1e-9));
  // The smaller ratio wins so that both directions fit. With 4% left on each side, a free width of
  // 1000 over a span of 4 allows at most 230.
  c.scale = std::min(free_w * (1 - 2 * fit_padding) / span_x, free_h * (1 - 2 * fit_padding) / span_y);
  // With no usable corner the scene's own scale takes over, and the bounds are still zero, which
  // centres the origin in the free area.
  if (!any || !std::isfinite(c.scale) || c.scale <= 0) c.scale = v.scale * height / 480;
  // Puts the middle of the projected bounds at the middle of the free area: left margin 50, free
  // width 400, scale 100 and bounds 1 to 3 give 50, so x = 2 lands on pixel 250. The y line adds
  // instead of subtracting because pixel rows grow downwards.
  c.screen_cx = margins.left + free_w / 2 - c.scale * (lo_x + hi_x) / 2;
  c.screen_cy = margins.top + free_h / 2 + c.scale * (lo_y + hi_y) / 2;
  return c;
}

}  // namespace surfkit
