// workers_test.cpp: the worker-thread setting and the ordered loop.
#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <chrono>
#include <thread>
#include <vector>

#include "support/fixtures.h"
#include <surfkit/platform/ordered_loop.h>
#include <surfkit/platform/workers.h>

namespace {

class WorkersTest : public ::testing::Test {
 protected:
  void TearDown() override { surfkit::set_worker_threads(1); }
};

TEST_F(WorkersTest, SettingStartsAtOneAndIsClamped) {
  EXPECT_EQ(1, surfkit::worker_threads());
  const int cases[][2] = {{0, 1}, {-3, 1}, {1, 1}, {4, 4}, {surfkit::worker_thread_limit + 5, surfkit::worker_thread_limit}};
  for (const auto& c : cases) {
    surfkit::set_worker_threads(c[0]);
    EXPECT_EQ(c[1], surfkit::worker_threads()) << c[0];
  }
  EXPECT_GE(surfkit::hardware_threads(), 1);
  EXPECT_LE(surfkit::hardware_threads(), surfkit::worker_thread_limit);
}

// A loop over `count` items through a window of slots: item k's input is k, its
// make writes k + 1 beside it, its use checks what it finds in its slot.
struct Loop {
  int window;
  std::thread::id caller = std::this_thread::get_id();
  std::vector<int> input, output;         // per slot
  std::vector<std::atomic<int>> made;     // per item: how often it was made
  std::vector<int> used;                  // items in the order they were used
  std::vector<int> events;                // one thread: k for make(k), -1 - k for use(k)
  int stop_at = -1;                       // the use of this item fails
  bool sound = true;                      // every use on the caller, after its make, with its own values
  bool record_events = false;
  std::atomic<int> inside{0};             // makes running now

  Loop(int count, int window) : window(window), input(window), output(window), made(count) {}

  void make(int slot) {
    const int k = input[slot];
    ++inside;
    output[slot] = k + 1;
    made[k].fetch_add(1);
    if (record_events) events.push_back(k);
    --inside;
  }
  bool use(int slot) {
    const int k = input[slot];
    if (std::this_thread::get_id() != caller || output[slot] != k + 1 || made[k].load() != 1) sound = false;
    used.push_back(k);
    if (record_events) events.push_back(-1 - k);
    return k != stop_at;
  }

  // The listing, as a routine would run it; true when the loop reports every item used.
  bool run() {
    int next = 0;
    return surfkit::ordered_loop(
        window,
        [&](int slot) {
          if (next == static_cast<int>(made.size())) return false;
          input[slot] = next++;
          return true;
        },
        [&](int slot) { make(slot); }, [&](int slot) { return use(slot); });
  }

  long total_made() const {
    long n = 0;
    for (const auto& m : made) n += m.load();
    return n;
  }
};

TEST_F(WorkersTest, OneThreadMakesAndUsesEachItemAsItIsListed) {
  Loop l(3, 2);
  l.record_events = true;
  EXPECT_TRUE(l.run());
  EXPECT_TRUE(l.sound);
  EXPECT_EQ((std::vector<int>{0, -1, 1, -2, 2, -3}), l.events);
}

TEST_F(WorkersTest, EveryItemIsMadeOnceAndUsedInOrderAfterItsMake) {
  // Settings above, below and at the item count; counts of none, one and many;
  // windows of one slot, a few, and the most.
  for (int threads : {1, 2, 3, 8, surfkit::worker_thread_limit}) {
    surfkit::set_worker_threads(threads);
    for (int count : {0, 1, 2, 7, 5000}) {
      for (int window : {1, 3, surfkit::ordered_window_limit}) {
        SCOPED_TRACE(testing::Message() << threads << " threads, " << count << " items, window " << window);
        Loop l(count, window);
        EXPECT_TRUE(l.run());
        EXPECT_TRUE(l.sound);
        ASSERT_EQ(static_cast<size_t>(count), l.used.size());
        for (int k = 0; k < count; ++k) {
          ASSERT_EQ(k, l.used[k]);
          ASSERT_EQ(1, l.made[k].load()) << k;
        }
      }
    }
  }
}

TEST_F(WorkersTest, FailedUseEndsTheLoopAndNoMakeRunsAfterIt) {
  for (int threads : {1, 4}) {
    surfkit::set_worker_threads(threads);
    for (int stop : {0, 40, 4999}) {
      SCOPED_TRACE(testing::Message() << threads << " threads, the use of item " << stop << " fails");
      Loop l(5000, 64);
      l.stop_at = stop;
      EXPECT_FALSE(l.run());
      EXPECT_TRUE(l.sound);
      ASSERT_EQ(static_cast<size_t>(stop + 1), l.used.size());
      for (int k = 0; k <= stop; ++k) ASSERT_EQ(k, l.used[k]);
      // The slots are the caller's again once the loop has ended: no make is
      // running, and none starts later, while the workers go on to the next loop.
      EXPECT_EQ(0, l.inside.load());
      const long made_then = l.total_made();
      Loop next(5000, 64);
      EXPECT_TRUE(next.run());
      EXPECT_EQ(made_then, l.total_made());
      if (threads == 1) {
        EXPECT_EQ(stop + 1, made_then);  // one thread makes no item it does not use
      }
    }
  }
}

// Item 0 waits until another thread has made item 1: only a loop that shares
// its items gets past it (a timeout keeps a failing loop from hanging).
TEST_F(WorkersTest, MakesRunOnSeveralThreadsAtOnce) {
  surfkit::set_worker_threads(2);
  static std::atomic<bool> one_made, waited_out;
  static std::thread::id maker[2];
  one_made = waited_out = false;
  auto make = [](int slot) {
    maker[slot] = std::this_thread::get_id();
    if (slot == 1) {
      one_made.store(true);
      return;
    }
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!one_made.load())
      if (std::chrono::steady_clock::now() > until) {
        waited_out.store(true);
        return;
      }
  };
  int listed = 0;
  EXPECT_TRUE(surfkit::ordered_loop(2, [&](int) { return listed++ < 2; }, make, [](int) { return true; }));
  EXPECT_FALSE(waited_out.load());
  EXPECT_NE(maker[0], maker[1]);
}

// A signal sent to the process never lands on a worker: they block every one.
TEST_F(WorkersTest, WorkersBlockEverySignal) {
  surfkit::set_worker_threads(4);
  static std::atomic<int> on_workers, unblocked;
  static std::thread::id drawing;
  on_workers = unblocked = 0;
  drawing = std::this_thread::get_id();
  // The drawing thread's makes wait for a worker's (a timeout keeps a failing
  // loop from hanging), so the workers take items.
  auto make = [](int) {
    if (std::this_thread::get_id() == drawing) {
      const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      while (on_workers.load() == 0 && std::chrono::steady_clock::now() < until) {
      }
      return;
    }
    ++on_workers;
    sigset_t mask;
    pthread_sigmask(SIG_BLOCK, nullptr, &mask);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGXFSZ, SIGUSR1})
      if (!sigismember(&mask, signal)) ++unblocked;
  };
  int listed = 0;
  EXPECT_TRUE(surfkit::ordered_loop(64, [&](int) { return listed++ < 256; }, make, [](int) { return true; }));
  ASSERT_GT(on_workers.load(), 0);
  EXPECT_EQ(unblocked.load(), 0);
  sigset_t mask;
  pthread_sigmask(SIG_BLOCK, nullptr, &mask);
  EXPECT_FALSE(sigismember(&mask, SIGINT)) << "the drawing thread's mask is its own";
}

TEST_F(WorkersTest, ManyLoopsInARowWithChangingSettings) {
  // More and fewer threads from loop to loop, and loops with fewer items than threads.
  for (int round = 0; round < 2000; ++round) {
    surfkit::set_worker_threads(2 + round % 7);
    const int count = round % 5 == 0 ? 3 : 64;
    Loop l(count, 16);
    ASSERT_TRUE(l.run());
    ASSERT_TRUE(l.sound);
    ASSERT_EQ(static_cast<size_t>(count), l.used.size()) << round;
  }
}

TEST_F(WorkersTest, ForkedChildStillMakesAndUsesEveryItem) {
  surfkit::set_worker_threads(4);
  Loop warm(16, 4);
  warm.run();  // the parent's workers are running
  const int status = surfkit_test::run_with_file_size_limit(1 << 20, [] {
    Loop l(100, 8);
    const bool whole = l.run();
    bool in_order = l.used.size() == 100;
    for (int k = 0; in_order && k < 100; ++k) in_order = l.used[k] == k && l.made[k].load() == 1;
    return whole && l.sound && in_order ? 0 : 1;
  });
  EXPECT_EQ(0, status);
}

}  // namespace
