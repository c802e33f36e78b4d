// interrupt.cpp: the one flag a stop request sets.
#include <surfkit/platform/interrupt.h>

#include <atomic>

namespace surfkit {

namespace {

std::atomic<bool> stop_requested{false};
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");

}  // namespace

void request_drawing_stop() { stop_requested.store(true, std::memory_order_relaxed); }
bool drawing_stop_requested() { return stop_requested.load(std::memory_order_relaxed); }
void clear_drawing_stop() { stop_requested.store(false, std::memory_order_relaxed); }

}  // namespace surfkit
