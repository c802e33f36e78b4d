// patch_pass.cpp: a surface cut into patches on the parameter grid, one record each.
#include "render/patch_file.h"
#include "render/patch_fill.h"
#include "render/render_local.h"
#include "render/shading.h"
#include "view/projection.h"
#include "view/stepping.h"

namespace surfkit {

namespace {

// A value replaces the maximum only when strictly greater, the minimum only when strictly less.
inline void fold(Real value, Real& lo, Real& hi) {
  if (value > hi) hi = value;
  if (value < lo) lo = value;
}

struct Corner {
  Real x, y, z;
};

Corner corner_at(const SurfacePatches& s, Real u, Real v, Box& box) {
  Corner c;
  c.x = s.x_fn(u, v);
  c.y = s.y_fn(u, v);
  c.z = s.z_fn(u, v);
  fold(c.x, box.x_min, box.x_max);
  fold(c.y, box.y_min, box.y_max);
  fold(c.z, box.z_min, box.z_max);
  return c;
}

}  // namespace

void start_box(const SurfacePatches& s, Box& box) {
  box.x_min = box.x_max = s.x_fn(s.u_min, s.v_min);
  box.y_min = box.y_max = s.y_fn(s.u_min, s.v_min);
  box.z_min = box.z_max = s.z_fn(s.u_min, s.v_min);
}

int write_surface_patches(FileStream* file, const SurfacePatches& s, Box& box) {
  const Real steps_u = view_state.steps_u, steps_v = view_state.steps_v;
  const Real du = (s.u_max - s.u_min) / steps_u;
  const Real dv = (s.v_max - s.v_min) / steps_v;
  // The half steps are the range over twice the count, not du / 2.
  const Real half_du = (s.u_max - s.u_min) / (Real(2.0) * steps_u);
  const Real half_dv = (s.v_max - s.v_min) / (Real(2.0) * steps_v);
  if (!ends_finite(s.u_min, s.u_max) || !ends_finite(s.v_min, s.v_max)) return 1;
  if (!step_moves(s.u_min, du) || !step_moves(s.v_min, dv)) return 1;
  const Real u_end = s.u_max + half_du;
  const Real v_end = s.v_max + half_dv;

  PatchRecord record = {};
  record.surface_id = s.surface_id;
  for (Real u = s.u_min + du; u <= u_end;) {
    for (Real v = s.v_min + dv; v <= v_end;) {
      const Corner p0 = corner_at(s, u, v, box);
      const Corner p1 = corner_at(s, u - du, v, box);
      const Corner p2 = corner_at(s, u, v - dv, box);
      const Corner p3 = corner_at(s, u - du, v - dv, box);
      world_to_screen(p0.x, p0.y, p0.z, record.x0, record.y0);
      world_to_screen(p1.x, p1.y, p1.z, record.x1, record.y1);
      world_to_screen(p2.x, p2.y, p2.z, record.x2, record.y2);
      world_to_screen(p3.x, p3.y, p3.z, record.x3, record.y3);
      untwist_quad(record.x0, record.y0, record.x1, record.y1, record.x2, record.y2, record.x3, record.y3);
      record.depth = patch_depth(p0.x, p0.y, p0.z, p1.x, p1.y, p1.z, p2.x, p2.y, p2.z, p3.x, p3.y, p3.z);
      Real nx, ny, nz;
      surface_normal(nx, ny, nz, s.x_fn, s.y_fn, s.z_fn, u - half_du, v - half_dv);  // flag not consulted
      record.shade = shade_of_normal(nx, ny, nz);
      if (!write_patch(file, record)) return 0;
      if (!advance(v, dv)) break;
    }
    if (!advance(u, du)) break;
  }
  return 1;
}

}  // namespace surfkit
