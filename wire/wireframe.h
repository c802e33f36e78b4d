// wireframe.h: a surface drawn as a mesh of parameter lines.
#ifndef SURFKIT_WIRE_WIREFRAME_H
#define SURFKIT_WIRE_WIREFRAME_H

#include "view/real.h"

namespace surfkit {

// Curves of constant v (steps_v + 1 of them), then of constant u (steps_u + 1),
// each sampled every sample_step and joined by line in the current colour.
void draw_wireframe(SurfaceFn x_fn, SurfaceFn y_fn, SurfaceFn z_fn, Real u_min, Real u_max, Real v_min,
                    Real v_max);

}  // namespace surfkit

#endif
