// workers.cpp: the setting and the small fixed pool behind the ordered loop.
#include <surfkit/platform/ordered_loop.h>

#include <surfkit/platform/interrupt.h>

#include <immintrin.h>
#include <pthread.h>
#include <sched.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdint>
#include <mutex>
#include <new>
#include <thread>

namespace surfkit {

namespace {

// How long an idle worker watches for the next loop before it sleeps. Short: the
// loops hand out blocks and the drawing thread makes items itself, so a worker
// woken late costs little, while fourteen watching at every loop's end took CPU
// from the threads still working (all cores, medians of 9 alternated runs at load 24:
// 50 us 0.06 / 0.36 s, 10 us 0.04 / 0.25 s for a 200 / 800-step picture).
constexpr auto watch_time = std::chrono::microseconds(10);
// How long a worker with nothing to claim in a running loop spins before it
// sleeps, and how many unclaimed items make the drawing thread wake the sleepers
// (fewer it makes itself when it needs them). The loops hand out blocks of
// work, so a worker that finds nothing for this long is at a loop's end or
// behind the drawing thread, where spinning on only takes CPU from the machine.
constexpr auto starve_time = std::chrono::microseconds(30);
constexpr std::int64_t wake_backlog = 8;

// One loop at a time. The drawing thread writes the loop's fields, opens it and
// bumps the generation; workers that see the bump enter (active) and, while it is
// open, claim listed items from `next` and stamp each one they make with its
// serial number. Ending closes the loop and waits until no worker is inside, so
// no make touches the caller's slots after ordered_end returns.
struct Pool {
  std::mutex mutex;              // orders a bump against a worker going to sleep
  std::condition_variable wake;  // sleeping workers wait here for a bump
  int sleepers = 0;              // under the mutex
  std::atomic<bool> stopping{false};
  std::thread threads[worker_thread_limit - 1];
  int started = 0;  // threads[0 .. started) run worker_main

  std::atomic<std::uint64_t> generation{0};  // bumped, under the mutex, by each loop
  std::atomic<bool> open{false};             // the loop takes workers
  std::atomic<int> active{0};                // workers inside it
  // The loop: written while it is closed, read by workers once they see it open.
  MakeFn make = nullptr;
  UseFn use = nullptr;
  void* context = nullptr;
  int window = 1;
  int helpers = 0;           // threads[0 .. helpers) take part
  bool stops = true;         // a drawing stop ends the loop
  std::uint64_t first = 0;   // serial number of item 0: serials never repeat
  // Apart, on cache lines of their own: the drawing thread writes `listed` while
  // the workers claim from `next`.
  alignas(64) std::atomic<std::int64_t> listed{0};  // items listed
  alignas(64) std::atomic<std::int64_t> next{0};    // the next item to claim
  alignas(64) std::atomic<std::uint64_t> made[ordered_window_limit] = {};  // serial of the last item made in the slot
  std::atomic<bool> ending{false};  // every item is listed: a worker finding none to claim leaves
  alignas(64) std::atomic<int> idle{0};          // workers asleep in the running loop
  std::atomic<std::uint32_t> tick{0};             // bumped to wake them

  // The drawing thread's own.
  std::int64_t used = 0;
  bool failed = false;
  bool shared = false;  // workers take part in the running loop
  std::uint64_t serials = 0;

  ~Pool();
};

Pool pool;
int setting = 1;
bool forked_child = false;  // in a child of fork(): the workers are the parent's

void pause() { _mm_pause(); }

// Waiting on another thread: spin briefly, then give the CPU away between looks.
void back_off(int& spins) {
  if (++spins < 256) pause();
  else sched_yield();
}

std::uint64_t serial_of(std::int64_t k) { return pool.first + static_cast<std::uint64_t>(k); }

// Claims the next listed item, if any, and makes it. False when none was free.
bool make_one() {
  std::int64_t k = pool.next.load(std::memory_order_relaxed);
  if (k >= pool.listed.load(std::memory_order_acquire)) return false;
  if (!pool.next.compare_exchange_weak(k, k + 1, std::memory_order_relaxed)) return true;  // another took it
  const int slot = static_cast<int>(k % pool.window);
  pool.make(pool.context, slot);
  pool.made[slot].store(serial_of(k), std::memory_order_release);
  return true;
}

bool starved() {
  return pool.open.load(std::memory_order_seq_cst) &&
         pool.next.load(std::memory_order_seq_cst) >= pool.listed.load(std::memory_order_seq_cst);
}

// Nothing to claim for starve_time: sleep until the drawing thread lists a
// backlog or ends the loop.
void sleep_while_starved() {
  pool.idle.fetch_add(1, std::memory_order_seq_cst);
  const std::uint32_t seen = pool.tick.load(std::memory_order_seq_cst);
  if (starved()) pool.tick.wait(seen, std::memory_order_seq_cst);
  pool.idle.fetch_sub(1, std::memory_order_seq_cst);
}

void help(int id) {
  pool.active.fetch_add(1, std::memory_order_seq_cst);
  if (pool.open.load(std::memory_order_seq_cst) && id < pool.helpers) {
    auto since = std::chrono::steady_clock::now();
    for (int spins = 0; pool.open.load(std::memory_order_relaxed);) {
      if (make_one()) {
        spins = 0;
        continue;
      }
      // Nothing left to claim and nothing more to come: waiting on here would
      // only spin until the drawing thread uses the last items.
      if (pool.ending.load(std::memory_order_acquire) &&
          pool.next.load(std::memory_order_relaxed) >= pool.listed.load(std::memory_order_relaxed))
        break;
      pause();
      if (++spins % 64 == 0) {
        if (spins == 64) since = std::chrono::steady_clock::now();
        else if (std::chrono::steady_clock::now() - since > starve_time) {
          sleep_while_starved();
          spins = 0;
        }
      }
    }
  }
  pool.active.fetch_sub(1, std::memory_order_release);
}

void wake_starved() {
  pool.tick.fetch_add(1, std::memory_order_seq_cst);
  pool.tick.notify_all();
}

// True when the generation moves on from seen within watch_time.
bool watch(std::uint64_t seen) {
  const auto until = std::chrono::steady_clock::now() + watch_time;
  for (int spins = 0;; ++spins) {
    if (pool.generation.load(std::memory_order_acquire) != seen) return true;
    if (pool.stopping.load(std::memory_order_relaxed)) return false;
    if (spins % 64 == 63 && std::chrono::steady_clock::now() > until) return false;
    pause();
  }
}

// seen: the generation when the thread was started.
void worker_main(int id, std::uint64_t seen) {
  for (;;) {
    if (!watch(seen)) {
      std::unique_lock<std::mutex> lock(pool.mutex);
      ++pool.sleepers;
      pool.wake.wait(lock, [&] {
        return pool.stopping.load(std::memory_order_relaxed) ||
               pool.generation.load(std::memory_order_relaxed) != seen;
      });
      --pool.sleepers;
      if (pool.stopping.load(std::memory_order_relaxed)) return;
    }
    seen = pool.generation.load(std::memory_order_acquire);
    help(id);
  }
}

Pool::~Pool() {
  if (started == 0) return;
  {
    std::lock_guard<std::mutex> lock(mutex);
    stopping.store(true);
  }
  wake.notify_all();
  for (int i = 0; i < started; ++i) threads[i].join();
}

// fork() copies only the calling thread: the child forgets the parent's workers
// (without touching their handles) and shares no more work.
void forget_workers_in_child() {
  for (int i = 0; i < pool.started; ++i) new (&pool.threads[i]) std::thread();
  pool.started = 0;
  forked_child = true;
}

void start_helpers(int helpers) {
  if (pool.started >= helpers) return;
  if (pool.started == 0) pthread_atfork(nullptr, nullptr, forget_workers_in_child);
  // Workers take no signal (they inherit this mask): one sent to the process
  // reaches a thread of the program's own, where its handlers, and the file
  // routines' guards around naming a file, expect it.
  sigset_t all, previous;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &previous);
  for (; pool.started < helpers; ++pool.started)
    pool.threads[pool.started] = std::thread(worker_main, pool.started, pool.generation.load());
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

// Closes the loop to the workers and waits until none is inside it.
void close_loop() {
  if (!pool.shared) return;
  pool.shared = false;
  pool.open.store(false, std::memory_order_seq_cst);
  wake_starved();
  for (int spins = 0; pool.active.load(std::memory_order_seq_cst) != 0;) back_off(spins);
}

// Uses the oldest listed item, making items meanwhile until it is made. A failed
// use closes the loop at once: no worker makes anything after it.
void use_oldest() {
  const std::int64_t k = pool.used++;
  const int slot = static_cast<int>(k % pool.window);
  for (int spins = 0; pool.made[slot].load(std::memory_order_acquire) != serial_of(k);)
    if (make_one()) spins = 0;
    else back_off(spins);
  if (!pool.use(pool.context, slot)) {
    pool.failed = true;
    close_loop();
  }
}

int clamp_threads(int n) { return n < 1 ? 1 : n > worker_thread_limit ? worker_thread_limit : n; }

}  // namespace

void set_worker_threads(int n) { setting = clamp_threads(n); }
int worker_threads() { return setting; }
// The CPUs this process may run on (taskset, cgroup cpusets), not the machine's:
// more threads than those only queue for them. The machine's count when the
// affinity mask does not fit a fixed cpu_set_t (over 1024 CPUs).
int hardware_threads() {
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  if (sched_getaffinity(0, sizeof allowed, &allowed) == 0) return clamp_threads(CPU_COUNT(&allowed));
  return clamp_threads(static_cast<int>(std::thread::hardware_concurrency()));
}

void ordered_begin(int window, MakeFn make, UseFn use, void* context, OnStop on_stop) {
  pool.stops = on_stop == OnStop::end;
  pool.make = make;
  pool.use = use;
  pool.context = context;
  pool.window = window < 1 ? 1 : window > ordered_window_limit ? ordered_window_limit : window;
  pool.first = pool.serials + 1;
  pool.listed.store(0, std::memory_order_relaxed);
  pool.next.store(0, std::memory_order_relaxed);
  pool.ending.store(false, std::memory_order_relaxed);
  pool.used = 0;
  pool.failed = false;
  pool.helpers = setting - 1;
  pool.shared = pool.helpers > 0 && !forked_child;
  if (!pool.shared) return;
  start_helpers(pool.helpers);
  bool sleeping;
  {
    std::lock_guard<std::mutex> lock(pool.mutex);
    pool.open.store(true, std::memory_order_seq_cst);
    pool.generation.store(pool.generation.load(std::memory_order_relaxed) + 1, std::memory_order_release);
    sleeping = pool.sleepers > 0;
  }
  if (sleeping) pool.wake.notify_all();
}

int ordered_slot() {
  const std::int64_t k = pool.listed.load(std::memory_order_relaxed);
  if (pool.shared)
    while (pool.used <= k - pool.window && !pool.failed) use_oldest();
  return static_cast<int>(k % pool.window);
}

bool ordered_list() {
  if (pool.failed) return false;
  if (pool.stops && drawing_stop_requested()) {  // ends the loop as a failed use does
    pool.failed = true;
    close_loop();
    return false;
  }
  const std::int64_t k = pool.listed.load(std::memory_order_relaxed);
  if (!pool.shared) {  // one thread
    const int slot = static_cast<int>(k % pool.window);
    pool.listed.store(k + 1, std::memory_order_relaxed);
    pool.used = k + 1;
    pool.make(pool.context, slot);
    pool.failed = !pool.use(pool.context, slot);
    return !pool.failed;
  }
  pool.listed.store(k + 1, std::memory_order_seq_cst);
  if (pool.idle.load(std::memory_order_seq_cst) > 0 &&
      k + 1 - pool.next.load(std::memory_order_relaxed) >= wake_backlog)
    wake_starved();
  // Use what is already made, without waiting, so that the window stays open.
  while (pool.used <= k && !pool.failed &&
         pool.made[pool.used % pool.window].load(std::memory_order_acquire) == serial_of(pool.used))
    use_oldest();
  return !pool.failed;
}

bool ordered_end() {
  const std::int64_t listed = pool.listed.load(std::memory_order_relaxed);
  pool.ending.store(true, std::memory_order_release);
  while (pool.shared && pool.used < listed) use_oldest();
  close_loop();
  pool.serials += static_cast<std::uint64_t>(listed);
  return !pool.failed;
}

}  // namespace surfkit
