// fixtures.h: what many tests share: a scratch directory, a fresh headless
// screen, a fresh view, a child process under a file-size limit, and a recorder
// of the lines a routine draws.
#ifndef SURFKIT_TESTS_FIXTURES_H
#define SURFKIT_TESTS_FIXTURES_H

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include <surfkit/platform/graphics.h>
#include <surfkit/platform/graphics_local.h>
#include <surfkit/view/view_state.h>

namespace surfkit_test {

// A new empty directory that is the working directory for the test's length.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  const std::string& path() const { return path_; }

 private:
  std::string path_, previous_;
};

// TMPDIR set to path while it lives, then as it was (or unset again).
class ScopedTmpdir {
 public:
  explicit ScopedTmpdir(const std::string& path);
  ~ScopedTmpdir();
  ScopedTmpdir(const ScopedTmpdir&) = delete;
  ScopedTmpdir& operator=(const ScopedTmpdir&) = delete;

 private:
  std::string saved_;
  bool had_ = false;
};

// Headless graphics mode on a cleared screen, the view state at its start values.
class ScreenTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
};

// ScreenTest in a scratch working directory.
class FileTest : public ScreenTest {
 protected:
  ScratchDir dir;
};

// Runs body in a forked child whose files may grow to at most limit_bytes (writes
// beyond fail with EFBIG, SIGXFSZ ignored); returns the child's exit status, or
// -1 when it did not exit normally. body's result is the exit status.
int run_with_file_size_limit(long limit_bytes, const std::function<int()>& body);

// Runs body in a forked child with the default dispositions of SIGINT, SIGTERM,
// SIGHUP and SIGXFSZ, its files limited to limit_bytes (-1: no limit; a write
// beyond raises SIGXFSZ, which ends it); returns the child's raw wait status
// (WIFSIGNALED/WTERMSIG tell a signal's end), or -1 when it could not be run.
int run_with_default_signals(long limit_bytes, const std::function<int()>& body);

// The end points of every line() call while it lives.
struct RecordedLine {
  surfkit::Word x1, y1, x2, y2;
};
class LineRecorder {
 public:
  LineRecorder();
  ~LineRecorder();
  const std::vector<RecordedLine>& lines() const;
  void clear();
};

// Every pixel of the screen, row by row.
std::vector<unsigned char> screen_copy();
// Bytes of a file, empty when it cannot be read; size -1 when missing.
std::vector<unsigned char> read_file(const std::string& path);
long file_size(const std::string& path);
void write_file(const std::string& path, const std::vector<unsigned char>& bytes);

}  // namespace surfkit_test

#endif
