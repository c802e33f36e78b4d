// camera.cpp: the view state and setup_camera.
#include <surfkit/view/view_state.h>

namespace surfkit {

ViewState view_state;

namespace {

enum class WorldAxis { x, y, z };

// The unit picture-plane image, seen from the eye, of the probe point
// plane_point + axis_probe_length * axis, taken relative to plane_point.
// When the probe lies behind the eye's plane (t < 0) the image flips; kept so.
Vec3 probe_image(WorldAxis axis) {
  const ViewState& s = view_state;
  const Vec3& n = s.view_normal;
  const Vec3& e = s.eye_point;
  const Vec3& p = s.plane_point;
  const Real big_t = axis_probe_length;
  const Real d = dot(n, e) + s.plane_offset;
  const Real n_a = axis == WorldAxis::x ? n.x : axis == WorldAxis::y ? n.y : n.z;
  const Real t = 1 / (1 - (big_t * n_a) / d);
  // The probe's offset T is added only in its own component, after P - E.
  Vec3 w;
  w.x = (axis == WorldAxis::x ? (p.x - e.x + big_t) : (p.x - e.x)) * t + e.x - p.x;
  w.y = (axis == WorldAxis::y ? (p.y - e.y + big_t) : (p.y - e.y)) * t + e.y - p.y;
  w.z = (axis == WorldAxis::z ? (p.z - e.z + big_t) : (p.z - e.z)) * t + e.z - p.z;
  const Real len = real_sqrt(dot(w, w));
  return {w.x / len, w.y / len, w.z / len};
}

}  // namespace

void setup_camera() {
  ViewState& s = view_state;
  const Real len = real_sqrt(dot(s.view_dir, s.view_dir));
  s.view_normal = s.view_dir;
  s.view_dir.x = s.view_dir.x / len;
  s.view_dir.y = s.view_dir.y / len;
  s.view_dir.z = s.view_dir.z / len;
  s.eye_point = {s.view_dir.x * s.eye_distance, s.view_dir.y * s.eye_distance, s.view_dir.z * s.eye_distance};
  s.plane_point = {s.view_dir.x * s.plane_distance, s.view_dir.y * s.plane_distance,
                   s.view_dir.z * s.plane_distance};
  const Vec3& n = s.view_normal;
  const Vec3& p = s.plane_point;
  s.plane_offset = -(n.x * p.x) - n.y * p.y - n.z * p.z;

  if (s.view_dir.x != 0) {
    s.up_axis = probe_image(WorldAxis::z);
    s.right_axis = probe_image(WorldAxis::y);
  } else if (s.view_dir.y != 0) {
    s.up_axis = probe_image(WorldAxis::z);
    s.right_axis = probe_image(WorldAxis::x);
  } else if (s.view_dir.z != 0) {
    s.up_axis = probe_image(WorldAxis::x);
    s.right_axis = probe_image(WorldAxis::y);
  }  // else both axes keep their earlier values

  const Real g = dot(s.up_axis, s.right_axis);
  s.right_axis.x = s.right_axis.x - g * s.up_axis.x;
  s.right_axis.y = s.right_axis.y - g * s.up_axis.y;
  s.right_axis.z = s.right_axis.z - g * s.up_axis.z;
}

}  // namespace surfkit
