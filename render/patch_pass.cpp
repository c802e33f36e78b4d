// patch_pass.cpp: a surface cut into patches on the parameter grid, one record each.
// One thread: a straight loop that makes, folds and writes each patch in turn.
// Workers on: this thread walks the grid and writes; the workers make the patches.
#include <surfkit/render/patch_file.h>
#include <surfkit/render/patch_fill.h>
#include <surfkit/render/render_local.h>
#include <surfkit/render/shading.h>
#include <surfkit/view/projection.h>
#include <surfkit/view/stepping.h>
#include <surfkit/view/workers.h>

namespace surfkit {

namespace {

// Patch passes with workers: patches per batch (two batches alternate) and per
// block (the unit of shared work).
constexpr int patch_batch_capacity = 2048;
constexpr int patch_block_size = 64;

// A value replaces the maximum only when strictly greater, the minimum only when strictly less.
inline void fold(Real value, Real& lo, Real& hi) {
  if (value > hi) hi = value;
  if (value < lo) lo = value;
}

struct Corner {
  Real x, y, z;
};

inline void fold_corner(const Corner& c, Box& box) {
  fold(c.x, box.x_min, box.x_max);
  fold(c.y, box.y_min, box.y_max);
  fold(c.z, box.z_min, box.z_max);
}

inline Corner corner_at(const SurfacePatches& s, Real u, Real v) {
  return {s.x_fn(u, v), s.y_fn(u, v), s.z_fn(u, v)};
}

// The grid's steps; the half steps are the range over twice the count, not du / 2.
struct Grid {
  Real du, dv, half_du, half_dv;
};

// The patch [u - du, u] x [v - dv, v]: its corners P0..P3 and its record. A pure
// function of (u, v): every surface call in the written order, no box, no file.
void make_patch(const SurfacePatches& s, const Grid& g, Real u, Real v, Corner (&p)[4], PatchRecord& record) {
  p[0] = corner_at(s, u, v);
  p[1] = corner_at(s, u - g.du, v);
  p[2] = corner_at(s, u, v - g.dv);
  p[3] = corner_at(s, u - g.du, v - g.dv);
  world_to_screen(p[0].x, p[0].y, p[0].z, record.x0, record.y0);
  world_to_screen(p[1].x, p[1].y, p[1].z, record.x1, record.y1);
  world_to_screen(p[2].x, p[2].y, p[2].z, record.x2, record.y2);
  world_to_screen(p[3].x, p[3].y, p[3].z, record.x3, record.y3);
  untwist_quad(record.x0, record.y0, record.x1, record.y1, record.x2, record.y2, record.x3, record.y3);
  record.depth = patch_depth(p[0].x, p[0].y, p[0].z, p[1].x, p[1].y, p[1].z, p[2].x, p[2].y, p[2].z, p[3].x,
                             p[3].y, p[3].z);
  Real nx, ny, nz;
  surface_normal(nx, ny, nz, s.x_fn, s.y_fn, s.z_fn, u - g.half_du, v - g.half_dv);  // flag not consulted
  record.shade = shade_of_normal(nx, ny, nz);
  record.surface_id = s.surface_id;
}

// Columns of rising u, rows of rising v within a column: visit(u, v) for each
// patch in generation order; false from visit ends the walk, and walk_grid too.
template <class Visit>
bool walk_grid(const SurfacePatches& s, const Grid& g, Visit&& visit) {
  const Real u_end = s.u_max + g.half_du;
  const Real v_end = s.v_max + g.half_dv;
  for (Real u = s.u_min + g.du; u <= u_end;) {
    for (Real v = s.v_min + g.dv; v <= v_end;) {
      if (!visit(u, v)) return false;
      if (!advance(v, g.dv)) break;
    }
    if (!advance(u, g.du)) break;
  }
  return true;
}

// ---- Workers on: batches of patches made by the workers, written by this thread --
// The walk fills a batch with grid positions; the workers make the patches of
// one batch, block by block, while this thread folds and writes the batch
// before, strictly in generation order.
struct Slot {
  Real u, v;
  Corner p[4];
  unsigned char bytes[patch_record_bytes];
};

struct Batch {
  Slot slot[patch_batch_capacity];
  int count;
};
Batch batches[2];  // used by one patch pass at a time, as view_state is

struct MakeJob {
  const SurfacePatches* surface;
  const Grid* grid;
  Batch* batch;
};

void make_block(void* context, int index) {
  const MakeJob& job = *static_cast<const MakeJob*>(context);
  Batch& b = *job.batch;
  const int first = index * patch_block_size;
  const int last = first + patch_block_size < b.count ? first + patch_block_size : b.count;
  for (int k = first; k < last; ++k) {
    Slot& slot = b.slot[k];
    PatchRecord record;
    make_patch(*job.surface, *job.grid, slot.u, slot.v, slot.p, record);
    encode_patch(record, slot.bytes);
  }
}

// Each patch's corners folded in the order P0..P3, then its record written: as
// the straight loop does. False at the first record that cannot be written.
bool write_batch(FileStream* file, const Batch& b, Box& box) {
  for (int k = 0; k < b.count; ++k) {
    const Slot& slot = b.slot[k];
    for (const Corner& c : slot.p) fold_corner(c, box);
    if (stream_write(file, slot.bytes, patch_record_bytes) != patch_record_bytes) return false;
  }
  return true;
}

int write_patches_shared(FileStream* file, const SurfacePatches& s, const Grid& g, Box& box) {
  MakeJob job = {&s, &g, nullptr};  // job.batch: the batch being made, if any
  Batch* filling = &batches[0];
  filling->count = 0;
  bool written = true;
  // Hands the filled batch to the workers and, while they make it, writes the
  // batch they made before (finished first). False once a write has failed.
  auto hand_over = [&] {
    Batch* before = job.batch;
    if (before) parallel_finish();
    job.batch = filling;
    parallel_start((filling->count + patch_block_size - 1) / patch_block_size, make_block, &job);
    Batch* next = filling == &batches[0] ? &batches[1] : &batches[0];  // before, once written
    if (before) written = write_batch(file, *before, box);
    filling = next;
    filling->count = 0;
    return written;
  };
  walk_grid(s, g, [&](Real u, Real v) {
    if (filling->count == patch_batch_capacity && !hand_over()) return false;
    filling->slot[filling->count].u = u;
    filling->slot[filling->count].v = v;
    ++filling->count;
    return true;
  });
  if (written) hand_over();
  parallel_finish();
  if (written) written = write_batch(file, *job.batch, box);
  return written ? 1 : 0;
}

}  // namespace

void start_box(const SurfacePatches& s, Box& box) {
  box.x_min = box.x_max = s.x_fn(s.u_min, s.v_min);
  box.y_min = box.y_max = s.y_fn(s.u_min, s.v_min);
  box.z_min = box.z_max = s.z_fn(s.u_min, s.v_min);
}

int write_surface_patches(FileStream* file, const SurfacePatches& s, Box& box) {
  const Real steps_u = view_state.steps_u, steps_v = view_state.steps_v;
  Grid g;
  g.du = (s.u_max - s.u_min) / steps_u;
  g.dv = (s.v_max - s.v_min) / steps_v;
  g.half_du = (s.u_max - s.u_min) / (Real(2.0) * steps_u);
  g.half_dv = (s.v_max - s.v_min) / (Real(2.0) * steps_v);
  if (!ends_finite(s.u_min, s.u_max) || !ends_finite(s.v_min, s.v_max)) return 1;
  if (!step_moves(s.u_min, g.du) || !step_moves(s.v_min, g.dv)) return 1;
  if (worker_threads() > 1) return write_patches_shared(file, s, g, box);

  Corner p[4];
  PatchRecord record = {};
  const bool whole = walk_grid(s, g, [&](Real u, Real v) {
    make_patch(s, g, u, v, p, record);
    for (const Corner& c : p) fold_corner(c, box);
    return write_patch(file, record) == 1;
  });
  return whole ? 1 : 0;
}

}  // namespace surfkit
