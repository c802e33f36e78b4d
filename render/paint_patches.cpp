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

void paint_patch_file(FileStream* file, const SurfaceStyle* styles, int style_count, bool shaded,
                      PatchDepthTable* depths, const DepthTarget* target) {
  const RecordIndex count = patch_count(file);
  PatchRecord r = {};
  // A patch one of whose triangles fills the whole screen hides every patch
  // painted before it (a view from inside a surface makes such patches):
  // painting starts at the last of them, with the same pixels in the end.
  // Not so where an earlier picture may keep it from painting some pixels.
  RecordIndex first = count - 1;
  const bool all_paint = !(depths && target && target->earlier);
  for (RecordIndex k = 0; all_paint && k < count; ++k) {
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
    const SurfaceStyle& style =
        r.surface_id >= 1 && r.surface_id <= style_count ? styles[r.surface_id - 1] : styles[style_count - 1];
    const bool front = is_front_face(r.shade);
    const Word edge = front ? style.front_edge : style.back_edge;
    const Word ink = front ? style.front_ink : style.back_ink;
    const Word paper = front ? style.front_paper : style.back_paper;
    QuadDepth quad;
    const QuadDepth* depth = nullptr;
    if (depths && target) {
      // A record not in the table (none should be) lies flat at its mean depth.
      const PatchDepths* d = take_patch_depths(*depths, r);
      quad.target = *target;
      for (int i = 0; i < 4; ++i) quad.corner[i] = d ? d->corner[i] : static_cast<double>(r.depth);
      quad.slack = d ? d->slack : 0;
      depth = &quad;
    }
    if (shaded)
      draw_quad_shaded(r.x0, r.y0, r.x1, r.y1, r.x2, r.y2, r.x3, r.y3, edge, ink, paper, shade_level(r.shade), depth);
    else
      draw_quad_pattern(r.x0, r.y0, r.x1, r.y1, r.x2, r.y2, r.x3, r.y3, edge, ink, paper,
                        front ? style.front_pattern : style.back_pattern, depth);
  }
}

}  // namespace surfkit
