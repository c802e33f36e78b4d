// workers_test.cpp: the worker-thread setting and parallel_for.
#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "support/fixtures.h"
#include <surfkit/view/workers.h>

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

TEST_F(WorkersTest, OneThreadRunsInOrderOnTheCaller) {
  std::vector<int> order;
  auto body = [&](int i) { order.push_back(i); };
  surfkit::parallel_for(5, body);
  EXPECT_EQ((std::vector<int>{0, 1, 2, 3, 4}), order);
}

TEST_F(WorkersTest, ManyCallsInARowWithGrowingAndShrinkingSettings) {
  // Threads started after earlier jobs take only later ones; a smaller setting
  // uses only some of the started threads. (Runs first of the pool's tests, so
  // the pool grows here one thread at a time.)
  long total = 0;
  for (int round = 0; round < 2000; ++round) {
    surfkit::set_worker_threads(2 + round % 7);
    std::atomic<long> sum{0};
    auto body = [&](int i) { sum.fetch_add(i); };
    surfkit::parallel_for(64, body);
    total += sum.load();
  }
  EXPECT_EQ(2000L * (63 * 64 / 2), total);
}

TEST_F(WorkersTest, EveryIndexRunsExactlyOnce) {
  // Settings above, below and at the index count; counts of none, one and many.
  for (int threads : {2, 3, 8, surfkit::worker_thread_limit}) {
    surfkit::set_worker_threads(threads);
    for (int count : {0, 1, 2, 7, 1000}) {
      SCOPED_TRACE(testing::Message() << threads << " threads, " << count << " indices");
      std::vector<std::atomic<int>> runs(count);
      auto body = [&](int i) { runs[i].fetch_add(1); };
      surfkit::parallel_for(count, body);
      for (int i = 0; i < count; ++i) ASSERT_EQ(1, runs[i].load()) << i;
    }
  }
}

TEST_F(WorkersTest, ForkedChildStillRunsEveryIndex) {
  surfkit::set_worker_threads(4);
  std::atomic<int> warm{0};
  auto start = [&](int) { warm.fetch_add(1); };
  surfkit::parallel_for(16, start);  // the parent's workers are running
  const int status = surfkit_test::run_with_file_size_limit(1 << 20, [] {
    std::atomic<int> ran{0};
    auto body = [&](int) { ran.fetch_add(1); };
    surfkit::parallel_for(100, body);
    return ran.load() == 100 ? 0 : 1;
  });
  EXPECT_EQ(0, status);
}

}  // namespace
