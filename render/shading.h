// shading.h: surface normals by central differences and the shading rule.
#ifndef SURFKIT_RENDER_SHADING_H
#define SURFKIT_RENDER_SHADING_H

#include <surfkit/view/real.h>

namespace surfkit {

// The central-difference step of surface normals, and the least usable length of one.
constexpr Real normal_step = Real(1e-6);

// dS/du x dS/dv at (u, v) by central differences of step normal_step, written
// to nx, ny, nz always. 1 when its length is at least normal_step, else 0.
Word surface_normal(Real& nx, Real& ny, Real& nz, SurfaceFn x_fn, SurfaceFn y_fn, SurfaceFn z_fn, Real u,
                    Real v);

// The cosine between the normal and view_state.view_dir (see shading.cpp for
// what a normal that gives no finite cosine gets).
Real shade_of_normal(Real nx, Real ny, Real nz);

// shade >= 0 is a front face.
inline bool is_front_face(Real shade) { return shade >= 0; }

// trunc(((1 + shade) * 15.0) / 2.0) as a word: 0 to 15 for shade in [-1, 1].
Word shade_level(Real shade);

}  // namespace surfkit

#endif
