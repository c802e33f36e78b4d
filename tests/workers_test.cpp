// workers_test.cpp: the worker-thread setting and the ordered loop.
#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <chrono>
#include <thread>
#include <vector>

#include "support/fixtures.h"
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

  Loop(int count, int window) : window(window), input(window), output(window), made(count) {}

  static void make(void* c, int slot) {
    Loop& l = *static_cast<Loop*>(c);
    const int k = l.input[slot];
    l.output[slot] = k + 1;
    l.made[k].fetch_add(1);
    if (l.record_events) l.events.push_back(k);
  }
  static bool use(void* c, int slot) {
    Loop& l = *static_cast<Loop*>(c);
    const int k = l.input[slot];
    if (std::this_thread::get_id() != l.caller || l.output[slot] != k + 1 || l.made[k].load() != 1)
      l.sound = false;
    l.used.push_back(k);
    if (l.record_events) l.events.push_back(-1 - k);
    return k != l.stop_at;
  }

  // The listing, as a routine would run it; true when ordered_end reports every item used.
  bool run() {
    surfkit::ordered_begin(window, make, use, this);
    for (int k = 0; k < static_cast<int>(made.size()); ++k) {
      input[surfkit::ordered_slot()] = k;
      if (!surfkit::ordered_list()) break;
    }
    return surfkit::ordered_end();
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
      // The slots are the caller's again once the loop has ended: nothing is made later.
      const long made_then = l.total_made();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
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
  auto make = [](void*, int slot) {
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
  auto use = [](void*, int) { return true; };
  surfkit::ordered_begin(2, make, use, nullptr);
  for (int k = 0; k < 2; ++k) {
    surfkit::ordered_slot();
    surfkit::ordered_list();
  }
  EXPECT_TRUE(surfkit::ordered_end());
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
  auto make = [](void*, int) {
    std::this_thread::sleep_for(std::chrono::microseconds(200));  // long enough for workers to take items
    if (std::this_thread::get_id() == drawing) return;
    ++on_workers;
    sigset_t mask;
    pthread_sigmask(SIG_BLOCK, nullptr, &mask);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGXFSZ, SIGUSR1})
      if (!sigismember(&mask, signal)) ++unblocked;
  };
  auto use = [](void*, int) { return true; };
  surfkit::ordered_begin(64, make, use, nullptr);
  for (int k = 0; k < 256; ++k) {
    surfkit::ordered_slot();
    surfkit::ordered_list();
  }
  EXPECT_TRUE(surfkit::ordered_end());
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
