// wireframe.cpp: draw_wireframe.
#include "wire/wireframe.h"

#include "platform/graphics.h"
#include "view/projection.h"
#include "view/stepping.h"
#include "view/view_state.h"

namespace surfkit {

namespace {

struct Mesh {
  SurfaceFn x_fn, y_fn, z_fn;
};

ScreenPoint screen_point(const Mesh& m, Real u, Real v) {
  const Real x = m.x_fn(u, v);
  const Real y = m.y_fn(u, v);
  const Real z = m.z_fn(u, v);
  ScreenPoint p;
  world_to_screen(x, y, z, p.x, p.y);
  return p;
}

// One parameter line from `from` to `to` with the other parameter at `fixed`;
// along_u says which parameter runs. Each segment goes from the new sample to
// the previous one, and the curve ends exactly at `to`.
void draw_curve(const Mesh& m, bool along_u, Real fixed, Real from, Real to, Real step) {
  auto at = [&](Real t) { return along_u ? screen_point(m, t, fixed) : screen_point(m, fixed, t); };
  ScreenPoint prev = at(from);
  if (step_usable(step)) {
    Real t = from;
    while (t < to) {
      const ScreenPoint cur = at(t);
      line(cur.x, cur.y, prev.x, prev.y);
      prev = cur;
      if (!advance(t, step)) break;
    }
  }
  const ScreenPoint end = at(to);
  line(end.x, end.y, prev.x, prev.y);
}

// Curves at lo, lo + d, lo + 2d, ... while below hi, then the closing one at hi.
void draw_family(const Mesh& m, bool along_u, Real lo, Real hi, Real steps, Real from, Real to) {
  const Real step = (hi - lo) / steps;
  if (step_usable(step)) {
    Real fixed = lo;
    while (fixed < hi) {
      draw_curve(m, along_u, fixed, from, to, view_state.sample_step);
      if (!advance(fixed, step)) break;
    }
  }
  draw_curve(m, along_u, hi, from, to, view_state.sample_step);
}

}  // namespace

void draw_wireframe(SurfaceFn x_fn, SurfaceFn y_fn, SurfaceFn z_fn, Real u_min, Real u_max, Real v_min,
                    Real v_max) {
  if (!ends_finite(u_min, u_max) || !ends_finite(v_min, v_max)) return;
  const Mesh m = {x_fn, y_fn, z_fn};
  draw_family(m, true, v_min, v_max, view_state.steps_v, u_min, u_max);   // constant v
  draw_family(m, false, u_min, u_max, view_state.steps_u, v_min, v_max);  // constant u
}

}  // namespace surfkit
