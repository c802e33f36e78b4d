// wireframe.cpp: draw_wireframe. One walk over the mesh (walk_mesh) feeds either
// the direct drawer (one thread) or the pipelined batch drawer (workers on).
#include <surfkit/wire/wireframe.h>

#include <surfkit/platform/graphics.h>
#include <surfkit/view/projection.h>
#include <surfkit/view/stepping.h>
#include <surfkit/view/view_state.h>
#include <surfkit/view/workers.h>

namespace surfkit {

namespace {

// Meshes drawn with workers: samples per batch, samples of one curve per block
// (the unit of shared work), and blocks per batch.
constexpr int wire_batch_capacity = 16384;
constexpr int wire_block_size = 256;
constexpr int wire_batch_blocks = 256;

struct Mesh {
  SurfaceFn x_fn, y_fn, z_fn;
};

// A sample's pixel, and whether it is drawn at all (px and py finite): a
// segment with an end that is not is skipped.
struct MeshPoint {
  Word x, y;
  bool drawn;
};

// Q(u, v): the three functions in the order x, y, z, then the projection.
inline MeshPoint screen_point(const Mesh& m, Real u, Real v) {
  const Real x = m.x_fn(u, v);
  const Real y = m.y_fn(u, v);
  const Real z = m.z_fn(u, v);
  MeshPoint p;
  p.drawn = world_to_screen_finite(x, y, z, p.x, p.y);
  return p;
}

// One parameter line: `fixed` holds the other parameter, along_u says which runs.
struct CurveLine {
  bool along_u;
  Real fixed, from, to, step;
};

inline MeshPoint curve_point(const Mesh& m, const CurveLine& c, Real t) {
  return c.along_u ? screen_point(m, t, c.fixed) : screen_point(m, c.fixed, t);
}

// ---- The walk -------------------------------------------------------------------
// A sink takes each curve as begin (its start point, where the first segment
// comes from), its loop samples t in order, and end (the closing sample at
// `to`); every sample after the start draws a segment back to the one before.

template <class Sink>
void walk_curve(Sink& sink, const CurveLine& c) {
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
template <class Sink>
void walk_family(Sink& sink, bool along_u, Real lo, Real hi, Real steps, Real from, Real to) {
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
template <class Sink>
void walk_mesh(Sink& sink, Real u_min, Real u_max, Real v_min, Real v_max) {
  walk_family(sink, true, v_min, v_max, view_state.steps_v, u_min, u_max);
  walk_family(sink, false, u_min, u_max, view_state.steps_u, v_min, v_max);
}

// ---- One thread: each segment drawn as its sample is taken ----------------------
struct DirectSink {
  Mesh mesh;
  CurveLine curve;
  MeshPoint prev;

  void begin(const CurveLine& c) {
    curve = c;
    prev = curve_point(mesh, curve, curve.from);
  }
  void sample(Real t) { segment_to(curve_point(mesh, curve, t)); }
  void end() { segment_to(curve_point(mesh, curve, curve.to)); }
  void segment_to(MeshPoint cur) {
    if (cur.drawn && prev.drawn) line(cur.x, cur.y, prev.x, prev.y);
    prev = cur;
  }
};

// ---- Workers on: blocks of samples, projected while the batch before is drawn ---
// The walk only counts samples and notes, per block of at most wire_block_size
// samples of one curve, where its loop samples start; a worker repeats the same
// additions to get them back bit for bit. Two batches alternate: while the
// workers project one, this thread draws the other (with line, so the pixels,
// observer calls and their order are those of one thread) and walks on.
struct Block {
  CurveLine curve;
  Real first_t;       // running parameter of the block's first loop sample
  bool starts_curve;  // the first sample is the curve's start point
  bool ends_curve;    // the last sample is the closing one, at curve.to
  int first;          // index of the block's first point in the batch
  int count;          // samples in the block
};

struct Batch {
  Block blocks[wire_batch_blocks];
  MeshPoint point[wire_batch_capacity];
  int block_count, sample_count;
};
Batch batches[2];  // used by one draw_wireframe call at a time, as view_state is

struct ProjectJob {
  Mesh mesh;
  Batch* batch;
};

void project_block(void* context, int index) {
  const ProjectJob& job = *static_cast<const ProjectJob*>(context);
  const Block& b = job.batch->blocks[index];
  MeshPoint* out = job.batch->point + b.first;
  Real t = b.first_t;
  for (int j = 0; j < b.count; ++j) {
    if (j == 0 && b.starts_curve) {
      out[j] = curve_point(job.mesh, b.curve, b.curve.from);
    } else if (j == b.count - 1 && b.ends_curve) {
      out[j] = curve_point(job.mesh, b.curve, b.curve.to);
    } else {
      out[j] = curve_point(job.mesh, b.curve, t);
      t = t + b.curve.step;  // as advance adds; the walk ended the loop where it stopped moving
    }
  }
}

struct BatchSink {
  ProjectJob job;            // the batch being projected, or none
  Batch* filling;            // the batch the walk writes
  CurveLine curve;           // the curve being walked
  Block* block = nullptr;    // its open block in `filling`
  MeshPoint prev = {0, 0, false};  // the last point drawn, carried across batches

  void begin(const CurveLine& c) {
    curve = c;
    open_block(c.from, true);  // the first loop sample, if any, is at from
    add_sample();
  }
  void sample(Real t) {
    if (block->count == wire_block_size || filling->sample_count == wire_batch_capacity) open_block(t, false);
    add_sample();
  }
  void end() {
    if (block->count == wire_block_size || filling->sample_count == wire_batch_capacity) open_block(curve.to, false);
    add_sample();
    block->ends_curve = true;
  }

  void add_sample() {
    ++block->count;
    ++filling->sample_count;
  }

  void open_block(Real first_t, bool starts_curve) {
    if (filling->sample_count == wire_batch_capacity || filling->block_count == wire_batch_blocks) hand_over();
    block = &filling->blocks[filling->block_count++];
    *block = {curve, first_t, starts_curve, false, filling->sample_count, 0};
  }

  // The batch before is finished and drawn while the workers project this one.
  void hand_over() {
    Batch* before = job.batch;
    if (before) parallel_finish();
    job.batch = filling;
    parallel_start(filling->block_count, project_block, &job);
    filling = before ? before : (filling == &batches[0] ? &batches[1] : &batches[0]);
    if (before) draw(*before);
    filling->block_count = filling->sample_count = 0;
  }

  void finish() {
    hand_over();
    parallel_finish();
    draw(*job.batch);
  }

  void draw(const Batch& batch) {
    for (int k = 0; k < batch.block_count; ++k) {
      const Block& b = batch.blocks[k];
      for (int j = 0; j < b.count; ++j) {
        const MeshPoint cur = batch.point[b.first + j];
        if ((j > 0 || !b.starts_curve) && cur.drawn && prev.drawn) line(cur.x, cur.y, prev.x, prev.y);
        prev = cur;
      }
    }
  }
};

}  // namespace

void draw_wireframe(SurfaceFn x_fn, SurfaceFn y_fn, SurfaceFn z_fn, Real u_min, Real u_max, Real v_min,
                    Real v_max) {
  if (!ends_finite(u_min, u_max) || !ends_finite(v_min, v_max)) return;
  const Mesh m = {x_fn, y_fn, z_fn};
  if (worker_threads() == 1) {
    DirectSink sink = {m, {}, {}};
    walk_mesh(sink, u_min, u_max, v_min, v_max);
  } else {
    batches[0].block_count = batches[0].sample_count = 0;
    BatchSink sink = {{m, nullptr}, &batches[0], {}};
    walk_mesh(sink, u_min, u_max, v_min, v_max);
    sink.finish();
  }
}

}  // namespace surfkit
