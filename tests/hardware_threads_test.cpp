// hardware_threads_test.cpp: the thread count a program asks for follows the CPUs
// the process may run on (taskset, cpusets), not the machine's.
#include <gtest/gtest.h>

#include <sched.h>

#include <surfkit/platform/workers.h>

namespace {

// Restores the test process's affinity mask however the test ends.
class HardwareThreadsTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(0, sched_getaffinity(0, sizeof saved_, &saved_)); }
  void TearDown() override { sched_setaffinity(0, sizeof saved_, &saved_); }

  // The first `count` CPUs of the saved mask, made the process's mask.
  int restrict_to(int count) {
    cpu_set_t mask;
    CPU_ZERO(&mask);
    int taken = 0;
    for (int cpu = 0; cpu < CPU_SETSIZE && taken < count; ++cpu) {
      if (CPU_ISSET(cpu, &saved_)) {
        CPU_SET(cpu, &mask);
        ++taken;
      }
    }
    EXPECT_EQ(0, sched_setaffinity(0, sizeof mask, &mask));
    return taken;
  }

  cpu_set_t saved_;
};

TEST_F(HardwareThreadsTest, CountsTheCpusOfTheAffinityMask) {
  const int allowed = CPU_COUNT(&saved_);
  EXPECT_EQ(allowed < surfkit::worker_thread_limit ? allowed : surfkit::worker_thread_limit,
            surfkit::hardware_threads());
  for (int count : {1, 2}) {
    const int taken = restrict_to(count);
    EXPECT_EQ(taken, surfkit::hardware_threads()) << count << " CPUs asked for";
  }
}

}  // namespace
