// patch_pass.cpp: a surface cut into patches on the parameter grid, one record each.
#include <utility>

#include <surfkit/platform/workers.h>
#include <surfkit/render/patch_file.h>
#include <surfkit/render/patch_fill.h>
#include <surfkit/render/render_local.h>
#include <surfkit/render/shading.h>
#include <surfkit/view/depth_buffer.h>
#include <surfkit/view/projection.h>
#include <surfkit/view/stepping.h>
#include <surfkit/view/surface.h>

namespace surfkit {

namespace {

// The grid's steps; the half steps are the range over twice the count, not du / 2.
struct Grid {
  Real du, dv, half_du, half_dv;
};

// One patch [u - du, u] x [v - dv, v]: its grid position, then, once made, its
// corners P0..P3 and its record's bytes.
struct Slot {
  Real u, v;
  Vec3 p[4];
  unsigned char bytes[patch_record_bytes];
  PatchDepths depths;  // made only when the pass records depths
};

Real distance(const Vec3& a, const Vec3& b) {
  return real_sqrt(((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y)) + (a.z - b.z) * (a.z - b.z));
}

// The corners' eye distances in the record's ring order (untwisted as its
// screen corners were) and half the shorter of the patch's mean u and v sides.
void make_depths(const Vec3 (&p)[4], Word untwisted, PatchDepths& out) {
  double d[4];
  for (int i = 0; i < 4; ++i) d[i] = static_cast<double>(eye_distance_to(p[i].x, p[i].y, p[i].z));
  if (untwisted == 14) std::swap(d[0], d[3]);
  if (untwisted == 12) std::swap(d[0], d[1]);
  for (int i = 0; i < 4; ++i) out.corner[i] = d[i];
  const Real u_side = (distance(p[0], p[1]) + distance(p[2], p[3])) / 2;
  const Real v_side = (distance(p[0], p[2]) + distance(p[1], p[3])) / 2;
  out.slack = static_cast<double>((u_side < v_side ? u_side : v_side) / 2);
}

// Makes the patch of the slot's position. A pure function of (u, v): every
// surface call in the written order, no box, no file.
void make_patch(const SurfacePatches& s, const Grid& g, Slot& slot, bool with_depths) {
  const Real u = slot.u, v = slot.v;
  Vec3* p = slot.p;
  p[0] = surface_point(s.surface, u, v);
  p[1] = surface_point(s.surface, u - g.du, v);
  p[2] = surface_point(s.surface, u, v - g.dv);
  p[3] = surface_point(s.surface, u - g.du, v - g.dv);
  PatchRecord record;
  world_to_screen(p[0].x, p[0].y, p[0].z, record.x0, record.y0);
  world_to_screen(p[1].x, p[1].y, p[1].z, record.x1, record.y1);
  world_to_screen(p[2].x, p[2].y, p[2].z, record.x2, record.y2);
  world_to_screen(p[3].x, p[3].y, p[3].z, record.x3, record.y3);
  const Word untwisted =
      untwist_quad(record.x0, record.y0, record.x1, record.y1, record.x2, record.y2, record.x3, record.y3);
  if (with_depths) make_depths(slot.p, untwisted, slot.depths);
  record.depth = patch_depth(p[0].x, p[0].y, p[0].z, p[1].x, p[1].y, p[1].z, p[2].x, p[2].y, p[2].z, p[3].x,
                             p[3].y, p[3].z);
  Real nx, ny, nz;
  surface_normal(nx, ny, nz, s.surface.x, s.surface.y, s.surface.z, u - g.half_du, v - g.half_dv);  // flag not consulted
  record.shade = shade_of_normal(nx, ny, nz);
  record.surface_id = s.surface_id;
  encode_patch(record, slot.bytes);
}

// ---- The pass: grid positions listed in order, patches made on the workers ------
// and folded and written on this thread, strictly in generation order.
constexpr int window_patches = 256;  // patches listed and not yet written, at most
Slot slots[window_patches];          // the ordered loop's; one patch pass at a time, as view_state

struct PatchWriting {
  const SurfacePatches& surface;
  const Grid& grid;
  FileStream* file;
  Box& box;
  PatchDepthTable* depths;  // null: none kept
};

void make_slot(void* context, int slot) {
  const PatchWriting& w = *static_cast<const PatchWriting*>(context);
  make_patch(w.surface, w.grid, slots[slot], w.depths != nullptr);
}

// The patch's corners folded in the order P0..P3, then its record written.
bool write_slot(void* context, int slot) {
  const PatchWriting& w = *static_cast<const PatchWriting*>(context);
  for (const Vec3& c : slots[slot].p) fold_point(w.box, c);
  if (w.depths) add_patch_depths(*w.depths, slots[slot].bytes, slots[slot].depths);
  return stream_write(w.file, slots[slot].bytes, patch_record_bytes) == patch_record_bytes;
}

}  // namespace

void start_box(const SurfacePatches& s, Box& box) { box = point_box(surface_point(s.surface, s.u_min, s.v_min)); }

bool grid_makes_patches(const SurfacePatches& s) {
  const Real du = (s.u_max - s.u_min) / view_state.steps_u, dv = (s.v_max - s.v_min) / view_state.steps_v;
  return ends_finite(s.u_min, s.u_max) && ends_finite(s.v_min, s.v_max) && step_moves(s.u_min, du) &&
         step_moves(s.v_min, dv);
}

int write_surface_patches(FileStream* file, const SurfacePatches& s, Box& box, PatchDepthTable* depths) {
  const Real steps_u = view_state.steps_u, steps_v = view_state.steps_v;
  Grid g;
  g.du = (s.u_max - s.u_min) / steps_u;
  g.dv = (s.v_max - s.v_min) / steps_v;
  g.half_du = (s.u_max - s.u_min) / (Real(2.0) * steps_u);
  g.half_dv = (s.v_max - s.v_min) / (Real(2.0) * steps_v);
  if (!grid_makes_patches(s)) return 1;

  // Columns of rising u, rows of rising v within a column; ends at the first
  // record that cannot be written.
  PatchWriting writing = {s, g, file, box, depths};
  ordered_begin(window_patches, make_slot, write_slot, &writing);
  const Real u_end = s.u_max + g.half_du;
  const Real v_end = s.v_max + g.half_dv;
  bool listing = true;
  for (Real u = s.u_min + g.du; listing && u <= u_end;) {
    for (Real v = s.v_min + g.dv; listing && v <= v_end;) {
      Slot& slot = slots[ordered_slot()];
      slot.u = u;
      slot.v = v;
      listing = ordered_list();
      if (!advance(v, g.dv)) break;
    }
    if (!advance(u, g.du)) break;
  }
  return ordered_end() ? 1 : 0;
}

}  // namespace surfkit
