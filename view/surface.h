// surface.h: private to the toolkit: a surface's three component functions as one
// record, its points, and the box they are folded into (render/, wire/, intersect/).
#ifndef SURFKIT_VIEW_SURFACE_H
#define SURFKIT_VIEW_SURFACE_H

#include <surfkit/view/real.h>
#include <surfkit/view/view_state.h>

namespace surfkit {

// The functions of one surface, called with (u, v).
struct SurfaceFunctions {
  SurfaceFn x, y, z;
};

// The point at (u, v): x, then y, then z (a braced list is evaluated in order).
inline Vec3 surface_point(const SurfaceFunctions& s, Real u, Real v) { return {s.x(u, v), s.y(u, v), s.z(u, v)}; }

// The box of the single point p.
inline Box point_box(const Vec3& p) { return {p.x, p.x, p.y, p.y, p.z, p.z}; }

// Widens box to hold the box b, x, then y, then z: a value replaces the maximum
// only when strictly greater and the minimum only when strictly less, so the
// first of equal values (+0 or -0) stays and a NaN changes nothing.
inline void fold_box(Box& box, const Box& b) {
  if (b.x_max > box.x_max) box.x_max = b.x_max;
  if (b.x_min < box.x_min) box.x_min = b.x_min;
  if (b.y_max > box.y_max) box.y_max = b.y_max;
  if (b.y_min < box.y_min) box.y_min = b.y_min;
  if (b.z_max > box.z_max) box.z_max = b.z_max;
  if (b.z_min < box.z_min) box.z_min = b.z_min;
}

// Widens box to hold p, by the same rule.
inline void fold_point(Box& box, const Vec3& p) { fold_box(box, point_box(p)); }

}  // namespace surfkit

#endif
