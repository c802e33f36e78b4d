// ordered_loop.h: private to the toolkit: the ordered loop of workers.h with
// lambdas for its three steps, in place of a context pointer and slot ring.
#ifndef SURFKIT_PLATFORM_ORDERED_LOOP_H
#define SURFKIT_PLATFORM_ORDERED_LOOP_H

#include <cstdint>
#include <type_traits>

#include <surfkit/platform/workers.h>

namespace surfkit {

// One loop over items in slots 0 .. window - 1 that the caller keeps (item k in
// slot k % window, from its listing to its use). On this thread, in order:
// list(slot) writes the next item into slot, or returns false when there is none;
// use(slot) takes its result, false to end the loop. make(slot) turns a listed
// item into its result on any thread, as workers.h says. True when every listed
// item was used.
template <class List, class Make, class Use>
bool ordered_loop(int window, List&& list, Make&& make, Use&& use) {
  struct Steps {
    std::remove_reference_t<Make>& make;
    std::remove_reference_t<Use>& use;
  } steps = {make, use};
  ordered_begin(
      window, [](void* context, int slot) { static_cast<Steps*>(context)->make(slot); },
      [](void* context, int slot) -> bool { return static_cast<Steps*>(context)->use(slot); }, &steps);
  while (list(ordered_slot()) && ordered_list()) {
  }
  return ordered_end();
}

// make(k) for k = 0 .. count - 1 on any of the threads, every one done on return
// (count <= ordered_window_limit).
template <class Make>
void parallel_items(int count, Make&& make) {
  int next = 0;
  ordered_loop(
      count,
      [&](int slot) {
        (void)slot;
        return next++ < count;
      },
      [&](int slot) { make(slot); }, [](int) { return true; });
}

}  // namespace surfkit

#endif
