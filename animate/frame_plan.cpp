// frame_plan.cpp: the views, constants and times of an animation's frames.
#include <surfkit/animate/frame_plan.h>
#include <surfkit/view/real.h>

#include <cmath>
#include <cstdio>

namespace surfkit {

namespace {

constexpr Real degrees_to_radians = 3.14159265358979323846264338327950288L / 180;

Real lerp(Real from, Real to, Real t) { return from + (to - from) * t; }

}  // namespace

Real animation_range_fraction(const SceneAnimation& a, int frame) {
  // Dividing by frames - 1 makes the last frame reach 1: five frames give 0, 0.25, 0.5, 0.75 and
  // 1. A single frame would divide by zero, so it takes 0.
  return a.frames > 1 ? static_cast<Real>(frame) / (a.frames - 1) : 0;
}

SceneView animation_frame_view(const SceneView& view, const SceneAnimation& a, int frame) {
  SceneView out = view;
  out.camera = CameraKind::square;
  const Real t = animation_range_fraction(a, frame);
  const Vec3 d = view.direction;
  // Divides by frames, not frames - 1, so a full turn loops without a repeated picture: 360
  // degrees over 4 frames gives 0, 90, 180 and 270.
  const Real angle = a.turn * frame / a.frames * degrees_to_radians;
  if (a.has_elevation) {
    // The range replaces the view's own elevation, while its azimuth and length are kept. A
    // vertical direction has azimuth 0 from atan2, so there the turn alone sets it.
    const Real length = real_sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    const Real azimuth = std::atan2(static_cast<double>(d.y), static_cast<double>(d.x)) + angle;
    const Real elevation = lerp(a.elevation_from, a.elevation_to, t) * degrees_to_radians;
    const Real flat = length * real_cos(elevation);
    out.direction = {flat * real_cos(azimuth), flat * real_sin(azimuth), length * real_sin(elevation)};
  } else if (frame != 0) {
    const Real c = real_cos(angle), s = real_sin(angle);
    out.direction = {d.x * c - d.y * s, d.x * s + d.y * c, d.z};
  }
  // Scales from the view's own scale, not the previous frame's, so frames can be computed in any
  // order.
  if (a.has_zoom) out.scale = view.scale * lerp(a.zoom_from, a.zoom_to, t);
  return out;
}

std::vector<std::string> animation_frame_overrides(const SceneAnimation& a, int frame) {
  std::vector<std::string> out;
  const Real t = animation_range_fraction(a, frame);
  for (const SceneSweep& s : a.sweeps) {
    // The last frame takes the end value itself, not one rounded on the way.
    const Real value = frame == a.frames - 1 && a.frames > 1 ? s.to : lerp(s.from, s.to, t);
    char text[64];
    // Seventeen significant digits bring a double back exactly when the text is read again.
    std::snprintf(text, sizeof text, "%.17g", static_cast<double>(value));
    out.push_back("constants." + s.name + "=" + text);
  }
  return out;
}

std::vector<int> animation_gif_delays(int frames, double fps) {
  std::vector<int> delays;
  long long previous = 0;
  for (int i = 0; i < frames; ++i) {
    // The end times are rounded, not the delays, so errors do not add up. At 24 fps the ends 4.17,
    // 8.33, 12.5 and 16.67 become 4, 8, 12 and 17, giving delays 4, 4, 4 and 5. Above 100 fps a
    // delay can be 0.
    const long long end = std::llrint(100.0 * (i + 1) / fps);  // the default rounding: to nearest, ties to even
    delays.push_back(static_cast<int>(end - previous));
    previous = end;
  }
  return delays;
}

// Computed from the frame number, so rounding does not build up: at 24 fps frames 1, 2 and 3 start
// at 42, 83 and 125.
long long animation_frame_ms(int frame, double fps) { return std::llrint(1000.0 * frame / fps); }

}  // namespace surfkit
