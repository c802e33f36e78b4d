// wireframe.h: a surface drawn as a mesh of parameter lines.
#ifndef SURFKIT_WIRE_WIREFRAME_H
#define SURFKIT_WIRE_WIREFRAME_H

#include <surfkit/view/depth_buffer.h>
#include <surfkit/view/real.h>
#include <surfkit/view/view_state.h>

#include <cstdint>
#include <vector>

namespace surfkit {

// Draws through view_state, which must be set up first (view/view_state.h).
// Curves of constant v at v_min, v_min + dv, ... while below v_max and a closing
// one at v_max, dv = (v_max - v_min) / steps_v; then the same for constant u with
// steps_u. Each curve is sampled every sample_step from its range's start, ends
// exactly at its range's end, and is drawn by line in the current colour, each
// segment from the new sample back to the previous one. Needs positive steps;
// otherwise the stepping rule (view/stepping.h) ends every loop, and a NaN or
// infinite range end draws nothing. With workers on (platform/workers.h) the same
// lines are drawn, announced in the same order, by several threads.
void draw_wireframe(SurfaceFn x_fn, SurfaceFn y_fn, SurfaceFn z_fn, Real u_min, Real u_max, Real v_min,
                    Real v_max);
// draw_wireframe hidden where an earlier shaded picture covers it: each
// segment's pixels kept only where they show in depth (view/depth_buffer.h),
// their eye distances running from one sample's to the next.
void draw_wireframe_hidden(SurfaceFn x_fn, SurfaceFn y_fn, SurfaceFn z_fn, Real u_min, Real u_max, Real v_min,
                           Real v_max, const DepthBuffer& depth);

// A mesh's samples as points in space, the same at every view, in the order
// they are drawn; each curve's first sample marked (no segment leads to it).
struct WireMesh {
  std::vector<Vec3> points;
  std::vector<std::uint8_t> starts;  // 1 where a curve starts, one for each point
};
// draw_wireframe (hidden_by null) or draw_wireframe_hidden, keeping its samples in kept.
void draw_wireframe_kept(SurfaceFn x_fn, SurfaceFn y_fn, SurfaceFn z_fn, Real u_min, Real u_max, Real v_min,
                         Real v_max, const DepthBuffer* hidden_by, WireMesh& kept);
// The same lines as the draw that kept the mesh, at the current view.
void draw_wire_mesh(const WireMesh& mesh, const DepthBuffer* hidden_by);

}  // namespace surfkit

#endif
