// workers.h: the opt-in worker threads that share a routine's independent work.
//
// One thread by default: every routine then runs in its plain sequential order, on the
// caller's thread, calling the surface functions in their written order.
// set_worker_threads(n) with n > 1 lets the routines that can share their work
// (draw_wireframe, the shaded renderers' patch pass, draw_intersection's solves)
// run it on n threads: the calling thread and n - 1 workers,
// started on first use and kept until the process ends. Pixels, line-observer
// calls and their order come out as with one thread. What it asks of the caller:
//   - surface functions without side effects, callable from several threads at
//     once and in any order (the demo's are);
//   - one drawing thread, which changes the setting between drawings, and no
//     other thread touching view_state or the screen while a routine runs.
#ifndef SURFKIT_VIEW_WORKERS_H
#define SURFKIT_VIEW_WORKERS_H

namespace surfkit {

// At most this many threads share a routine's work, the caller's included.
constexpr int worker_thread_limit = 32;

// ---- The setting ----------------------------------------------------------------
// n is clamped to 1 .. worker_thread_limit; 1, the start value, turns workers off.
void set_worker_threads(int n);
int worker_threads();
// The CPUs the process may run on (its affinity mask), clamped the same way:
// what a program that wants every core it has passes to set_worker_threads.
int hardware_threads();

// ---- Shared work ----------------------------------------------------------------
// Runs body(context, i) once for every i in [0, count) and returns when all have
// run: spread over worker_threads() threads in no set order, or in order on the
// caller's thread when the setting is 1 or count is 1. No heap use per call.
// body may not call these functions; only the drawing thread calls them.
using IndexBody = void (*)(void* context, int index);
void parallel_for(int count, IndexBody body, void* context);

// parallel_for in two halves, so that the caller can work meanwhile:
// parallel_start hands the indices to the workers and returns (after running
// them all itself when there are no workers to hand them to); parallel_finish
// runs what is left on the caller's thread too and returns when all have run.
// One job at a time (parallel_start first finishes the one before); the
// caller's work in between must not touch what body touches, and context must
// live until parallel_finish returns.
void parallel_start(int count, IndexBody body, void* context);
void parallel_finish();

// parallel_for for a callable f(int); f lives on the caller's stack.
template <class F>
void parallel_for(int count, F& f) {
  parallel_for(count, [](void* c, int i) { (*static_cast<F*>(c))(i); }, &f);
}

}  // namespace surfkit

#endif
