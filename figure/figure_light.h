// figure_light.h: private to figure/: the projection of world points to
// figure pixels, and the lights (Lambert and Blinn-Phong, two-sided).
#ifndef SURFKIT_FIGURE_FIGURE_LIGHT_H
#define SURFKIT_FIGURE_FIGURE_LIGHT_H

#include <cmath>

#include <surfkit/figure/figure_model.h>

namespace surfkit {

// Lighting needs no more than doubles.
struct D3 {
  double x = 0, y = 0, z = 0;
};
inline double dot3(const D3& a, const D3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline D3 cross(const D3& a, const D3& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline double length2(const D3& a) { return dot3(a, a); }
inline D3 scaled(const D3& a, double s) { return {a.x * s, a.y * s, a.z * s}; }
inline D3 plus(const D3& a, const D3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
// a / |a|, or zero when a has no length (or none that is finite).
inline D3 normalized(const D3& a) {
  const double l = std::sqrt(length2(a));
  return l > 0 && std::isfinite(l) ? scaled(a, 1 / l) : D3{};
}
inline D3 to_d3(const Vec3& v) {
  return {static_cast<double>(v.x), static_cast<double>(v.y), static_cast<double>(v.z)};
}

struct ProjectedVertex {
  FigureVertex vertex;
  bool valid = false;  // finite, and in front of the eye
};

// World to figure pixels through a camera: x right, y down, depth along the view.
class Projector {
 public:
  explicit Projector(const Camera& camera) : c_(camera), divisor_(projection_divisor(camera)) {}
  void project(const Vec3& p, ProjectedVertex& out) const {
    out.vertex = vertex(p);
    out.valid = std::isfinite(out.vertex.x) && std::isfinite(out.vertex.y) && std::isfinite(out.vertex.depth) &&
                out.vertex.depth > 0 && std::fabs(out.vertex.x) < 1e7 && std::fabs(out.vertex.y) < 1e7;
  }
  FigureVertex vertex(const Vec3& p) const {
    FigureVertex v;
    Real px = 0, py = 0;
    project_point(c_, divisor_, p.x, p.y, p.z, px, py);
    v.x = static_cast<double>(c_.screen_cx + px * c_.scale);
    v.y = static_cast<double>(c_.screen_cy - py * c_.scale);
    const Vec3 e = c_.eye_point;
    v.depth = static_cast<double>((e.x - p.x) * c_.view_dir.x + (e.y - p.y) * c_.view_dir.y +
                                  (e.z - p.z) * c_.view_dir.z);
    return v;
  }
  // The unit direction from p towards the eye.
  D3 to_eye(const Vec3& p) const { return normalized(sub_d3(c_.eye_point, p)); }
  const Camera& camera() const { return c_; }

 private:
  static D3 sub_d3(const Vec3& a, const Vec3& b) {
    return {static_cast<double>(a.x - b.x), static_cast<double>(a.y - b.y), static_cast<double>(a.z - b.z)};
  }
  const Camera& c_;
  Real divisor_;
};

struct FigureLight {
  D3 direction;     // unit, towards the light
  double diffuse = 0, specular = 0;
};

struct FigureLighting {
  bool on = true;
  double ambient = 0;
  FigureLight lights[3];
  int count = 0;
  double shininess = 1;

  // The lit sRGB colour of a base colour (linear light) with normal n (unit,
  // facing the side seen) and to_eye the unit direction to the eye.
  void shade(const D3& base, const D3& n, const D3& to_eye, float rgb[3]) const;
};

// A key light above left of the eye, a fill from the right and below, and an
// ambient share, fixed to the camera so every view is lit alike.
FigureLighting default_figure_lighting(const Camera& camera);
// lighting = "none": the base colour as it is.
FigureLighting flat_figure_lighting();

}  // namespace surfkit

#endif
