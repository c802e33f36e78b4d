// render_local.h: private to render/: the pieces both shaded renderers are built from.
#ifndef SURFKIT_RENDER_RENDER_LOCAL_H
#define SURFKIT_RENDER_RENDER_LOCAL_H

#include <surfkit/files/settings_file.h>
#include <surfkit/files/stream.h>
#include <surfkit/view/real.h>
#include <surfkit/view/surface.h>
#include <surfkit/view/view_state.h>

namespace surfkit {

// One surface of a picture: its functions, its parameter rectangle, its number.
struct SurfacePatches {
  Surface surface;
  Real u_min, u_max, v_min, v_max;
  Word surface_id;
};

// The box reduced to the single point of the surface at (u_min, v_min).
void start_box(const SurfacePatches& surface, Box& box);

// Whether the view's grid over the surface makes any patch: finite ends and
// steps that move the parameters (else write_surface_patches writes nothing).
bool grid_makes_patches(const SurfacePatches& surface);

// Cuts the surface into patches on the view's grid and writes one record per
// patch, folding every corner into box as it is made. 1, or 0 as soon as a
// record cannot be written.
int write_surface_patches(FileStream* file, const SurfacePatches& surface, Box& box);

// Eye distances of the box's corners d000 .. d111 and their greatest value.
CornerDistances box_corner_distances(const Box& box);

// The twelve edges of the box in box_color. The first drawing draws them all; the
// second only those whose both corners are strictly nearer than the farthest.
void draw_box_frame(const Box& box, const CornerDistances& distances, Word box_color, bool second_drawing);

// Paints the sorted patch file from its last record to its first (counted from
// the file's size through its descriptor): style_1 for surface 1, style_2 for
// the others; shaded selects shade-level patterns.
void paint_patch_file(FileStream* file, SurfaceStyle style_1, SurfaceStyle style_2, bool shaded);

// The whole shaded picture of one or two surfaces: patch file created, patches
// written, sorted, named, framed and painted. box starts at the first surface's
// (u_min, v_min) point once the file exists and the grid fits. 1 when painted;
// -1, nothing drawn and the reason recorded under routine's name, when the
// patch file cannot be created, written completely or named, when the step
// counts are not finite, or when the records would not fit on the filesystem.
Word render_patch_picture(const SurfacePatches* surfaces, int surface_count, Box& box, SurfaceStyle style_1,
                          SurfaceStyle style_2, bool shaded, const char* name, Word box_color,
                          CornerDistances& distances, const char* routine);

}  // namespace surfkit

#endif
