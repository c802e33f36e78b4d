// ordered_loop.h: private to the toolkit: the one loop that shares a routine's work
// over the worker threads of workers.h, its steps and the typed form that takes lambdas.
#ifndef SURFKIT_PLATFORM_ORDERED_LOOP_H
#define SURFKIT_PLATFORM_ORDERED_LOOP_H

#include <cstdint>
#include <type_traits>

#include <surfkit/platform/workers.h>

namespace surfkit {

// ---- The hand-over (workers.cpp) ------------------------------------------------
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

// What a drawing asked to stop (interrupt.h) does to a loop: end it at its next
// listing, as a failed use does, or nothing, for a loop that may not be left
// half done (one that rewrites a file in place).
enum class OnStop { end, finish };

void ordered_begin(int window, MakeFn make, UseFn use, void* context, OnStop on_stop = OnStop::end);
// The slot for the next item's input; may first wait for and use earlier items to free it.
int ordered_slot();
// Lists the item written into ordered_slot(). False once a use has failed: list no more.
bool ordered_list();
// Makes and uses the items left and ends the loop; no make runs after it returns.
// True when every listed item was used.
bool ordered_end();

// ---- The typed loop -------------------------------------------------------------
// One loop over items in slots 0 .. window - 1 that the caller keeps (item k in
// slot k % window, from its listing to its use). On this thread, in order:
// list(slot) writes the next item into slot, or returns false when there is none;
// use(slot) takes its result, false to end the loop. make(slot) turns a listed
// item into its result on any thread, as the hand-over above says. True when every listed
// item was used.
template <class List, class Make, class Use>
bool ordered_loop(int window, List&& list, Make&& make, Use&& use, OnStop on_stop = OnStop::end) {
  struct Steps {
    std::remove_reference_t<Make>& make;
    std::remove_reference_t<Use>& use;
  } steps = {make, use};
  ordered_begin(
      window, [](void* context, int slot) { static_cast<Steps*>(context)->make(slot); },
      [](void* context, int slot) -> bool { return static_cast<Steps*>(context)->use(slot); }, &steps, on_stop);
  while (list(ordered_slot()) && ordered_list()) {
  }
  return ordered_end();
}

// make(k) for k = 0 .. count - 1 on any of the threads (count <= ordered_window_limit);
// true when every one is done on return, which a stop may prevent unless on_stop
// says finish.
template <class Make>
bool parallel_items(int count, Make&& make, OnStop on_stop = OnStop::end) {
  int next = 0;
  return ordered_loop(
      count,
      [&](int slot) {
        (void)slot;
        return next++ < count;
      },
      [&](int slot) { make(slot); }, [](int) { return true; }, on_stop);
}

}  // namespace surfkit

#endif
