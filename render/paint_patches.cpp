// paint_patches.cpp: the painter's pass over a sorted patch file, farthest first.
#include <algorithm>
#include <cmath>
#include <cstddef>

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

// Half the patch's shorter side on the screen, in world units at its depth: a
// pixel spans depth / ((eye - plane) * scale) there.
double flat_slack(const PatchRecord& r) {
  auto side = [](int ax, int ay, int bx, int by) { return std::hypot(double(bx - ax), double(by - ay)); };
  const double u = (side(r.x0, r.y0, r.x1, r.y1) + side(r.x2, r.y2, r.x3, r.y3)) / 2;
  const double v = (side(r.x1, r.y1, r.x2, r.y2) + side(r.x3, r.y3, r.x0, r.y0)) / 2;
  const double pixel = static_cast<double>(r.depth) /
                       std::fabs(static_cast<double>((view_state.eye_distance - view_state.plane_distance) *
                                                     view_state.scale));
  const double slack = std::max(std::min(u, v), 1.0) / 2 * pixel;
  return std::isfinite(slack) ? slack : 0;
}

// Records read a block at a time: read(k, r) as read_patch(file, k, r), for any
// order of k, with one read of the file for each block it enters.
class BlockReader {
 public:
  explicit BlockReader(FileStream* file) : file_(file) {}
  void read(RecordIndex k, PatchRecord& r) {
    if (k < first_ || k >= first_ + held_) load(k);
    if (k >= first_ && k < first_ + held_)
      decode_patch(*reinterpret_cast<const unsigned char(*)[patch_record_bytes]>(
                       bytes_ + static_cast<std::size_t>(k - first_) * patch_record_bytes),
                   r);
    else
      read_patch(file_, k, r);  // a block that could not be read whole
  }

 private:
  static constexpr RecordIndex block = 1024;
  void load(RecordIndex k) {
    first_ = k - k % block;
    held_ = 0;
    const std::size_t want = static_cast<std::size_t>(block) * patch_record_bytes;
    if (!stream_seek(file_, first_ * patch_record_bytes)) return;
    held_ = static_cast<RecordIndex>(stream_read(file_, bytes_, want) / patch_record_bytes);
  }
  FileStream* file_;
  RecordIndex first_ = 0, held_ = 0;
  unsigned char bytes_[block * patch_record_bytes];
};

}  // namespace

void paint_patch_file(FileStream* file, const SurfaceStyle* styles, int style_count, bool shaded,
                      PatchDepthTable* depths, const DepthTarget* target) {
  const RecordIndex count = patch_count(file);
  BlockReader records(file);
  PatchRecord r = {};
  // A patch one of whose triangles fills the whole screen hides every patch
  // painted before it (a view from inside a surface makes such patches):
  // painting starts at the last of them, with the same pixels in the end.
  // Not so where an earlier picture may keep it from painting some pixels.
  RecordIndex first = count - 1;
  const bool all_paint = !(target && target->earlier);
  for (RecordIndex k = 0; all_paint && k < count; ++k) {
    records.read(k, r);
    if (paintable(r) && (triangle_covers_screen(r.x0, r.y0, r.x1, r.y1, r.x2, r.y2) ||
                         triangle_covers_screen(r.x0, r.y0, r.x2, r.y2, r.x3, r.y3))) {
      first = k;
      break;
    }
  }
  for (RecordIndex k = first; k >= 0; --k) {
    records.read(k, r);
    if (!paintable(r)) continue;
    const SurfaceStyle& style =
        r.surface_id >= 1 && r.surface_id <= style_count ? styles[r.surface_id - 1] : styles[style_count - 1];
    const bool front = is_front_face(r.shade);
    const Word edge = front ? style.front_edge : style.back_edge;
    const Word ink = front ? style.front_ink : style.back_ink;
    const Word paper = front ? style.front_paper : style.back_paper;
    QuadDepth quad;
    const QuadDepth* depth = nullptr;
    if (target) {
      const PatchDepths* d = depths ? take_patch_depths(*depths, r) : nullptr;
      quad.target = *target;
      for (int i = 0; i < 4; ++i) quad.corner[i] = d ? d->corner[i] : static_cast<double>(r.depth);
      quad.slack = d ? d->slack : flat_slack(r);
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
