// workers.h: the opt-in worker threads; the one loop that shares work over them is
// the toolkit's own (platform/ordered_loop.h).
//
// One thread by default: every routine then runs in its plain sequential order, on the
// caller's thread, calling the surface functions in their written order.
// set_worker_threads(n) with n > 1 lets the routines that can share their work
// (draw_wireframe, the shaded renderers' patch pass, sort and painting in bands of
// rows, draw_intersection's box and solves) run it on n threads: the calling thread
// and n - 1 workers,
// started on first use and kept until the process ends; they block every signal. Pixels, line-observer
// calls and their order come out as with one thread. What it asks of the caller:
//   - surface functions without side effects, callable from several threads at
//     once and in any order (the demo's are);
//   - one drawing thread, which changes the setting between drawings, and no
//     other thread touching view_state or the screen while a routine runs.
#ifndef SURFKIT_PLATFORM_WORKERS_H
#define SURFKIT_PLATFORM_WORKERS_H

namespace surfkit {

// The two thread limits. Two, because a request and a pool differ: a render
// (scene file, --threads, Python) accepts up to render_thread_limit, so that a
// setting written for a big machine still runs, while the screen path's fixed
// pool shares a routine's work over at most worker_thread_limit threads, the
// caller's included (the figure renderers start their own, up to the request).
constexpr int render_thread_limit = 1024;
constexpr int worker_thread_limit = 32;

// ---- The setting ----------------------------------------------------------------
// n is clamped to 1 .. worker_thread_limit; 1, the start value, turns workers off.
void set_worker_threads(int n);
int worker_threads();
// The CPUs the process may run on (its affinity mask), clamped the same way:
// what a program that wants every core it has passes to set_worker_threads.
int hardware_threads();

}  // namespace surfkit

#endif
