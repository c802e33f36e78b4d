// show_view.h: the view that the interactive show turns, zooms and restores. It is
// held as doubles, so that a view written out with 17 significant digits reads back
// to the same bits: the direction is the scene's own until the first turn and
// again after a restore; every turn and zoom result is a double.
#ifndef SURFKIT_TOOLS_SHOW_VIEW_H
#define SURFKIT_TOOLS_SHOW_VIEW_H

#include <string>

namespace surfkit_command {

// How far one step of each control goes.
constexpr double degrees_per_pixel = 0.5;  // a drag
constexpr double degrees_per_key = 5;      // an arrow key
constexpr double zoom_step = 1.1;          // scale and eye distance, 10% a step
constexpr double elevation_limit = 85;     // turning keeps the elevation within +-85 degrees

struct ShownView {
  // The scene's own view, and whether each value is exactly a double (a value
  // that is not is left to the scene when the view is written out unchanged).
  double scene_direction[3] = {};
  double scene_scale = 0, scene_eye_distance = 0, plane_distance = 0;
  bool direction_exact = true, scale_exact = true, eye_distance_exact = true;
  double scene_azimuth = 0, scene_elevation = 0;  // degrees, of scene_direction
  double length = 0;                              // |scene_direction|, kept by every turn
  // The scene's own camera is the classic one: shown until the first turn, and
  // again after a restore; a turned view is always the square camera's.
  bool scene_classic = false;
  // The scene's picture is fitted to its box (a figure whose [view] gives no
  // scale): unzoomed, the view has no scale of its own, and the first zoom step
  // sets scene_scale to the fitted scale it starts from.
  bool fitted = false;

  // What the controls did: degrees added to the scene's azimuth and elevation
  // (sums of whole and half degrees, exact), and 10% steps of scale and eye.
  bool turned = false;
  double turn_azimuth = 0, turn_elevation = 0;
  int zoom_steps = 0, eye_steps = 0;

  // The view shown.
  double direction[3] = {};
  double scale = 0, eye_distance = 0;
};

ShownView start_view(const double direction[3], double scale, double eye_distance, double plane_distance);

// Turns the direction about the world z-axis by azimuth degrees and changes its
// elevation by elevation degrees, within +-elevation_limit (a scene's view beyond
// it stays where it is until turned back toward it).
void turn_view(ShownView& view, double azimuth, double elevation);
// Scale times zoom_step^steps (the wheel, + and -).
void zoom_view(ShownView& view, int steps);
// Eye distance times zoom_step^steps; a step that would bring the eye within 10
// of the picture plane, or past it, is not taken.
void move_eye(ShownView& view, int steps);
// Back to the scene's own view.
void restore_view(ShownView& view);

double shown_azimuth(const ShownView& view);    // degrees, -180 to 180
double shown_elevation(const ShownView& view);  // degrees
double shown_zoom(const ShownView& view);       // scale over the scene's
bool shows_classic_camera(const ShownView& view);  // the scene's classic camera, not yet turned

// "NAME — az A° el E° zoom Z — T ms"; for a scene whose camera is the classic
// one, "— classic camera —" before the time, and "— square camera —" once turned.
std::string view_title(const std::string& name, const ShownView& view, double ms, const std::string& notice = "");
// The [view] table of the view shown, its camera named, every number with 17
// significant digits.
std::string view_file_text(const ShownView& view);
// One line of the frame log: the frame's number, its view and drawing time, and
// for a figure (width above 0) its size and samples.
std::string frame_log_line(long frame, const ShownView& view, double ms, int width = 0, int height = 0,
                           int samples = 0);

}  // namespace surfkit_command

#endif
