// paint_patches.cpp: the painter's pass over a sorted patch file, farthest first.
#include <cmath>

#include <surfkit/render/patch_file.h>
#include <surfkit/render/patch_fill.h>
#include <surfkit/render/render_local.h>
#include <surfkit/render/shading.h>

namespace surfkit {

void paint_patch_file(FileStream* file, SurfaceStyle style_1, SurfaceStyle style_2, bool shaded) {
  const RecordIndex count = patch_count(file);
  PatchRecord r = {};
  for (RecordIndex k = count - 1; k >= 0; --k) {
    read_patch(file, k, r);
    // A patch with a corner that projects nowhere (NaN or infinite) has no
    // depth or shade: its record stays in the file but paints nothing.
    if (!std::isfinite(r.depth) || !std::isfinite(r.shade)) continue;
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
