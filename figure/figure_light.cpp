// figure_light.cpp: the default lights and the shading of one point.
#include <surfkit/figure/figure_light.h>

#include <algorithm>

#include <surfkit/figure/color_map.h>

namespace surfkit {

namespace {

// A direction given in the camera's axes (right, up, towards the eye).
D3 camera_direction(const Camera& c, double right, double up, double toward) {
  // The three weights need not form a unit vector, as the sum is normalized: (-0.45, 0.65, 1.0)
  // becomes about (-0.35, 0.51, 0.78).
  const D3 r = to_d3(c.right_axis), u = to_d3(c.up_axis), t = to_d3(c.view_dir);
  return normalized(plus(plus(scaled(r, right), scaled(u, up)), scaled(t, toward)));
}

}  // namespace

FigureLighting default_figure_lighting(const Camera& camera) {
  FigureLighting l;
  l.on = true;
  l.ambient = 0.28;
  l.shininess = 40;
  l.lights[0] = {camera_direction(camera, -0.45, 0.65, 1.0), 0.68, 0.28};
  l.lights[1] = {camera_direction(camera, 0.8, -0.25, 0.55), 0.22, 0.0};
  // shade() reads only the first count entries, so this must match the lights filled in above.
  l.count = 2;
  return l;
}

FigureLighting flat_figure_lighting() {
  FigureLighting l;
  l.on = false;
  return l;
}

void FigureLighting::shade(const D3& base, const D3& n, const D3& to_eye, float rgb[3]) const {
  // Even unlit, the base colour is linear and has to be converted to sRGB.
  if (!on) {
    rgb[0] = linear_to_srgb(static_cast<float>(base.x));
    rgb[1] = linear_to_srgb(static_cast<float>(base.y));
    rgb[2] = linear_to_srgb(static_cast<float>(base.z));
    return;
  }
  double diffuse = ambient, specular = 0;
  for (int k = 0; k < count; ++k) {
    const FigureLight& light = lights[k];
    const double lambert = dot3(n, light.direction);
    // A light behind the surface adds nothing; without this its half vector could still leave a
    // highlight.
    if (lambert <= 0) continue;
    diffuse += light.diffuse * lambert;
    if (light.specular > 0) {
      const D3 half = normalized(plus(light.direction, to_eye));
      const double h = std::max(0.0, dot3(n, half));
      // With normal, light and eye all in line, the key light adds 0.68 diffuse to the ambient
      // 0.28, making 0.96, and its full 0.28 specular.
      specular += light.specular * std::pow(h, shininess);
    }
  }
  // The highlight is added equally to each channel, not multiplied by the base, so it keeps the
  // light's white.
  rgb[0] = linear_to_srgb(static_cast<float>(base.x * diffuse + specular));
  rgb[1] = linear_to_srgb(static_cast<float>(base.y * diffuse + specular));
  rgb[2] = linear_to_srgb(static_cast<float>(base.z * diffuse + specular));
}

}  // namespace surfkit
