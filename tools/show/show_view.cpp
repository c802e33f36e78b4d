// show_view.cpp: turning, zooming and writing out the interactive show's view.
#include "tools/show/show_view.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace surfkit_command {

namespace {

constexpr double pi = 3.14159265358979323846;
constexpr double radians_per_degree = pi / 180;
constexpr double least_eye_clearance = 10;  // the camera needs the eye this far from the picture plane

// The direction is worked out anew from the scene's angles plus the summed turns, not by rotating
// the last one. An unturned view copies the scene's own numbers instead, since a trip through
// degrees and back could alter their last digits.
void update_direction(ShownView& view) {
  if (!view.turned) {
    std::copy(view.scene_direction, view.scene_direction + 3, view.direction);
    return;
  }
  const double azimuth = (view.scene_azimuth + view.turn_azimuth) * radians_per_degree;
  const double elevation = (view.scene_elevation + view.turn_elevation) * radians_per_degree;
  const double across = view.length * std::cos(elevation);
  view.direction[0] = across * std::cos(azimuth);
  view.direction[1] = across * std::sin(azimuth);
  view.direction[2] = view.length * std::sin(elevation);
}

// 17 significant digits, always as a TOML float (so that -0 keeps its sign).
std::string number(double x) {
  char text[40];
  std::snprintf(text, sizeof text, "%.17g", x);
  // "%.17g" writes 2 as "2", which TOML reads as an integer, so it becomes "2.0"; 1e+20 has its e
  // and stays. The number takes at most 24 characters, so the suffix fits.
  if (std::strpbrk(text, ".eE") == nullptr) std::strcat(text, ".0");
  return text;
}

}  // namespace

// Keeps the scene's values apart from the shown ones and splits the direction into length and
// angles: (0, 3, 4) gives length 5, azimuth 90 and elevation about 53.13. restore_view comes last
// because it fills the shown values from the scene fields set here.
ShownView start_view(const double direction[3], double scale, double eye_distance, double plane_distance) {
  ShownView view;
  std::copy(direction, direction + 3, view.scene_direction);
  view.scene_scale = scale;
  view.scene_eye_distance = eye_distance;
  view.plane_distance = plane_distance;
  const double x = direction[0], y = direction[1], z = direction[2];
  const double across = std::hypot(x, y);
  view.length = std::hypot(across, z);
  view.scene_azimuth = std::atan2(y, x) / radians_per_degree;
  view.scene_elevation = std::atan2(z, across) / radians_per_degree;
  restore_view(view);
  return view;
}

void turn_view(ShownView& view, double azimuth, double elevation) {
  // Stays set until restore_view, even if later turns cancel out, so the view keeps the square
  // camera.
  view.turned = true;
  view.turn_azimuth += azimuth;
  if (elevation != 0) {
    const double now = view.scene_elevation + view.turn_elevation;
    // The max and min keep a scene that starts beyond the limit where it is. Were the limit 89, a
    // turn of 5 from 87 would stop at 89, but a scene at 90 turned further up would stay at 90,
    // not jump back.
    if (elevation > 0 && now + elevation > elevation_limit)
      view.turn_elevation = std::max(now, elevation_limit) - view.scene_elevation;
    else if (elevation < 0 && now + elevation < -elevation_limit)
      view.turn_elevation = std::min(now, -elevation_limit) - view.scene_elevation;
    else
      view.turn_elevation += elevation;
  }
  update_direction(view);
}

void zoom_view(ShownView& view, int steps) {
  view.zoom_steps += steps;
  // Computed from the step count, so three steps in and three out give back exactly the scene's
  // scale, with no rounding left over.
  view.scale = view.zoom_steps == 0 ? view.scene_scale : view.scene_scale * std::pow(zoom_step, view.zoom_steps);
}

void move_eye(ShownView& view, int steps) {
  const int next = view.eye_steps + steps;
  const double eye = next == 0 ? view.scene_eye_distance : view.scene_eye_distance * std::pow(zoom_step, next);
  const double before = view.eye_distance - view.plane_distance, after = eye - view.plane_distance;
  // A step is refused whole, count included, if the eye would come too near the plane or cross it.
  // With the plane at 100 and the eye beyond it, 108 is too near, and 85 is far enough but on the
  // other side.
  if (std::abs(after) <= least_eye_clearance || (before > 0) != (after > 0)) return;
  view.eye_steps = next;
  view.eye_distance = eye;
}

void restore_view(ShownView& view) {
  view.turned = false;
  view.turn_azimuth = view.turn_elevation = 0;
  view.zoom_steps = view.eye_steps = 0;
  view.scale = view.scene_scale;
  view.eye_distance = view.scene_eye_distance;
  // Needs turned already cleared, so that the scene's direction is copied.
  update_direction(view);
}

double shown_azimuth(const ShownView& view) {
  // The summed azimuth has no bound; remainder brings it into -180 to 180, so 350 shows as -10.
  // 540 gives -180, shown as 180, so that one heading has one name.
  const double a = std::remainder(view.scene_azimuth + view.turn_azimuth, 360.0);
  return a == -180 ? 180 : a;
}

double shown_elevation(const ShownView& view) { return view.scene_elevation + view.turn_elevation; }

double shown_zoom(const ShownView& view) { return view.scale / view.scene_scale; }

bool shows_classic_camera(const ShownView& view) { return view.scene_classic && !view.turned; }

// To one decimal, never "-0.0".
double tenths(double x) { return std::round(x * 10) / 10 + 0.0; }

std::string view_title(const std::string& name, const ShownView& view, double ms, const std::string& notice) {
  char text[160];
  const char* camera = !view.scene_classic ? "" : view.turned ? " — square camera" : " — classic camera";
  const double eye = view.scene_eye_distance != 0 ? view.eye_distance / view.scene_eye_distance : 1;
  std::snprintf(text, sizeof text, " — az %.1f° el %.1f° zoom %.2f eye %.2f%s — %.0f ms",
                tenths(shown_azimuth(view)), tenths(shown_elevation(view)), shown_zoom(view), eye, camera, ms);
  // Name and notice are joined outside the fixed buffer, so their length cannot cut off the
  // figures.
  return name + text + (notice.empty() ? "" : " — " + notice);
}

std::string view_file_text(const ShownView& view) {
  std::string text = "[view]\n";
  text += shows_classic_camera(view) ? "camera = \"classic\"\n" : "camera = \"square\"\n";
  // A scene's own value that is not a double is left to the scene: no digits hold it.
  if (view.turned || view.direction_exact)
    text += "direction = [" + number(view.direction[0]) + ", " + number(view.direction[1]) + ", " +
            number(view.direction[2]) + "]\n";
  else
    text += "# direction: the scene's own\n";
  // An unzoomed fitted view gets no scale, as one in the file would replace the fit.
  if (view.zoom_steps != 0 || (view.scale_exact && !view.fitted))
    text += "scale = " + number(view.scale) + "\n";
  else if (view.fitted)
    text += "# scale: none, the picture fitted to the scene's box\n";
  else
    text += "# scale: the scene's own\n";
  if (view.eye_steps != 0 || view.eye_distance_exact)
    text += "eye_distance = " + number(view.eye_distance) + "\n";
  else
    text += "# eye_distance: the scene's own\n";
  return text;
}

std::string frame_log_line(long frame, const ShownView& view, double ms, int width, int height, int samples) {
  char text[400];
  int n = std::snprintf(text, sizeof text,
                        "frame %ld az %.17g el %.17g zoom %.17g direction %.17g %.17g %.17g scale %.17g "
                        "eye_distance %.17g ms %.3f",
                        frame, shown_azimuth(view), shown_elevation(view), shown_zoom(view), view.direction[0],
                        view.direction[1], view.direction[2], view.scale, view.eye_distance, ms);
  // snprintf returns the length it wanted, so n may exceed the buffer: at 410 of 400, text + n
  // would point past its end. A width of 0 means the picture gave no size.
  if (width > 0 && n > 0 && n < static_cast<int>(sizeof text))
    n += std::snprintf(text + n, sizeof text - n, " size %dx%d samples %d", width, height, samples);
  return std::string(text) + "\n";
}

}  // namespace surfkit_command
