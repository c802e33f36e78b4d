// patch_pass.cpp: a surface cut into patches on the parameter grid, one record each.
#include <cstring>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

#include <surfkit/platform/ordered_loop.h>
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

// The corners of one patch [u - du, u] x [v - dv, v], P0..P3, its record's
// bytes and, when asked for, its depths. A pure function of (u, v): every
// surface call in the written order.
void make_patch(const SurfacePatches& s, const Grid& g, Real u, Real v, Vec3 (&p)[4], unsigned char* bytes,
                PatchDepths* depths) {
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
  if (depths) make_depths(p, untwisted, *depths);
  record.depth = patch_depth(p[0].x, p[0].y, p[0].z, p[1].x, p[1].y, p[1].z, p[2].x, p[2].y, p[2].z, p[3].x,
                             p[3].y, p[3].z);
  Real nx, ny, nz;
  surface_normal(nx, ny, nz, s.surface.x, s.surface.y, s.surface.z, u - g.half_du, v - g.half_dv);  // flag not consulted
  record.shade = shade_of_normal(nx, ny, nz);
  record.surface_id = s.surface_id;
  encode_patch(record, *reinterpret_cast<unsigned char(*)[patch_record_bytes]>(bytes));
}

// ---- The pass: blocks of a column listed in order, made on the workers, -------
// folded and written on this thread, strictly in generation order.
//
// A block folds its patches' corners into a box of its own that starts empty
// (each minimum +inf, each maximum -inf); widening the picture's box by it with
// the same strict comparisons gives the box of folding every corner in turn:
// the first of equal values, a zero's sign included, and no NaN.
constexpr int block_patches = 256;  // patches of one block, at most
constexpr int window_blocks = 64;   // blocks listed and not yet written, at most

struct Block {
  Real u, v;  // the first patch's position; the next ones go up the column by dv
  int count;
  Box box;
  unsigned char bytes[block_patches * patch_record_bytes];
  PatchDepthTable::Entry* entries;  // where the patches' depths go; null when the pass records none
};
Block blocks[window_blocks];  // the ordered loop's; one patch pass at a time, as view_state

constexpr Real inf = std::numeric_limits<Real>::infinity();
constexpr Box empty_box = {inf, -inf, inf, -inf, inf, -inf};

void make_block(const SurfacePatches& s, const Grid& g, Block& b) {
  Box box = empty_box;
  Real v = b.v;
  for (int i = 0; i < b.count; ++i) {
    Vec3 p[4];
    unsigned char* const bytes = b.bytes + i * patch_record_bytes;
    make_patch(s, g, b.u, v, p, bytes, b.entries ? &b.entries[i].depths : nullptr);
    if (b.entries) std::memcpy(b.entries[i].bytes, bytes, patch_record_bytes);
    for (const Vec3& c : p) fold_point(box, c);
    advance(v, g.dv);  // moved for every patch but the last when listed
  }
  b.box = box;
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

  // Columns of rising u, rows of rising v within a column, the same rows in
  // each: counted once, then walked again for where each block starts, a
  // column's rows shared evenly among the fewest blocks that hold them.
  const Real v_end = s.v_max + g.half_dv;
  auto walk_rows = [&](auto&& row) {
    std::size_t n = 0;
    for (Real v = s.v_min + g.dv; v <= v_end; ++n) {
      row(n, v);
      if (!advance(v, g.dv)) return n + 1;
    }
    return n;
  };
  const std::size_t row_count = walk_rows([](std::size_t, Real) {});
  if (row_count == 0) return 1;
  const std::size_t per_column = (row_count + block_patches - 1) / block_patches;
  auto block_start = [&](std::size_t part) { return row_count * part / per_column; };
  std::vector<Real> starts(per_column);
  walk_rows([&, part = std::size_t{0}](std::size_t n, Real v) mutable {
    if (part < per_column && n == block_start(part)) starts[part++] = v;
  });

  // Blocks' records gathered for one write larger than the stream's cache, which
  // goes straight to the file: written a block at a time through the cache, they
  // cost the drawing thread a write to the file every 8 KB.
  constexpr std::size_t gather_bytes = 4 * stream_buffer_bytes;
  std::unique_ptr<unsigned char[]> gathered(new unsigned char[gather_bytes]);
  std::size_t held = 0;
  auto write_gathered = [&] {
    const bool whole = stream_write(file, gathered.get(), held) == held;
    held = 0;
    return whole;
  };

  // Ends at the first write that fails.
  const Real u_end = s.u_max + g.half_du;
  Real u = s.u_min + g.du;
  bool columns = u <= u_end;
  std::size_t part = 0;  // the column's next block
  const bool made = ordered_loop(
             window_blocks,
             [&](int slot) {
               if (!columns) return false;
               Block& b = blocks[slot];
               b.u = u;
               b.v = starts[part];
               b.count = static_cast<int>(block_start(part + 1) - block_start(part));
               // Sized with a row and a column to spare (patch_picture.cpp); past
               // them a record would lie flat at its mean depth, as one beyond the limit.
               b.entries = nullptr;
               if (depths && depths->written + static_cast<std::size_t>(b.count) <= depths->entries.size()) {
                 b.entries = depths->entries.data() + depths->written;
                 depths->written += static_cast<std::size_t>(b.count);
               }
               if (++part == per_column) {
                 part = 0;
                 columns = advance(u, g.du) && u <= u_end;
               }
               return true;
             },
             [&](int slot) { make_block(s, g, blocks[slot]); },
             [&](int slot) {
               const Block& b = blocks[slot];
               fold_box(box, b.box);
               const std::size_t bytes = static_cast<std::size_t>(b.count) * patch_record_bytes;
               if (held + bytes > gather_bytes && !write_gathered()) return false;
               std::memcpy(gathered.get() + held, b.bytes, bytes);
               held += bytes;
               return true;
             });
  return made && write_gathered() ? 1 : 0;
}

}  // namespace surfkit
