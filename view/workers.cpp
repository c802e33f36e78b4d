// workers.cpp: the setting and the small fixed pool behind parallel_for.
#include <surfkit/view/workers.h>

#include <pthread.h>
#include <sched.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <new>
#include <thread>


namespace surfkit {

namespace {

// One job at a time: the drawing thread publishes it under the mutex, the helpers
// it names claim indices from `next`, and the last helper to finish wakes the
// drawing thread, which takes part in the job meanwhile.
struct Pool {
  std::mutex mutex;
  std::condition_variable wake;  // helpers wait here for a new generation
  std::condition_variable done;  // the drawing thread waits here for busy == 0
  std::thread threads[worker_thread_limit - 1];
  int started = 0;  // threads[0 .. started) run worker_main

  // The job of the current generation, written under the mutex.
  unsigned long generation = 0;
  int helpers = 0;  // threads[0 .. helpers) take part
  int busy = 0;     // helpers not yet through it
  IndexBody body = nullptr;
  void* context = nullptr;
  int count = 0;
  std::atomic<int> next{0};
  bool stopping = false;
  bool in_flight = false;  // a started job not yet finished (the drawing thread's own)

  ~Pool();
};

Pool pool;
int setting = 1;
bool forked_child = false;  // in a child of fork(): the workers are the parent's

void run_claimed(IndexBody body, void* context, int count) {
  for (int i; (i = pool.next.fetch_add(1, std::memory_order_relaxed)) < count;) body(context, i);
}

// seen: the generation when the thread was started, between jobs.
void worker_main(int id, unsigned long seen) {
  std::unique_lock<std::mutex> lock(pool.mutex);
  for (;;) {
    pool.wake.wait(lock, [&] { return pool.stopping || pool.generation != seen; });
    if (pool.stopping) return;
    seen = pool.generation;
    if (id >= pool.helpers) continue;  // a job for fewer threads than are started
    IndexBody body = pool.body;
    void* context = pool.context;
    const int count = pool.count;
    lock.unlock();
    run_claimed(body, context, count);
    lock.lock();
    if (--pool.busy == 0) pool.done.notify_one();
  }
}

Pool::~Pool() {
  if (started == 0) return;
  {
    std::lock_guard<std::mutex> lock(mutex);
    stopping = true;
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
  if (pool.started == 0) pthread_atfork(nullptr, nullptr, forget_workers_in_child);
  for (; pool.started < helpers; ++pool.started)
    pool.threads[pool.started] = std::thread(worker_main, pool.started, pool.generation);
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

void parallel_start(int count, IndexBody body, void* context) {
  parallel_finish();  // one job at a time
  const int helpers = (setting < count ? setting : count) - 1;
  if (helpers < 1 || forked_child) {
    for (int i = 0; i < count; ++i) body(context, i);
    return;
  }
  start_helpers(helpers);
  {
    std::lock_guard<std::mutex> lock(pool.mutex);
    pool.body = body;
    pool.context = context;
    pool.count = count;
    pool.helpers = helpers;
    pool.busy = helpers;
    pool.next.store(0, std::memory_order_relaxed);
    ++pool.generation;
  }
  pool.in_flight = true;
  pool.wake.notify_all();
}

void parallel_finish() {
  if (!pool.in_flight) return;
  pool.in_flight = false;
  run_claimed(pool.body, pool.context, pool.count);
  std::unique_lock<std::mutex> lock(pool.mutex);
  pool.done.wait(lock, [] { return pool.busy == 0; });
}

void parallel_for(int count, IndexBody body, void* context) {
  parallel_start(count, body, context);
  parallel_finish();
}

}  // namespace surfkit
