// The stream layer: positioned reads and writes through its page cache agree
// with a plain in-memory copy of the file, failures are reported, and only
// regular files open.
#include <surfkit/files/stream.h>
#include <surfkit/files/stream_local.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <string>
#include <thread>
#include <random>
#include <vector>

#include "support/fixtures.h"

namespace {

using surfkit::FileStream;
using surfkit_test::read_file;
using surfkit_test::write_file;

class StreamTest : public ::testing::Test {
 protected:
  surfkit_test::ScratchDir dir;
};

std::vector<unsigned char> pattern(std::size_t n, unsigned seed) {
  std::vector<unsigned char> bytes(n);
  std::mt19937 rng(seed);
  for (auto& b : bytes) b = static_cast<unsigned char>(rng());
  return bytes;
}

// Sequential writes in odd-sized pieces, several times the cache, reach the file whole.
TEST_F(StreamTest, SequentialWriteReachesTheFile) {
  const std::vector<unsigned char> want = pattern(5 * surfkit::stream_buffer_bytes + 123, 1);
  FileStream* s = surfkit::stream_open("seq.bin", "wb");
  ASSERT_NE(s, nullptr);
  for (std::size_t at = 0; at < want.size();) {
    const std::size_t n = std::min<std::size_t>(37 + at % 1000, want.size() - at);
    ASSERT_EQ(surfkit::stream_write(s, want.data() + at, n), n);
    at += n;
  }
  EXPECT_EQ(surfkit::stream_close(s), 1);
  EXPECT_EQ(read_file("seq.bin"), want);

  // Read back one byte at a time, then past the end.
  s = surfkit::stream_open("seq.bin", "rb");
  ASSERT_NE(s, nullptr);
  std::vector<unsigned char> got(want.size());
  for (auto& b : got) ASSERT_EQ(surfkit::stream_read(s, &b, 1), 1u);
  unsigned char extra;
  EXPECT_EQ(surfkit::stream_read(s, &extra, 1), 0u);
  EXPECT_FALSE(surfkit::stream_failed(s));
  EXPECT_EQ(surfkit::stream_close(s), 1);
  EXPECT_EQ(got, want);
}

// Random positioned reads and writes, many crossing page and cache boundaries and
// some past the end (leaving a hole), some many pages long, against a model of the
// file; now and then, once flushed, reads at an offset that leave the stream alone.
TEST_F(StreamTest, PositionedReadWriteMatchesModel) {
  std::vector<unsigned char> model = pattern(200000, 2);
  write_file("rw.bin", model);
  FileStream* s = surfkit::stream_open("rw.bin", "r+b");
  ASSERT_NE(s, nullptr);
  std::mt19937 rng(3);
  for (int op = 0; op < 4000; ++op) {
    const std::int64_t at = static_cast<std::int64_t>(rng() % (model.size() + 3000));
    // Long ones pass the held pages; some longer than the cache go straight to the file.
    const std::size_t n = 1 + rng() % (op % 20 == 0 ? 3 * surfkit::stream_buffer_bytes : op % 10 == 0 ? 60000 : 100);
    if (op % 50 == 0) {
      ASSERT_EQ(surfkit::stream_flush(s), 1);
      std::vector<unsigned char> got(n, 0xAA);
      const std::size_t expect_n =
          at >= static_cast<std::int64_t>(model.size()) ? 0 : std::min<std::size_t>(n, model.size() - at);
      ASSERT_EQ(surfkit::stream_read_at(s, at, got.data(), n), expect_n) << "op " << op;
      ASSERT_TRUE(std::equal(got.begin(), got.begin() + expect_n, model.begin() + at)) << "op " << op;
    }
    ASSERT_EQ(surfkit::stream_seek(s, at), 1);
    if (rng() % 2) {
      const std::vector<unsigned char> bytes = pattern(n, static_cast<unsigned>(op));
      ASSERT_EQ(surfkit::stream_write(s, bytes.data(), n), n);
      if (model.size() < at + n) model.resize(at + n, 0);
      std::copy(bytes.begin(), bytes.end(), model.begin() + at);
    } else {
      std::vector<unsigned char> got(n, 0xAA);
      const std::size_t expect_n =
          at >= static_cast<std::int64_t>(model.size()) ? 0 : std::min<std::size_t>(n, model.size() - at);
      ASSERT_EQ(surfkit::stream_read(s, got.data(), n), expect_n) << "op " << op;
      ASSERT_TRUE(std::equal(got.begin(), got.begin() + expect_n, model.begin() + at)) << "op " << op;
    }
  }
  EXPECT_EQ(surfkit::stream_close(s), 1);
  EXPECT_EQ(read_file("rw.bin"), model);
}

// A write-only stream that goes back over what it wrote, with a gap in between.
TEST_F(StreamTest, WriteOnlyStreamRewritesAndLeavesHoles) {
  FileStream* s = surfkit::stream_open("wo.bin", "wb");
  ASSERT_NE(s, nullptr);
  const unsigned char a[3] = {1, 2, 3}, b[2] = {9, 8}, c[1] = {7};
  surfkit::stream_write(s, a, 3);
  surfkit::stream_seek(s, 10);
  surfkit::stream_write(s, b, 2);
  surfkit::stream_seek(s, 1);  // overwrites inside the first run, apart from the cached second
  surfkit::stream_write(s, c, 1);
  EXPECT_EQ(surfkit::stream_close(s), 1);
  EXPECT_EQ(read_file("wo.bin"), (std::vector<unsigned char>{1, 7, 3, 0, 0, 0, 0, 0, 0, 0, 9, 8}));
}

// "wb" empties an existing file; writes through "rb" are refused.
TEST_F(StreamTest, ModesEmptyAndRefuse) {
  write_file("m.bin", pattern(100, 4));
  FileStream* s = surfkit::stream_open("m.bin", "wb");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(surfkit::stream_close(s), 1);
  EXPECT_EQ(surfkit_test::file_size("m.bin"), 0);

  write_file("m.bin", pattern(100, 4));
  s = surfkit::stream_open("m.bin", "rb");
  ASSERT_NE(s, nullptr);
  const unsigned char byte = 1;
  EXPECT_EQ(surfkit::stream_write(s, &byte, 1), 0u);
  EXPECT_TRUE(surfkit::stream_failed(s));
  EXPECT_EQ(surfkit::stream_error(s), EBADF);
  surfkit::stream_close(s);
  EXPECT_EQ(read_file("m.bin"), pattern(100, 4));
}

// A refused open leaves its reason in errno.
TEST_F(StreamTest, OnlyRegularFilesOpen) {
  ASSERT_EQ(mkdir("sub", 0755), 0);
  for (const char* mode : {"rb", "r+b", "wb"}) {
    SCOPED_TRACE(mode);
    errno = 0;
    EXPECT_EQ(surfkit::stream_open("sub", mode), nullptr);
    EXPECT_EQ(errno, EISDIR);
  }
  for (const char* mode : {"rb", "r+b"}) {
    SCOPED_TRACE(mode);
    errno = 0;
    EXPECT_EQ(surfkit::stream_open("missing.bin", mode), nullptr);
    EXPECT_EQ(errno, ENOENT);
  }
}

// A fixed pool of eight: the ninth open fails until one is closed.
TEST_F(StreamTest, NinthOpenStreamFails) {
  FileStream* open[8];
  for (int k = 0; k < 8; ++k) {
    open[k] = surfkit::stream_open(("f" + std::to_string(k)).c_str(), "wb");
    ASSERT_NE(open[k], nullptr) << k;
  }
  errno = 0;
  EXPECT_EQ(surfkit::stream_open("f8", "wb"), nullptr);
  EXPECT_EQ(errno, EMFILE);
  EXPECT_EQ(surfkit_test::file_size("f8"), -1);  // nothing was created either
  EXPECT_EQ(surfkit::stream_close(open[3]), 1);
  FileStream* again = surfkit::stream_open("f8", "wb");
  EXPECT_NE(again, nullptr);
  surfkit::stream_close(again);
  for (int k = 0; k < 8; ++k) {
    if (k != 3) surfkit::stream_close(open[k]);
  }
}

TEST_F(StreamTest, FailNextOpensCountsOneMode) {
  write_file("x.bin", {1, 2, 3});
  surfkit::stream_fail_next_opens("r+b", 2);
  FileStream* other = surfkit::stream_open("x.bin", "rb");
  EXPECT_NE(other, nullptr);
  surfkit::stream_close(other);
  EXPECT_EQ(surfkit::stream_open("x.bin", "r+b"), nullptr);
  EXPECT_EQ(surfkit::stream_open("x.bin", "r+b"), nullptr);
  FileStream* third = surfkit::stream_open("x.bin", "r+b");
  EXPECT_NE(third, nullptr);
  surfkit::stream_close(third);
}

// Under a file-size limit the cached bytes fail when they reach the file. A
// write larger than the cache sees it at once (fewer bytes accepted); a small
// one only at stream_close. The file keeps the bytes up to the limit.
TEST_F(StreamTest, WriteFailureUnderSizeLimitIsReported) {
  constexpr long limit = 10000;
  struct Case {
    const char* name;
    std::size_t bytes;
    bool short_write;  // whether stream_write itself must come back short
  };
  const Case cases[] = {{"larger_than_cache", 3 * surfkit::stream_buffer_bytes, true},
                        {"inside_cache", 2 * limit, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<unsigned char> bytes = pattern(c.bytes, 5);
    const int status = surfkit_test::run_with_file_size_limit(limit, [&] {
      FileStream* s = surfkit::stream_open("big.bin", "wb");
      if (!s) return 10;
      const std::size_t accepted = surfkit::stream_write(s, bytes.data(), bytes.size());
      if (c.short_write && (accepted >= bytes.size() || surfkit::stream_error(s) != EFBIG)) return 11;
      if (!c.short_write && accepted != bytes.size()) return 12;
      errno = 0;
      if (surfkit::stream_close(s) != 0) return 13;
      return errno == EFBIG ? 0 : 14;  // the limit's reason, for the caller's failure
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(read_file("big.bin"), std::vector<unsigned char>(bytes.begin(), bytes.begin() + limit));
  }
}

}  // namespace

// The pool of streams is the process's: threads that open, read and close
// files at once each get a stream of their own and their own file's bytes.
TEST(StreamPoolTest, ThreadsOpeningAtOnceGetStreamsOfTheirOwn) {
  constexpr int threads = 4, rounds = 300;
  std::vector<std::string> paths;
  for (int t = 0; t < threads; ++t) {
    paths.push_back(::testing::TempDir() + "stream_thread_" + std::to_string(t));
    std::FILE* f = std::fopen(paths.back().c_str(), "wb");
    ASSERT_NE(f, nullptr);
    const std::string body(5000, static_cast<char>('a' + t));
    std::fwrite(body.data(), 1, body.size(), f);
    std::fclose(f);
  }
  std::atomic<int> faults{0};
  std::vector<std::thread> workers;
  for (int t = 0; t < threads; ++t)
    workers.emplace_back([&, t] {
      for (int r = 0; r < rounds; ++r) {
        surfkit::FileStream* s = surfkit::stream_open(paths[static_cast<std::size_t>(t)].c_str(), "rb");
        if (!s) {
          ++faults;
          continue;
        }
        unsigned char bytes[5000];
        const std::size_t got = surfkit::stream_read(s, bytes, sizeof bytes);
        if (got != sizeof bytes || std::count(bytes, bytes + got, static_cast<unsigned char>('a' + t)) != 5000) ++faults;
        if (surfkit::stream_close(s) != 1) ++faults;
      }
    });
  for (std::thread& w : workers) w.join();
  EXPECT_EQ(faults.load(), 0);
  for (const std::string& p : paths) std::remove(p.c_str());
}
