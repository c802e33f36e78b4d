// paint_patches.cpp: the painter's pass over a sorted patch file, farthest first.
#include <algorithm>
#include <cmath>
#include <cstddef>

#include <surfkit/render/patch_file.h>
#include <surfkit/render/patch_fill.h>
#include <surfkit/platform/frame_rows.h>
#include <surfkit/platform/workers.h>
#include <surfkit/render/paint_local.h>
#include <surfkit/render/patch_fill_local.h>
#include <surfkit/render/render_local.h>
#include <surfkit/render/shading.h>

namespace surfkit {

namespace {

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
    if (const auto* b = bytes(k)) decode_patch(*b, r);
    else read_patch(file_, k, r);  // a block that could not be read whole
  }
  // Record k's bytes; null when its block could not be read whole.
  const unsigned char (*bytes(RecordIndex k))[patch_record_bytes] {
    if (k < first_ || k >= first_ + held_) load(k);
    if (k < first_ || k >= first_ + held_) return nullptr;
    return reinterpret_cast<const unsigned char(*)[patch_record_bytes]>(
        bytes_ + static_cast<std::size_t>(k - first_) * patch_record_bytes);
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

bool paint_item(const PatchRecord& r, const SurfaceStyle* styles, int style_count, bool shaded, PaintItem& item) {
  if (!paintable(r)) return false;
  const SurfaceStyle& style =
      r.surface_id >= 1 && r.surface_id <= style_count ? styles[r.surface_id - 1] : styles[style_count - 1];
  const bool front = is_front_face(r.shade);
  item = {r.x0, r.y0, r.x1, r.y1, r.x2, r.y2, r.x3, r.y3,
          front ? style.front_edge : style.back_edge,
          front ? style.front_ink : style.back_ink,
          front ? style.front_paper : style.back_paper,
          shaded ? shade_pattern(shade_level(r.shade)) : front ? style.front_pattern : style.back_pattern};
  return true;
}

QuadDepth quad_depth(const PatchRecord& r, const PatchDepths* d, const DepthTarget& target) {
  QuadDepth quad;
  quad.target = target;
  for (int i = 0; i < 4; ++i) quad.corner[i] = d ? d->corner[i] : static_cast<double>(r.depth);
  quad.slack = d ? d->slack : flat_slack(r);
  return quad;
}

bool hides_earlier(const PatchRecord& r) {
  return paintable(r) && (triangle_covers_screen(r.x0, r.y0, r.x1, r.y1, r.x2, r.y2) ||
                          triangle_covers_screen(r.x0, r.y0, r.x2, r.y2, r.x3, r.y3));
}

bool hides_earlier(const unsigned char (&bytes)[patch_record_bytes]) {
  // The corners' box alone rules out almost every record: a triangle's lies inside it.
  PatchRecord r;
  decode_patch_corners(bytes, r);
  if (std::min({r.x0, r.x1, r.x2, r.x3}) > 0 || std::max({r.x0, r.x1, r.x2, r.x3}) < frame_width - 1 ||
      std::min({r.y0, r.y1, r.y2, r.y3}) > 0 || std::max({r.y0, r.y1, r.y2, r.y3}) < frame_height - 1)
    return false;
  decode_patch(bytes, r);
  return hides_earlier(r);
}

// A patch one of whose triangles fills the whole screen hides every patch
// painted before it (a view from inside a surface makes such patches):
// painting starts at the last of them, with the same pixels in the end.
// Not so where an earlier picture may keep it from painting some pixels.
void paint_patch_file(FileStream* file, const SurfaceStyle* styles, int style_count, bool shaded,
                      PatchDepthTable* depths, const DepthTarget* target, RecordIndex first_hiding) {
  const RecordIndex count = patch_count(file);
  const bool bands = worker_threads() > 1 && frame_rows_shareable();
  RecordIndex first = count - 1;
  const bool may_start_later = !(target && target->earlier);
  if (may_start_later && first_hiding != first_hiding_unknown) {
    if (first_hiding >= 0 && first_hiding < count) first = first_hiding;
  } else if (may_start_later) {
    // Where the search often ends, the first records, one by one; with workers the
    // rest on them.
    BlockReader records(file);
    PatchRecord r = {};
    auto search = [&](RecordIndex from, RecordIndex to) {
      for (RecordIndex k = from; k < to; ++k) {
        const auto* b = records.bytes(k);
        if (b ? hides_earlier(*b) : (records.read(k, r), hides_earlier(r))) return k;
      }
      return RecordIndex{-1};
    };
    const RecordIndex alone = bands ? std::min(count, first_search_alone) : count;
    RecordIndex found = search(0, alone);
    if (found < 0 && alone < count) {
      found = first_painted_in_bands(file, alone, count);
      if (found == -2) found = search(alone, count);
    }
    if (found >= 0) first = found;
  }
  if (bands) first = paint_in_bands(file, first, styles, style_count, shaded, depths, target);
  paint_one_by_one(file, first, styles, style_count, shaded, depths, target);
}

void paint_one_by_one(FileStream* file, RecordIndex first, const SurfaceStyle* styles, int style_count,
                      bool shaded, PatchDepthTable* depths, const DepthTarget* target) {
  BlockReader records(file);
  PatchRecord r = {};
  for (RecordIndex k = first; k >= 0; --k) {
    records.read(k, r);
    PaintItem p;
    if (!paint_item(r, styles, style_count, shaded, p)) continue;
    QuadDepth quad;
    if (target) quad = quad_depth(r, depths ? take_patch_depths(*depths, r) : nullptr, *target);
    draw_quad_pattern(p.x0, p.y0, p.x1, p.y1, p.x2, p.y2, p.x3, p.y3, p.edge, p.ink, p.paper, p.pattern,
                      target ? &quad : nullptr);
  }
}

}  // namespace surfkit
