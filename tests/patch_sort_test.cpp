// The whole-file depth sort: byte for byte what the on-disk quicksort leaves,
// on small and large files, in memory and by runs, with and without ties and NaN.
#include <surfkit/render/patch_file.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>
#include <numeric>
#include <optional>
#include <random>
#include <string>
#include <sys/stat.h>
#include <vector>

#include <surfkit/files/codec.h>
#include "support/directory.h"
#include "support/fixtures.h"
#include <surfkit/platform/interrupt.h>
#include <surfkit/platform/workers.h>

namespace {

using surfkit::Real;
using surfkit::RecordIndex;
using surfkit_test::read_file;
using surfkit_test::write_file;
using Bytes = std::vector<unsigned char>;
using Keys = std::vector<Real>;

constexpr int rb = surfkit::patch_record_bytes;
// The records held in memory at once in these tests: files beyond it go by runs.
// Above twice the least piece a worker sorts, so that pieces are merged in memory too.
constexpr long runs_bound = 40000;
const Real nan = std::numeric_limits<Real>::quiet_NaN();
const Real inf = std::numeric_limits<Real>::infinity();

// Records with the given keys, each marked by its number so that a record out
// of place or torn shows in the bytes.
Bytes file_of(const Keys& keys) {
  Bytes bytes(keys.size() * rb);
  for (std::size_t k = 0; k < keys.size(); ++k) {
    surfkit::PatchRecord r = {};
    r.depth = keys[k];
    r.x0 = static_cast<surfkit::Word>(k & 0x7FFF);
    r.y0 = static_cast<surfkit::Word>(k >> 15);
    r.shade = Real(k) / 3;
    r.surface_id = static_cast<surfkit::Word>(1 + k % 2);
    unsigned char one[rb];
    surfkit::encode_patch(r, one);
    std::copy(one, one + rb, bytes.begin() + static_cast<long>(k * rb));
  }
  return bytes;
}

// Writes bytes to name, sorts them with sort, returns the file afterwards.
Bytes sorted_with(const Bytes& bytes, const char* name,
                  const std::function<void(surfkit::FileStream*, RecordIndex)>& sort) {
  write_file(name, bytes);
  surfkit::FileStream* file = surfkit::stream_open(name, "r+b");
  EXPECT_NE(file, nullptr);
  if (!file) return {};
  sort(file, static_cast<RecordIndex>(bytes.size() / rb));
  EXPECT_EQ(surfkit::stream_close(file), 1);
  return read_file(name);
}

Bytes quicksorted(const Bytes& bytes) {
  return sorted_with(bytes, "Q.DAT", [](surfkit::FileStream* f, RecordIndex n) { surfkit::quicksort_patches(f, 0, n - 1); });
}
Bytes fast_sorted(const Bytes& bytes) {
  return sorted_with(bytes, "F.DAT", [](surfkit::FileStream* f, RecordIndex n) { surfkit::sort_patches(f, n, runs_bound); });
}

// The records of bytes in ascending key order, for keys that are all distinct:
// the one order any correct sort gives them.
Bytes ascending(const Bytes& bytes, const Keys& keys) {
  std::vector<std::size_t> order(keys.size());
  std::iota(order.begin(), order.end(), 0);
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });
  Bytes out;
  for (std::size_t k : order) out.insert(out.end(), bytes.begin() + static_cast<long>(k * rb), bytes.begin() + static_cast<long>((k + 1) * rb));
  return out;
}

Keys random_keys(long n, unsigned seed, long distinct_values = 1L << 40) {
  std::mt19937_64 rng(seed);
  Keys keys;
  for (long k = 0; k < n; ++k) keys.push_back(Real(static_cast<long long>(rng() % distinct_values)) / 64);
  return keys;
}
Keys organ_pipe(long n) {
  Keys keys;
  for (long k = 0; k < n; ++k) keys.push_back(k < n / 2 ? Real(k) : Real(n - k) - Real(0.5));
  return keys;
}

class PatchSortTest : public surfkit_test::FileTest {
 protected:
  void SetUp() override {
    FileTest::SetUp();
    // The runs of large files go here: nothing may be left in it.
    ASSERT_EQ(mkdir("tmp", 0700), 0);
    tmpdir_.emplace(dir.path() + "/tmp");
  }
  void TearDown() override {
    EXPECT_TRUE(surfkit_test::directory_names("tmp").empty());
    tmpdir_.reset();
    FileTest::TearDown();
  }
  std::optional<surfkit_test::ScopedTmpdir> tmpdir_;
};

// Key sets on either side of the memory bound, each sorted by sort_patches and
// by the literal on-disk quicksort: the files must end byte for byte alike.
TEST_F(PatchSortTest, SameBytesAsTheQuicksort) {
  const long big = runs_bound * 2 + 777;  // three runs, the last one short
  auto with = [](Keys keys, std::initializer_list<std::pair<long, Real>> changes) {
    for (const auto& [at, key] : changes) keys[static_cast<std::size_t>(at)] = key;
    return keys;
  };
  Keys descending = random_keys(big, 5);
  std::sort(descending.rbegin(), descending.rend());
  struct Case {
    const char* name;
    Keys keys;
  };
  const Case cases[] = {
      {"empty", {}},
      {"one", {7}},
      {"two_swapped", {5, 3}},
      {"infinities_distinct", {inf, 2, -inf, 1}},
      {"signed_zeros_tie", {Real(0), Real(-0.0), 1, -1}},
      {"nan_among_distinct", {3, nan, 1, 2}},
      {"organ_pipe_in_memory", organ_pipe(6001)},
      {"random_in_memory", random_keys(runs_bound, 1)},
      {"many_ties_in_memory", random_keys(20000, 2, 50)},
      {"one_tie_in_memory", with(random_keys(20000, 3), {{19999, Real(-1)}, {7, Real(-1)}})},
      {"tie_across_pieces", with(random_keys(runs_bound, 12), {{3, Real(-4)}, {runs_bound - 3, Real(-4)}})},
      {"zeros_tie_across_pieces", with(random_keys(runs_bound, 13), {{5, Real(0)}, {runs_bound - 5, Real(-0.0)}})},
      {"random_by_runs", random_keys(big, 4)},
      {"descending_by_runs", descending},
      {"tie_across_runs", with(random_keys(big, 6), {{0, Real(-2)}, {big - 1, Real(-2)}})},
      {"tie_within_a_run", with(random_keys(big, 7), {{runs_bound + 1, Real(-3)}, {runs_bound + 9, Real(-3)}})},
      {"nan_in_last_run", with(random_keys(big, 8), {{big - 2, nan}})},
      {"many_ties_by_runs", random_keys(big, 9, 1000)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes before = file_of(c.keys);
    const Bytes quick = quicksorted(before);
    for (int threads : {1, 3}) {  // 3: pieces sorted on workers and merged
      SCOPED_TRACE(threads);
      surfkit::set_worker_threads(threads);
      const Bytes fast = fast_sorted(before);
      surfkit::set_worker_threads(1);
      ASSERT_EQ(fast.size(), before.size());
      EXPECT_TRUE(fast == quick) << "the bytes differ from the quicksort's";
    }
  }
}

// A drawing asked to stop does not cut the sort short: it rewrites the file in
// place, and a file left half sorted or half rewritten would be painted wrong.
TEST_F(PatchSortTest, DrawingStopLeavesTheFileSorted) {
  const long big = runs_bound * 2 + 777;
  for (long n : {runs_bound, big}) {
    SCOPED_TRACE(n);
    const Keys keys = random_keys(n, 14);
    const Bytes before = file_of(keys);
    surfkit::set_worker_threads(3);
    surfkit::request_drawing_stop();
    const Bytes fast = fast_sorted(before);
    surfkit::clear_drawing_stop();
    surfkit::set_worker_threads(1);
    EXPECT_TRUE(fast == ascending(before, keys));
  }
}

// The sort tells the painter where to start: the first record of the sorted file
// whose triangle (0, 1, 2) holds the whole screen, found as the records pass.
// The covering records here are marked by construction, nearest first at ranks
// beyond the sort's first write; by runs it does not look.
TEST_F(PatchSortTest, FindsTheFirstRecordThatHidesTheScreen) {
  auto with_covers = [](const Keys& keys, const std::vector<std::size_t>& covers) {
    Bytes bytes = file_of(keys);
    for (std::size_t k : covers) {
      surfkit::PatchRecord r;
      unsigned char(&one)[rb] = *reinterpret_cast<unsigned char(*)[rb]>(&bytes[k * rb]);
      surfkit::decode_patch(one, r);
      // x + y <= 4000 from (-1000, -1000): the 640 x 480 screen lies inside.
      r.x0 = -1000, r.y0 = -1000, r.x1 = 5000, r.y1 = -1000, r.x2 = -1000, r.y2 = 5000, r.x3 = -1000, r.y3 = -1000;
      surfkit::encode_patch(r, one);
    }
    return bytes;
  };
  const long n = 30000;
  const Keys keys = random_keys(n, 15);
  std::vector<std::size_t> rank(keys.size());  // rank[k]: record k's place once sorted
  {
    std::vector<std::size_t> order(keys.size());
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });
    for (std::size_t i = 0; i < order.size(); ++i) rank[order[i]] = i;
  }
  std::vector<std::size_t> covers;  // records ranked from 20000 on, every 997th
  for (std::size_t k = 0; k < keys.size(); ++k)
    if (rank[k] >= 20000 && rank[k] % 997 == 0) covers.push_back(k);
  RecordIndex nearest = n;
  for (std::size_t k : covers) nearest = std::min<RecordIndex>(nearest, static_cast<RecordIndex>(rank[k]));
  struct Case {
    const char* name;
    Bytes bytes;
    long memory;
    RecordIndex expect;
  };
  const Case cases[] = {
      {"covers", with_covers(keys, covers), runs_bound, nearest},
      {"none", file_of(keys), runs_bound, -1},
      {"by_runs", with_covers(keys, covers), n / 2, surfkit::first_hiding_unknown},
  };
  for (const Case& c : cases)
    for (int threads : {1, 3}) {
      SCOPED_TRACE(testing::Message() << c.name << ", " << threads << " threads");
      surfkit::set_worker_threads(threads);
      RecordIndex found = 0;
      sorted_with(c.bytes, "H.DAT", [&](surfkit::FileStream* f, RecordIndex count) {
        surfkit::sort_patches(f, count, c.memory, &found);
      });
      surfkit::set_worker_threads(1);
      EXPECT_EQ(found, c.expect);
    }
}

// Organ-pipe keys beyond the memory bound: too slow for the quicksort itself,
// but distinct, so the one ascending order is the quicksort's too.
TEST_F(PatchSortTest, OrganPipeByRunsEndsAscending) {
  const Keys keys = organ_pipe(runs_bound * 3);
  const Bytes before = file_of(keys);
  EXPECT_TRUE(fast_sorted(before) == ascending(before, keys));
}

// Many small random key sets mixing ties, NaN, zeros of both signs and
// infinities: always the quicksort's bytes.
TEST_F(PatchSortTest, RandomSmallSetsMatchTheQuicksort) {
  const Real pool[] = {0, Real(-0.0), 1, -1, Real(0.5), 2, 3, inf, -inf, nan, Real(1e-4000L), Real(1e4000L)};
  std::mt19937 rng(17);
  for (int round = 0; round < 300; ++round) {
    const std::size_t n = rng() % 60;
    const bool spread = round % 2 == 0;  // half the rounds almost surely distinct
    Keys keys;
    for (std::size_t k = 0; k < n; ++k)
      keys.push_back(spread ? Real(static_cast<int>(rng())) / 1024 : pool[rng() % std::size(pool)]);
    SCOPED_TRACE(round);
    const Bytes before = file_of(keys);
    ASSERT_TRUE(fast_sorted(before) == quicksorted(before));
  }
}

// Where the runs cannot be kept, the file is still sorted, by the quicksort.
TEST_F(PatchSortTest, NoRoomForRunsFallsBackToTheQuicksort) {
  const surfkit_test::ScopedTmpdir missing(dir.path() + "/missing");
  const Bytes before = file_of(random_keys(runs_bound + 100, 10));
  EXPECT_TRUE(fast_sorted(before) == quicksorted(before));
}

// Bytes past the last whole record stay where they are, in memory and by runs.
TEST_F(PatchSortTest, TrailingPartialRecordIsLeftAlone) {
  for (long n : {100L, runs_bound + 5}) {
    SCOPED_TRACE(n);
    Bytes bytes = file_of(random_keys(n, 11));
    const Bytes tail = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13};
    bytes.insert(bytes.end(), tail.begin(), tail.end());
    write_file("T.DAT", bytes);
    surfkit::FileStream* file = surfkit::stream_open("T.DAT", "r+b");
    ASSERT_NE(file, nullptr);
    surfkit::sort_patches(file, surfkit::patch_count("T.DAT"), runs_bound);
    ASSERT_EQ(surfkit::stream_close(file), 1);
    const Bytes after = read_file("T.DAT");
    ASSERT_EQ(after.size(), bytes.size());
    EXPECT_TRUE(std::equal(tail.begin(), tail.end(), after.end() - static_cast<long>(tail.size())));
  }
}

}  // namespace
