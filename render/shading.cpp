// shading.cpp: surface normals by central differences and the shading rule.
#include <surfkit/render/shading.h>

#include <cmath>

#include <surfkit/view/view_state.h>

namespace surfkit {

namespace {
// level = trunc(((1 + shade) * shade_level_scale) / shade_level_divisor).
constexpr Real shade_level_scale = Real(15.0);
constexpr Real shade_level_divisor = Real(2.0);
}  // namespace

Word surface_normal(Real& nx, Real& ny, Real& nz, SurfaceFn x_fn, SurfaceFn y_fn, SurfaceFn z_fn, Real u, Real v) {
  const Real h = normal_step;
  const Real width = 2 * h;  // the central differences span 2h
  // The twelve calls in this order: along u for x, y, z, then along v.
  const Real x_up = x_fn(u + h, v), x_um = x_fn(u - h, v);
  const Real y_up = y_fn(u + h, v), y_um = y_fn(u - h, v);
  const Real z_up = z_fn(u + h, v), z_um = z_fn(u - h, v);
  const Real x_vp = x_fn(u, v + h), x_vm = x_fn(u, v - h);
  const Real y_vp = y_fn(u, v + h), y_vm = y_fn(u, v - h);
  const Real z_vp = z_fn(u, v + h), z_vm = z_fn(u, v - h);
  const Real xu = (x_up - x_um) / width, yu = (y_up - y_um) / width, zu = (z_up - z_um) / width;
  const Real xv = (x_vp - x_vm) / width, yv = (y_vp - y_vm) / width, zv = (z_vp - z_vm) / width;
  nx = yu * zv - zu * yv;
  ny = zu * xv - xu * zv;
  nz = xu * yv - yu * xv;
  const Real length = real_sqrt(nx * nx + ny * ny + nz * nz);
  return length >= h ? 1 : 0;  // NaN fails the test too
}

Real shade_of_normal(Real nx, Real ny, Real nz) {
  const Vec3& d = view_state.view_dir;
  const Real shade = (nx * d.x + ny * d.y + nz * d.z) / real_sqrt(nx * nx + ny * ny + nz * nz);
  // A normal of length zero (or whose squared length rounds to a double zero)
  // and a NaN or infinite component leave no cosine: such a patch gets shade
  // +0, so it is stored as 0, painted as a front face and at level 7.
  if (!std::isfinite(shade)) return 0;
  return shade;
}

Word shade_level(Real shade) {
  // Add 1, times 15, over 2, in that order; to_word truncates toward zero, so a
  // shade a rounding error below -1 still gives level 0.
  return to_word(((1 + shade) * shade_level_scale) / shade_level_divisor);
}

}  // namespace surfkit
