// view_state.h: the process-wide view parameters and the camera derived from them.
#ifndef SURFKIT_VIEW_VIEW_STATE_H
#define SURFKIT_VIEW_VIEW_STATE_H

#include <surfkit/view/real.h>

namespace surfkit {

// Start values of the view state's parameters.
constexpr Real start_eye_distance = 10000;
constexpr Real start_plane_distance = 2000;
constexpr Real start_scale = 20;
constexpr Real start_steps = 40;
constexpr Real start_sample_step = Real(0.02);
constexpr Real start_view_dir_x = 3;
constexpr Real start_view_dir_y = 1;
constexpr Real start_view_dir_z = Real(0.5);

// Length of the probe along a world axis whose picture gives setup_camera the
// screen's up and right axes (a 32-bit float).
constexpr Real axis_probe_length = Real(10.0f);

// A point or direction of the world.
struct Vec3 {
  Real x, y, z;
};

// An axis-aligned box of the world, as the renderers and the tracer fold it.
struct Box {
  Real x_min, x_max, y_min, y_max, z_min, z_max;
};

// What a caller sets before drawing, and what happens when it is left alone:
//   view_dir, eye_distance, plane_distance, then setup_camera(): the start values
//     give a usable view, but without setup_camera the camera stays zero and every
//     point is drawn at pixel (0, 0);
//   screen_cx, screen_cy: 0 at the start, which draws the world origin in the
//     screen's top-left corner, so that most of the picture falls off the screen;
//     (320, 240) centres it on the 640x480 screen;
//   scale, steps_u, steps_v (the shaded grids, the meshes' cells), sample_step
//     (the meshes' and the intersection tracer's step): usable as they start.
// The picture's horizontal axis is not rescaled: setup_camera leaves right_axis
// shorter than unit length by sqrt(1 - g^2) (see below), so that horizontal
// distances are drawn shorter by that factor than vertical ones: a sphere seen
// from an oblique direction is drawn narrower than it is tall.
struct ViewState {
  // Parameters, at their start values.
  Real eye_distance = start_eye_distance;      // eye's distance from the origin
  Real plane_distance = start_plane_distance;  // picture plane's distance from the origin
  Real scale = start_scale;                    // screen pixels per picture-plane unit
  Real steps_u = start_steps;                  // grid steps across a u range
  Real steps_v = start_steps;                  // grid steps across a v range
  Real sample_step = start_sample_step;        // parameter step of curves drawn point by point
  Vec3 view_dir = {start_view_dir_x, start_view_dir_y, start_view_dir_z};  // towards the eye; unit after setup_camera
  Real screen_cx = 0;  // screen x where the world origin is drawn
  Real screen_cy = 0;  // screen y of the same point

  // Camera, written by setup_camera and load_settings; zero at the start.
  Vec3 view_normal = {};  // view_dir before normalisation: the picture plane's normal
  Vec3 eye_point = {};    // unit view_dir * eye_distance
  Vec3 plane_point = {};  // unit view_dir * plane_distance: the picture-plane origin
  Real plane_offset = 0;  // the plane is view_normal . X + plane_offset = 0
  Vec3 up_axis = {};      // unit; py is measured along it, upwards on the screen
  Vec3 right_axis = {};   // orthogonal to up_axis, length sqrt(1 - g^2) where g is its dot product
                          // with up_axis before it was made orthogonal; px runs along it
};

extern ViewState view_state;  // the one view of the process

// Normalises view_state.view_dir in place and derives the whole camera. Needs a
// non-zero view_dir and eye_distance != plane_distance; run it after setting the
// parameters and before the first projection.
void setup_camera();

// The dot product summed in the order x, y, z.
inline Real dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

}  // namespace surfkit

#endif
