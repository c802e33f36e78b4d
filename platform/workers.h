// workers.h: the opt-in worker threads and the one loop that shares work over them.
//
// One thread by default: every routine then runs in its plain sequential order, on the
// caller's thread, calling the surface functions in their written order.
// set_worker_threads(n) with n > 1 lets the routines that can share their work
// (draw_wireframe, the shaded renderers' patch pass, draw_intersection's solves)
// run it on n threads: the calling thread and n - 1 workers,
// started on first use and kept until the process ends; they block every signal. Pixels, line-observer
// calls and their order come out as with one thread. What it asks of the caller:
//   - surface functions without side effects, callable from several threads at
//     once and in any order (the demo's are);
//   - one drawing thread, which changes the setting between drawings, and no
//     other thread touching view_state or the screen while a routine runs.
#ifndef SURFKIT_PLATFORM_WORKERS_H
#define SURFKIT_PLATFORM_WORKERS_H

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

// ---- The ordered loop -----------------------------------------------------------
// One loop at a time, driven by the drawing thread. It lists items one by one, each
// into a slot of a ring of `window` slots that it owns (item k in slot k % window,
// from its listing to its use); make(context, slot) turns a listed item into its
// result, on any of worker_threads() threads and in no set order, while the
// drawing thread lists on; use(context, slot) takes the results on the drawing
// thread in listing order. With one thread each item is made and used as it is
// listed. make may touch only its slot and what no use touches; it may not start
// a loop. No heap use.
using MakeFn = void (*)(void* context, int slot);
using UseFn = bool (*)(void* context, int slot);  // false: the loop fails, later items are not used

constexpr int ordered_window_limit = 1024;  // window is clamped to 1 .. this

void ordered_begin(int window, MakeFn make, UseFn use, void* context);
// The slot for the next item's input; may first wait for and use earlier items to free it.
int ordered_slot();
// Lists the item written into ordered_slot(). False once a use has failed: list no more.
bool ordered_list();
// Makes and uses the items left and ends the loop; no make runs after it returns.
// True when every listed item was used.
bool ordered_end();

}  // namespace surfkit

#endif
