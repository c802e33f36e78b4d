// wireframe.cpp: draw_wireframe. A walk over the mesh lists its samples in blocks,
// which are projected on the worker threads and drawn in order on this one.
#include <surfkit/wire/wireframe.h>

#include <surfkit/platform/graphics.h>
#include <surfkit/platform/workers.h>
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
inline void screen_point(const Surface& s, Real u, Real v, MeshPoint& q, bool with_depth) {
  const Vec3 p = surface_point(s, u, v);
  q.drawn = world_to_screen_finite(p.x, p.y, p.z, q.x, q.y);
  q.depth = with_depth ? static_cast<double>(eye_distance_to(p.x, p.y, p.z)) : 0;
}

// One parameter line: `fixed` holds the other parameter, along_u says which runs.
struct CurveLine {
  bool along_u;
  Real fixed, from, to, step;
};

inline void curve_point(const Surface& m, const CurveLine& c, Real t, MeshPoint& q, bool with_depth) {
  if (c.along_u) screen_point(m, t, c.fixed, q, with_depth);
  else screen_point(m, c.fixed, t, q, with_depth);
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

struct MeshDrawing {
  Surface surface;            // read by the makes
  CurveLine curve;            // the curve being walked
  Block* filling = nullptr;   // the block being filled, not yet listed
  MeshPoint prev = {0, 0, false, 0};  // the last point drawn, carried across blocks
  const DepthBuffer* hidden_by = nullptr;  // null: drawn over everything

  void begin(const CurveLine& c) {
    curve = c;
    open_block(c.from, true);  // the first loop sample, if any, is at from
    ++filling->count;
  }
  void sample(Real t) {
    if (filling->count == block_size) open_block(t, false);
    ++filling->count;
  }
  void end() {
    if (filling->count == block_size) open_block(curve.to, false);
    ++filling->count;
    filling->ends_curve = true;
  }

  // Lists the block before and starts an empty one.
  void open_block(Real first_t, bool starts_curve) {
    if (filling) ordered_list();
    Block& b = blocks[ordered_slot()];
    b.curve = curve;
    b.first_t = first_t;
    b.starts_curve = starts_curve;
    b.ends_curve = false;
    b.count = 0;
    filling = &b;
  }
};

void make_block(void* context, int slot) {
  const MeshDrawing& drawing = *static_cast<const MeshDrawing*>(context);
  const Surface& surface = drawing.surface;
  const bool with_depth = drawing.hidden_by != nullptr;
  Block& b = blocks[slot];
  Real t = b.first_t;
  for (int j = 0; j < b.count; ++j) {
    if (j == 0 && b.starts_curve) {
      curve_point(surface, b.curve, b.curve.from, b.point[j], with_depth);
    } else if (j == b.count - 1 && b.ends_curve) {
      curve_point(surface, b.curve, b.curve.to, b.point[j], with_depth);
    } else {
      curve_point(surface, b.curve, t, b.point[j], with_depth);
      t = t + b.curve.step;  // as advance adds; the walk ended the loop where it stopped moving
    }
  }
}

bool draw_block(void* context, int slot) {
  MeshDrawing& drawing = *static_cast<MeshDrawing*>(context);
  MeshPoint& prev = drawing.prev;
  const Block& b = blocks[slot];
  for (int j = 0; j < b.count; ++j) {
    const MeshPoint cur = b.point[j];
    if ((j > 0 || !b.starts_curve) && cur.drawn && prev.drawn) {
      if (drawing.hidden_by)
        line_hidden(*drawing.hidden_by, cur.x, cur.y, cur.depth, prev.x, prev.y, prev.depth);
      else
        line(cur.x, cur.y, prev.x, prev.y);
    }
    prev = cur;
  }
  return true;
}

// ---- The walk -------------------------------------------------------------------
// Each curve comes to the drawing as begin (its start point, where the first
// segment comes from), its loop samples t in order, and end (the closing sample
// at `to`); every sample after the start draws a segment back to the one before.

void walk_curve(MeshDrawing& sink, const CurveLine& c) {
  sink.begin(c);
  if (step_moves(c.from, c.step)) {
    Real t = c.from;
    while (t < c.to) {
      sink.sample(t);
      if (!advance(t, c.step)) break;
    }
  }
  sink.end();
}

// Curves at lo, lo + d, lo + 2d, ... while below hi, then the closing one at hi.
void walk_family(MeshDrawing& sink, bool along_u, Real lo, Real hi, Real steps, Real from, Real to) {
  const Real step = (hi - lo) / steps;
  if (step_moves(lo, step)) {
    Real fixed = lo;
    while (fixed < hi) {
      walk_curve(sink, {along_u, fixed, from, to, view_state.sample_step});
      if (!advance(fixed, step)) break;
    }
  }
  walk_curve(sink, {along_u, hi, from, to, view_state.sample_step});
}

// Pass 1, curves of constant v; then pass 2, curves of constant u.
void walk_mesh(MeshDrawing& sink, Real u_min, Real u_max, Real v_min, Real v_max) {
  walk_family(sink, true, v_min, v_max, view_state.steps_v, u_min, u_max);
  walk_family(sink, false, u_min, u_max, view_state.steps_u, v_min, v_max);
}

}  // namespace

namespace {

void draw_mesh(const Surface& surface, Real u_min, Real u_max, Real v_min, Real v_max, const DepthBuffer* hidden_by) {
  if (!ends_finite(u_min, u_max) || !ends_finite(v_min, v_max)) return;
  MeshDrawing drawing = {surface, {}};
  drawing.hidden_by = hidden_by;
  ordered_begin(window_blocks, make_block, draw_block, &drawing);
  walk_mesh(drawing, u_min, u_max, v_min, v_max);
  ordered_list();  // the last block
  ordered_end();
}

}  // namespace

void draw_wireframe(SurfaceFn x_fn, SurfaceFn y_fn, SurfaceFn z_fn, Real u_min, Real u_max, Real v_min,
                    Real v_max) {
  draw_mesh({x_fn, y_fn, z_fn}, u_min, u_max, v_min, v_max, nullptr);
}

void draw_wireframe_hidden(SurfaceFn x_fn, SurfaceFn y_fn, SurfaceFn z_fn, Real u_min, Real u_max, Real v_min,
                           Real v_max, const DepthBuffer& depth) {
  draw_mesh({x_fn, y_fn, z_fn}, u_min, u_max, v_min, v_max, &depth);
}

}  // namespace surfkit
