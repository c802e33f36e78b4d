// wireframe.cpp: draw_wireframe. One walk over the mesh's samples (walk_mesh)
// feeds either the direct drawer (one thread) or the batch drawer (workers on).
#include "wire/wireframe.h"

#include "platform/graphics.h"
#include "view/constants.h"
#include "view/projection.h"
#include "view/stepping.h"
#include "view/view_state.h"
#include "view/workers.h"

namespace surfkit {

namespace {

struct Mesh {
  SurfaceFn x_fn, y_fn, z_fn;
};

// Q(u, v): the three functions in the order x, y, z, then the projection.
inline ScreenPoint screen_point(const Mesh& m, Real u, Real v) {
  const Real x = m.x_fn(u, v);
  const Real y = m.y_fn(u, v);
  const Real z = m.z_fn(u, v);
  ScreenPoint p;
  world_to_screen(x, y, z, p.x, p.y);
  return p;
}

// ---- The walk -----------------------------------------------------------------
// A sink takes a curve's samples in drawing order: start(u, v) is the point the
// first segment comes from, and every next(u, v) draws a segment from the new
// sample back to the one before it.

// One parameter line from `from` to `to` with the other parameter at `fixed`;
// along_u says which parameter runs. The curve ends exactly at `to`.
template <class Sink>
void walk_curve(Sink& sink, bool along_u, Real fixed, Real from, Real to, Real step) {
  if (along_u) sink.start(from, fixed); else sink.start(fixed, from);
  if (step_moves(from, step)) {
    Real t = from;
    while (t < to) {
      if (along_u) sink.next(t, fixed); else sink.next(fixed, t);
      if (!advance(t, step)) break;
    }
  }
  if (along_u) sink.next(to, fixed); else sink.next(fixed, to);
}

// Curves at lo, lo + d, lo + 2d, ... while below hi, then the closing one at hi.
template <class Sink>
void walk_family(Sink& sink, bool along_u, Real lo, Real hi, Real steps, Real from, Real to) {
  const Real step = (hi - lo) / steps;
  if (step_moves(lo, step)) {
    Real fixed = lo;
    while (fixed < hi) {
      walk_curve(sink, along_u, fixed, from, to, view_state.sample_step);
      if (!advance(fixed, step)) break;
    }
  }
  walk_curve(sink, along_u, hi, from, to, view_state.sample_step);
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
  ScreenPoint prev;
  void start(Real u, Real v) { prev = screen_point(mesh, u, v); }
  void next(Real u, Real v) {
    const ScreenPoint cur = screen_point(mesh, u, v);
    line(cur.x, cur.y, prev.x, prev.y);
    prev = cur;
  }
};

// ---- Workers on: samples gathered in batches -----------------------------------
// A batch is projected on all threads, block by block; its segments are announced
// in order on this thread, then drawn by row bands, each thread setting only its
// band's pixels and skipping the blocks whose rows miss its band. All segments of
// a call share one colour, so the order in which bands are drawn cannot show.
constexpr int wire_block_count = (wire_batch_capacity + wire_block_size - 1) / wire_block_size;

struct Batch {
  Real u[wire_batch_capacity], v[wire_batch_capacity];
  bool joins[wire_batch_capacity];  // a segment from sample i back to sample i - 1
  ScreenPoint point[wire_batch_capacity];
  int top[wire_block_count], bottom[wire_block_count];  // rows of each block's points
};
Batch batch;  // used by one draw_wireframe call at a time, as view_state is

inline int min_of(int a, int b) { return a < b ? a : b; }
inline int max_of(int a, int b) { return a < b ? b : a; }

struct BatchSink {
  Mesh mesh;
  int count = 0;      // samples in the batch
  int projected = 0;  // samples [0, projected) have their point

  void start(Real u, Real v) { push(u, v, false); }
  void next(Real u, Real v) { push(u, v, true); }

  void push(Real u, Real v, bool joins) {
    if (count == wire_batch_capacity) {
      flush();
      // The last sample starts the next batch: its segment is drawn, its point known.
      batch.point[0] = batch.point[count - 1];
      batch.joins[0] = false;
      count = projected = 1;
    }
    batch.u[count] = u;
    batch.v[count] = v;
    batch.joins[count] = joins;
    ++count;
  }

  void flush() {
    const int n = count, first = projected;
    const int blocks = (n + wire_block_size - 1) / wire_block_size;
    const Mesh m = mesh;
    auto project_block = [&](int b) {
      const int begin = b * wire_block_size, end = min_of(begin + wire_block_size, n);
      int top = frame_height, bottom = -1;
      for (int i = begin; i < end; ++i) {
        if (i >= first) batch.point[i] = screen_point(m, batch.u[i], batch.v[i]);
        top = min_of(top, batch.point[i].y);
        bottom = max_of(bottom, batch.point[i].y);
      }
      batch.top[b] = top;
      batch.bottom[b] = bottom;
    };
    parallel_for(blocks, project_block);
    projected = n;

    for (int i = 1; i < n; ++i)
      if (batch.joins[i]) line_announce(batch.point[i].x, batch.point[i].y, batch.point[i - 1].x, batch.point[i - 1].y);

    const int bands = worker_threads();
    auto draw_band = [&](int band) {
      const int row_begin = band * frame_height / bands, row_end = (band + 1) * frame_height / bands;
      for (int b = 0; b < blocks; ++b) {
        const int begin = b * wire_block_size, end = min_of(begin + wire_block_size, n);
        // The block's segments also reach back to the point before it.
        const int before = batch.point[begin > 0 ? begin - 1 : 0].y;
        if (max_of(batch.bottom[b], before) < row_begin || min_of(batch.top[b], before) >= row_end) continue;
        for (int i = begin > 0 ? begin : 1; i < end; ++i)
          if (batch.joins[i])
            line_in_rows(batch.point[i].x, batch.point[i].y, batch.point[i - 1].x, batch.point[i - 1].y, row_begin,
                         row_end);
      }
    };
    parallel_for(bands, draw_band);
  }
};

}  // namespace

void draw_wireframe(SurfaceFn x_fn, SurfaceFn y_fn, SurfaceFn z_fn, Real u_min, Real u_max, Real v_min,
                    Real v_max) {
  if (!ends_finite(u_min, u_max) || !ends_finite(v_min, v_max)) return;
  const Mesh m = {x_fn, y_fn, z_fn};
  if (worker_threads() == 1) {
    DirectSink sink = {m, {}};
    walk_mesh(sink, u_min, u_max, v_min, v_max);
  } else {
    BatchSink sink = {m};
    walk_mesh(sink, u_min, u_max, v_min, v_max);
    sink.flush();
  }
}

}  // namespace surfkit
