// renderers.h: the two shaded renderers (painter's method over an on-disk patch file).
#ifndef SURFKIT_RENDER_RENDERERS_H
#define SURFKIT_RENDER_RENDERERS_H

#include <surfkit/view/depth_buffer.h>
#include <surfkit/view/real.h>
#include <surfkit/view/view_state.h>

namespace surfkit {

// Results and failure reasons as in view/failure.h. Both draw through view_state:
// set it up first (view/view_state.h says which fields, and what a field left at
// its start value does); steps_u and steps_v give each surface's patch grid.

// Both surfaces as one shaded picture with hidden surfaces removed. The patch
// file is derive_file_name(name, ".DAT") and stays on disk, sorted by depth.
// box_color < 0: no frame. 1 when painted; -1 when the patch file cannot be
// created, written completely or reopened (then nothing is drawn).
Word render_two_surfaces(SurfaceFn s1_x, SurfaceFn s1_y, SurfaceFn s1_z, Real s1_u_min, Real s1_u_max,
                         Real s1_v_min, Real s1_v_max, SurfaceStyle s1_style, SurfaceFn s2_x, SurfaceFn s2_y,
                         SurfaceFn s2_z, Real s2_u_min, Real s2_u_max, Real s2_v_min, Real s2_v_max,
                         SurfaceStyle s2_style, const char* name, Word box_color);

// render_surface's result when the picture is painted but its settings file
// could not be saved (a full disk, a size limit): the previous file is kept.
constexpr Word painted_without_settings = 2;

// One surface shaded; box receives the bounding box of the grid corners as they
// are made; at the end the settings file derive_file_name(name, ".CFG") records
// the style, the box, the corner distances and the view. 1 when painted and
// saved; painted_without_settings (2) when painted but the settings file could
// not be saved; -1 as above (nothing drawn, no settings file written).
Word render_surface(SurfaceFn surf_x, SurfaceFn surf_y, SurfaceFn surf_z, Real u_min, Real u_max, Real v_min,
                    Real v_max, Box& box, SurfaceStyle style, const char* name, Word box_color);

// One surface of a shaded picture of any number: its functions, its parameter
// rectangle and its style.
struct ShadedSurface {
  SurfaceFn x, y, z;
  Real u_min, u_max, v_min, v_max;
  SurfaceStyle style;
};

// The most surfaces one picture holds: their numbers in the patch file are words.
constexpr int shaded_surface_limit = 32767;

// count surfaces (1 .. shaded_surface_limit) as one shaded picture: every
// surface's patches in one file, sorted together, surface k numbered k + 1;
// the first surface's front pattern chooses shaded mode for all. One surface
// is render_surface's picture and settings file, two render_two_surfaces',
// with their results and their reasons under their names; more are drawn as
// two are, reasons under "render_surfaces" (-1 too for a count out of range).
// depth: null, or a buffer (made screen-sized if it is not): every pixel the
// picture paints records its depth there (view/depth_buffer.h), and no pixel
// is painted where the buffer, as the call found it, holds a nearer one (an
// earlier picture's). The frame is drawn over everything and records nothing.
Word render_surfaces(const ShadedSurface* surfaces, int count, const char* name, Word box_color,
                     DepthBuffer* depth);

}  // namespace surfkit

#endif
