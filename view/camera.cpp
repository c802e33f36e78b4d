// camera.cpp: the view state, setup_camera and the square camera.
#include <cmath>

#include <surfkit/view/camera.h>
#include <surfkit/view/view_state.h>

namespace surfkit {

ViewState view_state;

namespace {

enum class WorldAxis { x, y, z };

// The unit picture-plane image, seen from the eye, of the probe point
// plane_point + axis_probe_length * axis, taken relative to plane_point.
// When the probe lies behind the eye's plane (t < 0) the image flips; kept so.
Vec3 probe_image(const Camera& c, WorldAxis axis) {
  const Vec3& n = c.view_normal;
  const Vec3& e = c.eye_point;
  const Vec3& p = c.plane_point;
  const Real big_t = axis_probe_length;
  const Real d = dot(n, e) + c.plane_offset;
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

// The view direction, eye, plane and offset of c from its direction and distances.
void derive_planes(Camera& c, Vec3 direction, Real eye_distance, Real plane_distance) {
  const Real len = real_sqrt(dot(direction, direction));
  c.view_normal = direction;
  c.view_dir = {direction.x / len, direction.y / len, direction.z / len};
  c.eye_point = {c.view_dir.x * eye_distance, c.view_dir.y * eye_distance, c.view_dir.z * eye_distance};
  c.plane_point = {c.view_dir.x * plane_distance, c.view_dir.y * plane_distance, c.view_dir.z * plane_distance};
  const Vec3& n = c.view_normal;
  const Vec3& p = c.plane_point;
  c.plane_offset = -(n.x * p.x) - n.y * p.y - n.z * p.z;
}

// The classic axes; a zero direction keeps c's earlier axes.
void derive_classic_axes(Camera& c) {
  if (c.view_dir.x != 0) {
    c.up_axis = probe_image(c, WorldAxis::z);
    c.right_axis = probe_image(c, WorldAxis::y);
  } else if (c.view_dir.y != 0) {
    c.up_axis = probe_image(c, WorldAxis::z);
    c.right_axis = probe_image(c, WorldAxis::x);
  } else if (c.view_dir.z != 0) {
    c.up_axis = probe_image(c, WorldAxis::x);
    c.right_axis = probe_image(c, WorldAxis::y);
  }
  const Real g = dot(c.up_axis, c.right_axis);
  c.right_axis.x = c.right_axis.x - g * c.up_axis.x;
  c.right_axis.y = c.right_axis.y - g * c.up_axis.y;
  c.right_axis.z = c.right_axis.z - g * c.up_axis.z;
}

Vec3 unit(Vec3 v) {
  const Real len = real_sqrt(dot(v, v));
  return {v.x / len, v.y / len, v.z / len};
}

// The square axes for c's unit view direction d: up is world z (or, near the
// vertical, world y) less its part along d; right = up x d.
void derive_square_axes(Camera& c) {
  const Vec3& d = c.view_dir;
  const double vertical = std::cos(square_camera_vertical_degrees * (3.14159265358979323846 / 180));
  const bool near_vertical = real_abs(d.z) > static_cast<Real>(vertical);
  const Vec3 world = near_vertical ? Vec3{0, 1, 0} : Vec3{0, 0, 1};
  const Real along = dot(world, d);
  const Vec3 up = unit({world.x - along * d.x, world.y - along * d.y, world.z - along * d.z});
  c.up_axis = up;
  c.right_axis = unit({up.y * d.z - up.z * d.y, up.z * d.x - up.x * d.z, up.x * d.y - up.y * d.x});
}

}  // namespace

Camera camera_of_view_state() {
  const ViewState& s = view_state;
  Camera c;
  c.view_dir = s.view_dir;
  c.view_normal = s.view_normal;
  c.eye_point = s.eye_point;
  c.plane_point = s.plane_point;
  c.plane_offset = s.plane_offset;
  c.up_axis = s.up_axis;
  c.right_axis = s.right_axis;
  c.scale = s.scale;
  c.screen_cx = s.screen_cx;
  c.screen_cy = s.screen_cy;
  return c;
}

void set_view_state_camera(const Camera& c) {
  ViewState& s = view_state;
  s.view_dir = c.view_dir;
  s.view_normal = c.view_normal;
  s.eye_point = c.eye_point;
  s.plane_point = c.plane_point;
  s.plane_offset = c.plane_offset;
  s.up_axis = c.up_axis;
  s.right_axis = c.right_axis;
  s.scale = c.scale;
  s.screen_cx = c.screen_cx;
  s.screen_cy = c.screen_cy;
}

void setup_camera() {
  Camera c = camera_of_view_state();
  derive_planes(c, view_state.view_dir, view_state.eye_distance, view_state.plane_distance);
  derive_classic_axes(c);
  set_view_state_camera(c);
}

void setup_square_camera() {
  setup_camera();
  Camera c = camera_of_view_state();
  derive_square_axes(c);
  set_view_state_camera(c);
}

Camera classic_camera(Vec3 direction, Real eye_distance, Real plane_distance) {
  Camera c;
  derive_planes(c, direction, eye_distance, plane_distance);
  derive_classic_axes(c);
  return c;
}

Camera square_camera(Vec3 direction, Real eye_distance, Real plane_distance) {
  Camera c;
  derive_planes(c, direction, eye_distance, plane_distance);
  derive_square_axes(c);
  return c;
}

}  // namespace surfkit
