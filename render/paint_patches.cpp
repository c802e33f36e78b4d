// paint_patches.cpp: the painter's pass over a sorted patch file, farthest first.
#include <cmath>

#include <surfkit/render/patch_file.h>
#include <surfkit/render/patch_fill.h>
#include <surfkit/render/patch_fill_local.h>
#include <surfkit/render/render_local.h>
#include <surfkit/render/shading.h>

namespace surfkit {

namespace {

// A patch with a corner that projects nowhere (NaN or infinite) has no depth
// or shade: its record stays in the file but paints nothing.
inline bool paintable(const PatchRecord& r) { return std::isfinite(r.depth) && std::isfinite(r.shade); }

}  // namespace

void paint_patch_file(FileStream* file, SurfaceStyle style_1, SurfaceStyle style_2, bool shaded) {
  const RecordIndex count = patch_count(file);
  PatchRecord r = {};
  // A patch one of whose triangles fills the whole screen hides every patch
  // painted before it (a view from inside a surface makes such patches):
  // painting starts at the last of them, with the same pixels in the end.
  RecordIndex first = count - 1;
  for (RecordIndex k = 0; k < count; ++k) {
    read_patch(file, k, r);
    if (paintable(r) && (triangle_covers_screen(r.x0, r.y0, r.x1, r.y1, r.x2, r.y2) ||
                         triangle_covers_screen(r.x0, r.y0, r.x2, r.y2, r.x3, r.y3))) {
      first = k;
      break;
    }
  }
  for (RecordIndex k = first; k >= 0; --k) {
    read_patch(file, k, r);
    if (!paintable(r)) continue;
    const SurfaceStyle& style = r.surface_id == 1 ? style_1 : style_2;
    const bool front = is_front_face(r.shade);
    const Word edge = front ? style.front_edge : style.back_edge;
    const Word ink = front ? style.front_ink : style.back_ink;
    const Word paper = front ? style.front_paper : style.back_paper;
    if (shaded)
      draw_quad_shaded(r.x0, r.y0, r.x1, r.y1, r.x2, r.y2, r.x3, r.y3, edge, ink, paper, shade_level(r.shade));
    else
      draw_quad_pattern(r.x0, r.y0, r.x1, r.y1, r.x2, r.y2, r.x3, r.y3, edge, ink, paper,
                        front ? style.front_pattern : style.back_pattern);
  }
}

}  // namespace surfkit
