// wireframe.cpp: draw_wireframe. A walk over the mesh lists its samples in blocks,
// which are projected on the worker threads and drawn in order on this one.
#include <surfkit/wire/wireframe.h>

#include <surfkit/platform/graphics.h>
#include <surfkit/platform/ordered_loop.h>
#include <surfkit/view/projection.h>
#include <surfkit/view/stepping.h>
#include <surfkit/view/surface.h>
#include <surfkit/view/view_state.h>

namespace surfkit {

namespace {

// A sample's pixel, and whether it is drawn at all (px and py finite): a
// segment with an end that is not is skipped.
struct MeshPoint {
  Word x, y;
  bool drawn;
  double depth;  // eye distance, only when the mesh is drawn hidden
};

// Q(u, v): the three functions in the order x, y, z, then the projection, stored
// straight into q (a point built in registers and returned was written to the
// stack in pieces and read back whole: a stalled load per sample).
inline void project_point(const Vec3& p, MeshPoint& q, bool with_depth, Real divisor = projection_divisor()) {
  q.drawn = world_to_screen_finite(divisor, p.x, p.y, p.z, q.x, q.y);
  q.depth = with_depth ? static_cast<double>(eye_distance_to(p.x, p.y, p.z)) : 0;
}

// world: where the point in space is kept too, or null.
inline void screen_point(const SurfaceFunctions& s, Real u, Real v, MeshPoint& q, bool with_depth, Vec3* world) {
  const Vec3 p = surface_point(s, u, v);
  if (world) *world = p;
  project_point(p, q, with_depth);
}

// One parameter line: `fixed` holds the other parameter, along_u says which runs.
struct CurveLine {
  bool along_u;
  Real fixed, from, to, step;
};

inline void curve_point(const SurfaceFunctions& m, const CurveLine& c, Real t, MeshPoint& q, bool with_depth,
                        Vec3* world) {
  if (c.along_u) screen_point(m, t, c.fixed, q, with_depth, world);
  else screen_point(m, c.fixed, t, q, with_depth, world);
}

// ---- Drawing: blocks of samples, projected in any order, drawn in order -----------
// The walk only counts samples and notes, per block of at most block_size samples
// of one curve, where its loop samples start; making a block repeats the walk's
// additions, which gives its parameters bit for bit. The blocks are drawn in walk
// order on this thread, with line, so pixels, observer calls and their order are
// those of drawing each segment as its sample is taken.
constexpr int block_size = 256;    // samples of one curve per block: the unit of shared work
constexpr int window_blocks = 64;  // blocks listed and not yet drawn, at most

struct Block {
  CurveLine curve;
  Real first_t;       // running parameter of the block's first loop sample
  bool starts_curve;  // the first sample is the curve's start point
  bool ends_curve;    // the last sample is the closing one, at curve.to
  int count;          // samples in the block
  MeshPoint point[block_size];
};
Block blocks[window_blocks];  // the ordered loop's slots; one draw_wireframe at a time, as view_state
Vec3 block_world[window_blocks][block_size];  // the slots' points in space, when the mesh is kept

// world: where the block's points in space go, or null.
void make_block(const SurfaceFunctions& surface, bool with_depth, Block& b, Vec3* world) {
  Real t = b.first_t;
  for (int j = 0; j < b.count; ++j) {
    Vec3* w = world ? world + j : nullptr;
    if (j == 0 && b.starts_curve) {
      curve_point(surface, b.curve, b.curve.from, b.point[j], with_depth, w);
    } else if (j == b.count - 1 && b.ends_curve) {
      curve_point(surface, b.curve, b.curve.to, b.point[j], with_depth, w);
    } else {
      curve_point(surface, b.curve, t, b.point[j], with_depth, w);
      t = t + b.curve.step;  // as advance adds; the walk ended the loop where it stopped moving
    }
  }
}

void keep_block(const Block& b, const Vec3* world, WireMesh& kept) {
  kept.points.insert(kept.points.end(), world, world + b.count);
  for (int j = 0; j < b.count; ++j) kept.starts.push_back(j == 0 && b.starts_curve);
}

// prev: the last point drawn, carried across blocks.
void draw_block(const Block& b, const DepthBuffer* hidden_by, MeshPoint& prev) {
  for (int j = 0; j < b.count; ++j) {
    const MeshPoint cur = b.point[j];
    if ((j > 0 || !b.starts_curve) && cur.drawn && prev.drawn) {
      if (hidden_by)
        line_hidden(*hidden_by, cur.x, cur.y, cur.depth, prev.x, prev.y, prev.depth);
      else
        line(cur.x, cur.y, prev.x, prev.y);
    }
    prev = cur;
  }
}

// ---- The walk -------------------------------------------------------------------
// Pass 1, curves of constant v; then pass 2, curves of constant u. Each family is
// its curves at lo, lo + d, lo + 2d, ... while below hi, then the closing one at
// hi. Each curve is its start point (where the first segment comes from), its
// loop samples t = from, from + step, ... while below to, and its closing sample
// at to; every sample after the start draws a segment back to the one before.
// next_block lists the walk a block at a time: a curve's samples in blocks of
// block_size, each curve from a block of its own.
struct MeshWalk {
  struct Family {
    bool along_u;
    Real lo, hi, steps, from, to;
  };
  Family family[2];
  int f = 0;              // the family being walked; 2 when done
  enum { inner, closing, family_done } family_phase = family_done;
  Real fixed = 0, fixed_step = 0;
  CurveLine curve = {};
  enum { start, loop, end, curve_done } phase = curve_done;
  Real t = 0;

  MeshWalk(Real u_min, Real u_max, Real v_min, Real v_max)
      : family{{true, v_min, v_max, view_state.steps_v, u_min, u_max},
               {false, u_min, u_max, view_state.steps_u, v_min, v_max}} {
    open_family();
  }

  void open_family() {
    const Family& g = family[f];
    fixed_step = (g.hi - g.lo) / g.steps;
    fixed = g.lo;
    family_phase = step_moves(g.lo, fixed_step) && fixed < g.hi ? inner : closing;
  }

  // The next curve into `curve`; false when the mesh is done.
  bool next_curve() {
    while (f < 2 && family_phase == family_done)
      if (++f < 2) open_family();
    if (f == 2) return false;
    const Family& g = family[f];
    if (family_phase == inner) {
      curve = {g.along_u, fixed, g.from, g.to, view_state.sample_step};
      if (!advance(fixed, fixed_step) || !(fixed < g.hi)) family_phase = closing;
    } else {
      curve = {g.along_u, g.hi, g.from, g.to, view_state.sample_step};
      family_phase = family_done;
    }
    phase = start;
    return true;
  }

  bool next_block(Block& b) {
    if (phase == curve_done && !next_curve()) return false;
    b.curve = curve;
    b.starts_curve = phase == start;
    b.first_t = phase == start ? curve.from : phase == loop ? t : curve.to;
    b.ends_curve = false;
    b.count = 0;
    while (b.count < block_size && phase != curve_done) {
      ++b.count;
      if (phase == start) {
        t = curve.from;  // the first loop sample, if any, is at from
        phase = step_moves(curve.from, curve.step) && t < curve.to ? loop : end;
      } else if (phase == loop) {
        if (!advance(t, curve.step) || !(t < curve.to)) phase = end;
      } else {
        b.ends_curve = true;
        phase = curve_done;
      }
    }
    return true;
  }
};

void draw_mesh(const SurfaceFunctions& surface, Real u_min, Real u_max, Real v_min, Real v_max, const DepthBuffer* hidden_by,
               WireMesh* kept) {
  if (!ends_finite(u_min, u_max) || !ends_finite(v_min, v_max)) return;
  MeshWalk walk(u_min, u_max, v_min, v_max);
  MeshPoint prev = {0, 0, false, 0};
  ordered_loop(
      window_blocks, [&](int slot) { return walk.next_block(blocks[slot]); },
      [&](int slot) { make_block(surface, hidden_by != nullptr, blocks[slot], kept ? block_world[slot] : nullptr); },
      [&](int slot) {
        draw_block(blocks[slot], hidden_by, prev);
        if (kept) keep_block(blocks[slot], block_world[slot], *kept);
        return true;
      });
}

}  // namespace

void draw_wireframe(SurfaceFn x_fn, SurfaceFn y_fn, SurfaceFn z_fn, Real u_min, Real u_max, Real v_min,
                    Real v_max) {
  draw_mesh({x_fn, y_fn, z_fn}, u_min, u_max, v_min, v_max, nullptr, nullptr);
}

void draw_wireframe_hidden(SurfaceFn x_fn, SurfaceFn y_fn, SurfaceFn z_fn, Real u_min, Real u_max, Real v_min,
                           Real v_max, const DepthBuffer& depth) {
  draw_mesh({x_fn, y_fn, z_fn}, u_min, u_max, v_min, v_max, &depth, nullptr);
}

void draw_wireframe_kept(SurfaceFn x_fn, SurfaceFn y_fn, SurfaceFn z_fn, Real u_min, Real u_max, Real v_min,
                         Real v_max, const DepthBuffer* hidden_by, WireMesh& kept) {
  kept = WireMesh{};
  draw_mesh({x_fn, y_fn, z_fn}, u_min, u_max, v_min, v_max, hidden_by, &kept);
}

void draw_wire_mesh(const WireMesh& mesh, const DepthBuffer* hidden_by) {
  MeshPoint prev = {0, 0, false, 0};
  const Real divisor = projection_divisor();
  for (std::size_t i = 0; i < mesh.points.size(); ++i) {
    MeshPoint cur;
    project_point(mesh.points[i], cur, hidden_by != nullptr, divisor);
    if (!mesh.starts[i] && cur.drawn && prev.drawn) {
      if (hidden_by)
        line_hidden(*hidden_by, cur.x, cur.y, cur.depth, prev.x, prev.y, prev.depth);
      else
        line(cur.x, cur.y, prev.x, prev.y);
    }
    prev = cur;
  }
}

}  // namespace surfkit
