// show_picture.cpp: the screen's and the figure's pictures of the interactive show.
#include "tools/show/show_picture.h"

#include <algorithm>
#include <memory>
#include <utility>

#include <surfkit/figure/figure.h>
#include <surfkit/files/image_file.h>
#include <surfkit/files/png_file.h>
#include <surfkit/platform/graphics.h>
#include <surfkit/view/failure.h>
#include "tools/show/figure_frames.h"

namespace surfkit_command {

namespace {

bool is_double(surfkit::Real x) { return surfkit::Real(static_cast<double>(x)) == x; }

// A figure's frames and what the last one shown was: the show's own state, none
// shared. The scene is never changed while shown: each frame lays the view over
// it in its FigureView, as a view file's [view] would lay over the scene's.
struct FigureShow {
  FigureShow(const surfkit::Scene& s, int t) : scene(s), threads(t), world(surfkit::build_figure_world(s, t)) {}
  const surfkit::Scene& scene;
  int threads = 0;
  const surfkit::FigureWorld world;  // built once: every view is drawn over it
  surfkit::RgbImage image;           // the frame shown
  double fitted_scale = 0;           // its fitted scale, as view.scale counts it
  FigureFrameWorker full{scene, world};  // the full frames, off the event thread
  surfkit::FigureView full_view;         // the one it was asked for last
};

// The window's size within the figure's limits; headless, the scene's size.
void frame_size(const surfkit::Scene& scene, int& width, int& height) {
  if (!surfkit::window_size(width, height)) {
    width = scene.figure.width;
    height = scene.figure.height;
  }
  width = std::clamp(width, surfkit::figure_side_min, surfkit::figure_side_limit);
  height = std::clamp(height, surfkit::figure_side_min, surfkit::figure_side_limit);
}

// The frame of the view shown at the window's size; "" or why not.
std::string frame_view(const FigureShow& show, const ShownView& view, FrameQuality quality,
                       surfkit::FigureView& figure) {
  const surfkit::ViewOverride over = view_override(view);
  surfkit::Scene checked;  // the override's checks need the view alone
  checked.view = show.scene.view;
  if (surfkit::Status laid = surfkit::apply_view_override(checked, over); !laid) return laid.message();
  figure.view = over;
  frame_size(show.scene, figure.width, figure.height);
  figure.threads = show.threads;
  const int full = show.scene.figure.samples;
  figure.samples = quality == FrameQuality::draft ? std::min(figure_draft_samples, full) : full;
  return "";
}

// A frame drawn shown in the window, and what the loop is told of it.
DrawnFrame show_frame(FigureShow& show, DrawnFigure& drawn, const surfkit::FigureView& figure) {
  if (!drawn.status) return {drawn.status.message()};
  show.image = std::move(drawn.image);
  if (show.scene.figure.fit && !figure.view.has_scale)
    show.fitted_scale = static_cast<double>(drawn.camera_scale * 480 / figure.height);
  surfkit::show_rgb_frame(show.image.rgb.data(), show.image.width, show.image.height);
  return {"", figure.width, figure.height, figure.samples, figure.samples < show.scene.figure.samples};
}

DrawnFrame draw_figure(FigureShow& show, const ShownView& view, FrameQuality quality) {
  surfkit::FigureView figure;
  if (std::string problem = frame_view(show, view, quality, figure); !problem.empty()) return {problem};
  DrawnFigure drawn = draw_figure_frame(show.scene, show.world, figure);
  return show_frame(show, drawn, figure);
}

std::string start_full(FigureShow& show, const ShownView& view) {
  surfkit::FigureView figure;
  if (std::string problem = frame_view(show, view, FrameQuality::full, figure); !problem.empty()) return problem;
  show.full_view = figure;
  show.full.start(figure);
  return "";
}

bool full_done(FigureShow& show, DrawnFrame& out) {
  DrawnFigure drawn;
  if (!show.full.take(drawn)) return false;
  out = show_frame(show, drawn, show.full_view);
  return true;
}

std::string save_figure(const FigureShow& show, const std::string& base, const ShownView& view) {
  std::string saved;
  if (surfkit::Status s = surfkit::save_figure_png(show.image, base + ".png"); s)
    saved += " " + base + ".png";
  else
    say_show_problem(s.message());
  const std::string size =
      "\n[figure]\nsize = [" + std::to_string(show.image.width) + ", " + std::to_string(show.image.height) + "]\n";
  return saved + save_show_text(base + ".toml", view_file_text(view) + size);
}

}  // namespace

ShownView held_view(const surfkit::Scene& scene) {
  const surfkit::SceneView& own = scene.view;
  const double direction[3] = {static_cast<double>(own.direction.x), static_cast<double>(own.direction.y),
                               static_cast<double>(own.direction.z)};
  ShownView view = start_view(direction, static_cast<double>(own.scale), static_cast<double>(own.eye_distance),
                              static_cast<double>(own.plane_distance));
  view.direction_exact = is_double(own.direction.x) && is_double(own.direction.y) && is_double(own.direction.z);
  view.scale_exact = is_double(own.scale);
  view.eye_distance_exact = is_double(own.eye_distance);
  view.scene_classic = own.camera == surfkit::CameraKind::classic;
  view.fitted = scene.output.renderer == surfkit::SceneRenderer::figure && scene.figure.fit;
  return view;
}

surfkit::ViewOverride view_override(const ShownView& view) {
  surfkit::ViewOverride o;
  o.has_direction = view.turned;
  o.direction = {view.direction[0], view.direction[1], view.direction[2]};
  o.has_scale = view.zoom_steps != 0;
  o.scale = view.scale;
  o.has_eye_distance = view.eye_steps != 0;
  o.eye_distance = view.eye_distance;
  // A turned view has unit, orthogonal axes whatever camera the scene asked for.
  o.has_camera = view.turned;
  o.camera = surfkit::CameraKind::square;
  return o;
}

std::string save_screen_picture(const std::string& base, const ShownView& view) {
  std::string saved;
  if (surfkit::save_image(base.c_str()) == 1)
    saved += " " + base + ".IMG";
  else
    say_show_problem(surfkit::failure_reason());
  if (surfkit::save_png((base + ".png").c_str(), 1) == 1)
    saved += " " + base + ".png";
  else
    say_show_problem(surfkit::failure_reason());
  return saved + save_show_text(base + ".toml", view_file_text(view));
}

ShowPicture figure_picture(const surfkit::Scene& scene, int threads) {
  auto show = std::make_shared<FigureShow>(scene, threads);
  ShowPicture picture;
  picture.draw = [show](const ShownView& view, FrameQuality quality) { return draw_figure(*show, view, quality); };
  picture.start_full = [show](const ShownView& view) { return start_full(*show, view); };
  picture.full_done = [show](DrawnFrame& out) { return full_done(*show, out); };
  picture.stop_full = [show] { show->full.stop(); };
  picture.save = [show](const std::string& base, const ShownView& view) { return save_figure(*show, base, view); };
  picture.follows_window = true;
  picture.fitted_scale = [show] { return show->fitted_scale; };
  return picture;
}

}  // namespace surfkit_command
