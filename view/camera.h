// camera.h: the camera as a record, and the square camera beside the classic one.
//
// The classic camera (setup_camera, in view_state.h) takes the screen's axes from
// probes of the world axes and leaves the right axis short of unit length, so an
// oblique view is squeezed sideways; stored settings files and the demo rely on
// it. The square camera has unit axes, orthogonal to each other and to the view:
//   up    = world z made orthogonal to the view direction and normalised; where the
//           view is within square_camera_vertical_degrees of vertical, world y instead;
//   right = up x view direction (the direction points towards the eye), so no
//           view is mirrored.
// Renderers that keep no process-wide state take a Camera; the toolkit's own
// drawing reads view_state, which setup_square_camera fills the same way.
#ifndef SURFKIT_VIEW_CAMERA_H
#define SURFKIT_VIEW_CAMERA_H

#include <surfkit/view/real.h>
#include <surfkit/view/view_state.h>

namespace surfkit {

enum class CameraKind { square, classic };

// Within this angle of vertical the square camera's up is world y, not world z.
constexpr double square_camera_vertical_degrees = 0.5;

// Everything project_point reads of view_state, plus the screen mapping.
struct Camera {
  Vec3 view_dir = {};     // unit, towards the eye
  Vec3 view_normal = {};  // the direction as given: the picture plane's normal
  Vec3 eye_point = {};
  Vec3 plane_point = {};
  Real plane_offset = 0;
  Vec3 up_axis = {};
  Vec3 right_axis = {};
  Real scale = start_scale;  // screen pixels per picture-plane unit
  Real screen_cx = 0, screen_cy = 0;
};

// The square camera for a direction towards the eye (any length but 0) and the
// eye's and picture plane's distances from the origin (which must differ).
Camera square_camera(Vec3 direction, Real eye_distance, Real plane_distance);

// The classic camera, as setup_camera derives it, without touching view_state.
Camera classic_camera(Vec3 direction, Real eye_distance, Real plane_distance);

// setup_camera, then the square camera's axes in view_state.
void setup_square_camera();

// The camera view_state holds now.
Camera camera_of_view_state();
// Writes camera into view_state (parameters the camera does not hold are kept).
void set_view_state_camera(const Camera& camera);

// The divisor of project_point's ratio: the same for every point of a view.
inline Real projection_divisor(const Camera& c) { return dot(c.view_normal, c.eye_point) + c.plane_offset; }

// Picture-plane coordinates of a world point through camera, the arithmetic of
// project_point in the same order; divisor is projection_divisor(c), worked
// out once by callers that project many points.
inline void project_point(const Camera& c, Real divisor, Real x, Real y, Real z, Real& px, Real& py) {
  const Vec3& n = c.view_normal;
  const Vec3& e = c.eye_point;
  const Vec3& p = c.plane_point;
  const Real r = (n.x * x + n.y * y + n.z * z + c.plane_offset) / divisor;
  const Real t = 1 / (1 - r);
  const Real yx = (x - e.x) * t + e.x;
  const Real yy = (y - e.y) * t + e.y;
  const Real yz = (z - e.z) * t + e.z;
  px = (yx - p.x) * c.right_axis.x + (yy - p.y) * c.right_axis.y + (yz - p.z) * c.right_axis.z;
  py = (yx - p.x) * c.up_axis.x + (yy - p.y) * c.up_axis.y + (yz - p.z) * c.up_axis.z;
}
inline void project_point(const Camera& c, Real x, Real y, Real z, Real& px, Real& py) {
  project_point(c, projection_divisor(c), x, y, z, px, py);
}

}  // namespace surfkit

#endif
