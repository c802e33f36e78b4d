// Failure reasons: the text a program prints, kept per thread until the next failure.
#include <surfkit/view/failure.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <thread>

#include <gtest/gtest.h>

namespace surfkit {
namespace {

// Each call replaces the reason before it, and the text is built from the parts given: routine,
// what went wrong, file, system text.
TEST(FailureTest, ReasonNamesRoutineFileAndSystemText) {
  clear_failure();
  EXPECT_STREQ(failure_reason(), "");
  set_failure("render_two_surfaces", "cannot create", "2SUP1.DAT", EACCES);
  EXPECT_EQ(std::string(failure_reason()),
            std::string("render_two_surfaces: cannot create 2SUP1.DAT: ") + std::strerror(EACCES));
  // An error code of 0 leaves out the system text and the colon before it.
  set_failure("load_settings", "no usable view in", "A.CFG", 0);
  EXPECT_STREQ(failure_reason(), "load_settings: no usable view in A.CFG");
  // With a null file name the reason ends right after the message, with no trailing space.
  set_failure("init_graphics", "no frame buffer", nullptr, 0);
  EXPECT_STREQ(failure_reason(), "init_graphics: no frame buffer");
}

TEST(FailureTest, LongNamesAreCutNotOverrun) {
  const std::string name(3 * kFailureReasonSize, 'n');
  set_failure("save_image", "cannot create", name.c_str(), ENOSPC);
  // One place of the buffer goes to the terminating zero, so a cut reason is one character shorter
  // than the buffer.
  EXPECT_EQ(std::strlen(failure_reason()), static_cast<std::size_t>(kFailureReasonSize - 1));
}

TEST(FailureTest, EachThreadKeepsItsOwn) {
  set_failure("save_image", "cannot create", "MAIN.IMG", 0);
  std::string seen_by_other;
  std::thread other([&] {
    // Read before this thread sets a reason of its own: an empty string here shows that the main
    // thread's failure does not reach it.
    seen_by_other = failure_reason();
    set_failure("save_image", "cannot create", "OTHER.IMG", 0);
  });
  // The join must come before the checks, since it makes seen_by_other readable here and puts the
  // other thread's failure before the last comparison.
  other.join();
  EXPECT_EQ(seen_by_other, "");
  EXPECT_STREQ(failure_reason(), "save_image: cannot create MAIN.IMG");
}

}  // namespace
}  // namespace surfkit
