// The patch file: its byte layout, the record operations, the depth key and
// the on-disk quicksort.
#include <surfkit/render/patch_file.h>

#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <iterator>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <limits>
#include <random>
#include <vector>

#include "support/fixtures.h"
#include <surfkit/files/codec.h>
#include <surfkit/view/view_state.h>

namespace {

using surfkit::FileStream;
using surfkit::PatchRecord;
using surfkit::Real;
using surfkit::RecordIndex;
using surfkit::Word;
using surfkit_test::read_file;
using surfkit_test::write_file;

constexpr int rb = surfkit::patch_record_bytes;

class PatchFileTest : public surfkit_test::FileTest {};

// A record whose fields tell where it stood before the sort: x0, y0 hold its number.
PatchRecord numbered(Real depth, int k) {
  PatchRecord r = {};
  r.depth = depth;
  r.x0 = static_cast<Word>(k & 0x7FFF);
  r.y0 = static_cast<Word>(k >> 15);
  r.x3 = static_cast<Word>(-k);
  r.shade = Real(k) / 7;
  r.surface_id = static_cast<Word>(1 + k % 2);
  return r;
}
int number_of(const PatchRecord& r) { return r.x0 | (r.y0 << 15); }

std::vector<unsigned char> file_of(const std::vector<Real>& keys) {
  std::vector<unsigned char> bytes(keys.size() * rb);
  for (std::size_t k = 0; k < keys.size(); ++k) {
    unsigned char one[rb];
    surfkit::encode_patch(numbered(keys[k], static_cast<int>(k)), one);
    std::copy(one, one + rb, bytes.begin() + static_cast<long>(k * rb));
  }
  return bytes;
}

std::vector<PatchRecord> records_of(const std::vector<unsigned char>& bytes) {
  std::vector<PatchRecord> records(bytes.size() / rb);
  for (std::size_t k = 0; k < records.size(); ++k) {
    unsigned char one[rb];
    std::copy(bytes.begin() + static_cast<long>(k * rb), bytes.begin() + static_cast<long>((k + 1) * rb), one);
    surfkit::decode_patch(one, records[k]);
  }
  return records;
}

// Opens the file "r+b", sorts it and returns what is on disk when the sort returns.
std::vector<unsigned char> sort_on_disk(const char* name) {
  FileStream* file = surfkit::stream_open(name, "r+b");
  EXPECT_NE(file, nullptr);
  if (!file) return {};
  surfkit::sort_patch_file(file, name);
  const std::vector<unsigned char> on_return = read_file(name);  // complete before the close
  EXPECT_EQ(surfkit::stream_close(file), 1);
  EXPECT_EQ(read_file(name), on_return);
  return on_return;
}

std::vector<int> numbers(const std::vector<PatchRecord>& records) {
  std::vector<int> out;
  for (const PatchRecord& r : records) out.push_back(number_of(r));
  return out;
}

// The sort as an array algorithm, plainly recursive, counting its depth: an
// independent account of the order the file must end in.
struct ReferenceSort {
  std::vector<std::pair<Real, int>> a;  // key, original number
  int depth = 0, max_depth = 0;

  Real key(RecordIndex k) const {
    return k >= 0 && k < static_cast<RecordIndex>(a.size()) ? a[static_cast<std::size_t>(k)].first : 0;
  }
  void sort(RecordIndex lo, RecordIndex hi) {
    max_depth = std::max(max_depth, ++depth);
    RecordIndex i = lo, j = hi;
    const Real pivot = key((lo + hi) / 2);
    do {
      while (key(i) < pivot && i < hi) ++i;
      while (key(j) > pivot && j > lo) --j;
      if (i <= j) std::swap(a[static_cast<std::size_t>(i++)], a[static_cast<std::size_t>(j--)]);
    } while (i <= j);
    if (lo < j) sort(lo, j);
    if (i < hi) sort(i, hi);
    --depth;
  }
  std::vector<int> order() const {
    std::vector<int> out;
    for (const auto& e : a) out.push_back(e.second);
    return out;
  }
};

ReferenceSort reference_of(const std::vector<Real>& keys) {
  ReferenceSort ref;
  for (std::size_t k = 0; k < keys.size(); ++k) ref.a.push_back({keys[k], static_cast<int>(k)});
  ref.sort(0, static_cast<RecordIndex>(keys.size()) - 1);
  return ref;
}

// Bytes worked out by hand: 1.0 is significand 0x8000000000000000, biased
// exponent 0x3FFF; -2.5 is 1.25 * 2^1: significand 0xA000000000000000, sign and
// exponent 0x8000 | 0x4000.
TEST_F(PatchFileTest, RecordLayoutByteByByte) {
  PatchRecord r = {};
  r.depth = 1.0;
  r.x0 = 1;
  r.y0 = -1;
  r.x1 = 0x1234;
  r.y1 = -32768;
  r.x2 = 32767;
  r.y2 = 0x0100;
  r.x3 = -2;
  r.y3 = 640;
  r.shade = -2.5;
  r.surface_id = 2;
  // clang-format off
  const std::vector<unsigned char> want = {
      0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x3F,  // depth 1.0
      0x01, 0x00, 0xFF, 0xFF,                  // x0 1, y0 -1
      0x34, 0x12, 0x00, 0x80,                  // x1 0x1234, y1 -32768
      0xFF, 0x7F, 0x00, 0x01,                  // x2 32767, y2 256
      0xFE, 0xFF, 0x80, 0x02,                  // x3 -2, y3 640
      0, 0, 0, 0, 0, 0, 0, 0xA0, 0x00, 0xC0,  // shade -2.5
      0x02, 0x00};                             // surface_id 2
  // clang-format on
  ASSERT_EQ(want.size(), static_cast<std::size_t>(rb));

  FileStream* file = surfkit::stream_open("P.DAT", "wb");
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(surfkit::write_patch(file, r), 1);
  EXPECT_EQ(surfkit::write_patch(file, r), 1);
  ASSERT_EQ(surfkit::stream_close(file), 1);
  std::vector<unsigned char> twice = want;
  twice.insert(twice.end(), want.begin(), want.end());
  EXPECT_EQ(read_file("P.DAT"), twice);

  file = surfkit::stream_open("P.DAT", "rb");
  ASSERT_NE(file, nullptr);
  PatchRecord back = {};
  surfkit::read_patch(file, 1, back);
  EXPECT_EQ(back.depth, 1.0);
  EXPECT_EQ(back.x0, 1);
  EXPECT_EQ(back.y0, -1);
  EXPECT_EQ(back.x1, 0x1234);
  EXPECT_EQ(back.y1, -32768);
  EXPECT_EQ(back.x2, 32767);
  EXPECT_EQ(back.y2, 0x0100);
  EXPECT_EQ(back.x3, -2);
  EXPECT_EQ(back.y3, 640);
  EXPECT_EQ(back.shade, -2.5);
  EXPECT_EQ(back.surface_id, 2);
  EXPECT_EQ(surfkit::read_patch_key(file, 0), 1.0);
  surfkit::stream_close(file);
}

// Depths and shades in encodings no arithmetic rounds to (a NaN's payload, both
// infinities, -0, denormals, pseudo-denormals, unnormals) keep their ten bytes
// through write_patch, read_patch and a sort; the bytes are written out by hand.
TEST_F(PatchFileTest, EveryRealEncodingKeepsItsBytesThroughTheFile) {
  if (!surfkit::real_bytes_in_memory) GTEST_SKIP() << "long double is not the x87 format here";
  using Ten = std::array<unsigned char, 10>;
  const Ten encodings[] = {
      {0x00, 0x08, 0, 0, 0, 0, 0, 0xC0, 0xFF, 0x7F},  // quiet NaN, significand 0xC000000000000800
      {0x34, 0x12, 0, 0, 0, 0, 0, 0xC0, 0xFF, 0xFF},  // negative NaN with a payload
      {0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x7F},        // +infinity
      {0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0xFF},        // -infinity
      {0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x80},           // -0
      {1, 0, 0, 0, 0, 0, 0, 0, 0, 0},                 // the least denormal
      {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 0, 0x80},  // the greatest negative denormal
      {3, 0, 0, 0, 0, 0, 0, 0x80, 0x00, 0x00},        // pseudo-denormal
      {0, 0, 0, 0, 0, 0, 0, 0x40, 0xFF, 0x3F},        // unnormal
      {0, 0, 0, 0, 0, 0, 0, 0x00, 0xFF, 0x7F},        // pseudo-infinity
  };
  std::vector<unsigned char> want;
  FileStream* file = surfkit::stream_open("ODD.DAT", "wb");
  ASSERT_NE(file, nullptr);
  for (const Ten& e : encodings) {
    // Depth: the odd encoding; shade: the next one round, so both fields are tried.
    const Ten& shade = encodings[(&e - encodings + 1) % std::size(encodings)];
    PatchRecord r = {};
    r.depth = surfkit::decode_real(e.data());
    r.shade = surfkit::decode_real(shade.data());
    r.surface_id = 1;
    ASSERT_EQ(surfkit::write_patch(file, r), 1);
    want.insert(want.end(), e.begin(), e.end());
    want.insert(want.end(), 16, 0);  // the eight corner words
    want.insert(want.end(), shade.begin(), shade.end());
    want.insert(want.end(), {1, 0});
  }
  ASSERT_EQ(surfkit::stream_close(file), 1);
  ASSERT_EQ(read_file("ODD.DAT"), want);

  // Read back and written again, each record is its own bytes.
  file = surfkit::stream_open("ODD.DAT", "rb");
  ASSERT_NE(file, nullptr);
  for (RecordIndex k = 0; k < static_cast<RecordIndex>(std::size(encodings)); ++k) {
    PatchRecord r = {};
    surfkit::read_patch(file, k, r);
    unsigned char again[rb];
    surfkit::encode_patch(r, again);
    EXPECT_TRUE(std::equal(again, again + rb, want.begin() + k * rb)) << k;
  }
  surfkit::stream_close(file);

  // Sorted, the file holds the same records, each whole.
  std::vector<std::vector<unsigned char>> before, after;
  const std::vector<unsigned char> sorted = sort_on_disk("ODD.DAT");
  ASSERT_EQ(sorted.size(), want.size());
  for (std::size_t k = 0; k < want.size(); k += rb) {
    before.emplace_back(want.begin() + static_cast<long>(k), want.begin() + static_cast<long>(k + rb));
    after.emplace_back(sorted.begin() + static_cast<long>(k), sorted.begin() + static_cast<long>(k + rb));
  }
  std::sort(before.begin(), before.end());
  std::sort(after.begin(), after.end());
  EXPECT_EQ(before, after);
}

// Records not there whole: the record area keeps its contents and the key is 0.
TEST_F(PatchFileTest, MissingRecordsReadAsNothing) {
  std::vector<unsigned char> bytes = file_of({Real(2.5), Real(-4)});
  bytes.insert(bytes.end(), {1, 2, 3, 4, 5});  // a trailing partial record
  write_file("M.DAT", bytes);
  FileStream* file = surfkit::stream_open("M.DAT", "rb");
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(surfkit::read_patch_key(file, 1), -4);
  for (RecordIndex k : {RecordIndex{-1}, RecordIndex{2}, RecordIndex{3}, RecordIndex{1} << 40}) {
    SCOPED_TRACE(k);
    EXPECT_EQ(surfkit::read_patch_key(file, k), 0);
    PatchRecord r = numbered(Real(9), 77);
    surfkit::read_patch(file, k, r);
    EXPECT_EQ(r.depth, 9);
    EXPECT_EQ(number_of(r), 77);
  }
  surfkit::stream_close(file);
}

TEST_F(PatchFileTest, CountIsSizeOverRecordBytes) {
  struct Case {
    const char* name;
    long bytes;  // -1: no file
    RecordIndex want;
  };
  const Case cases[] = {{"missing", -1, 0}, {"empty", 0, 0},         {"short", rb - 1, 0},
                        {"one", rb, 1},     {"tail", 3 * rb + 5, 3}, {"many", 1000 * rb, 1000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::remove("C.DAT");
    if (c.bytes >= 0) write_file("C.DAT", std::vector<unsigned char>(static_cast<std::size_t>(c.bytes), 7));
    EXPECT_EQ(surfkit::patch_count("C.DAT"), c.want);
  }
  ASSERT_EQ(mkdir("D.DAT", 0755), 0);
  EXPECT_EQ(surfkit::patch_count("D.DAT"), 0);
}

// Record numbers and offsets are 64-bit: record 56,512,728 starts at byte
// 2,147,483,664, past 2^31, where a 32-bit offset would wrap negative. A sparse
// file holds it and record 0; an exchange of the two moves the right bytes.
TEST_F(PatchFileTest, OffsetsPastTwoGigabytes) {
  constexpr RecordIndex far = 56512728;
  FileStream* file = surfkit::stream_open("W.DAT", "wb");
  ASSERT_NE(file, nullptr);
  surfkit::write_patch(file, numbered(Real(1.5), 1));
  ASSERT_EQ(surfkit::stream_seek(file, far * rb), 1);
  surfkit::write_patch(file, numbered(Real(-7), 12345));
  ASSERT_EQ(surfkit::stream_close(file), 1);
  EXPECT_EQ(surfkit_test::file_size("W.DAT"), (far + 1) * rb);
  EXPECT_EQ(surfkit::patch_count("W.DAT"), far + 1);

  file = surfkit::stream_open("W.DAT", "r+b");
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(surfkit::read_patch_key(file, far), -7);
  EXPECT_EQ(surfkit::read_patch_key(file, far - 1), 0);  // the hole reads as zeros
  surfkit::swap_patches(file, 0, far);
  PatchRecord first = {}, last = {};
  surfkit::read_patch(file, 0, first);
  surfkit::read_patch(file, far, last);
  EXPECT_EQ(number_of(first), 12345);
  EXPECT_EQ(number_of(last), 1);
  EXPECT_EQ(surfkit::stream_close(file), 1);
  std::remove("W.DAT");
}

// The small cases, each order worked out by hand from the scans and exchanges.
TEST_F(PatchFileTest, SmallFilesEndInTheAlgorithmsOrder) {
  struct Case {
    const char* name;
    std::vector<Real> keys;
    std::vector<int> want;  // original numbers, from the first record to the last
  };
  const Case cases[] = {
      {"empty", {}, {}},
      {"one", {7}, {0}},
      {"five_three_change_places", {5, 3}, {1, 0}},
      {"three_five_stay", {3, 5}, {0, 1}},
      {"three_equal_end_reversed", {4, 4, 4}, {2, 1, 0}},
      {"distinct", {9, 1, 5, 7, 3}, {1, 4, 2, 3, 0}},
      {"negative_and_zero", {0, -1, Real(-0.5), 2}, {1, 2, 0, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<unsigned char> before = file_of(c.keys);
    write_file("S.DAT", before);
    const std::vector<unsigned char> after = sort_on_disk("S.DAT");
    ASSERT_EQ(after.size(), before.size());
    EXPECT_EQ(numbers(records_of(after)), c.want);
    EXPECT_EQ(reference_of(c.keys).order(), c.want);
  }
}

// Bytes past the last whole record stay outside the sort, untouched.
TEST_F(PatchFileTest, TrailingPartialRecordIsLeftAlone) {
  std::vector<unsigned char> bytes = file_of({9, 1, 5});
  const std::vector<unsigned char> tail = {0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x3F, 0x55};  // a key of 1.0 and more
  bytes.insert(bytes.end(), tail.begin(), tail.end());
  write_file("T.DAT", bytes);
  const std::vector<unsigned char> after = sort_on_disk("T.DAT");
  ASSERT_EQ(after.size(), bytes.size());
  EXPECT_EQ(numbers(records_of(after)), (std::vector<int>{1, 2, 0}));
  EXPECT_TRUE(std::equal(tail.begin(), tail.end(), after.end() - static_cast<long>(tail.size())));
}

// A few thousand records: ascending, a permutation of the records, and in the
// exact order of the plain recursive algorithm, also among equal keys.
TEST_F(PatchFileTest, RandomFileSortsLikeTheAlgorithm) {
  struct Case {
    const char* name;
    int count;
    int distinct_keys;  // keys drawn from this many values; many repeats when small
  };
  const Case cases[] = {{"distinct", 3000, 1 << 30}, {"many_repeats", 4000, 20}};
  std::mt19937 rng(11);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Real> keys;
    for (int k = 0; k < c.count; ++k) keys.push_back(Real(rng() % c.distinct_keys) / 8);
    const std::vector<unsigned char> before = file_of(keys);
    write_file("R.DAT", before);
    const std::vector<unsigned char> after = sort_on_disk("R.DAT");
    ASSERT_EQ(after.size(), before.size());

    std::vector<PatchRecord> records = records_of(after);
    std::vector<Real> sorted_keys = keys;
    std::sort(sorted_keys.begin(), sorted_keys.end());
    std::vector<Real> got_keys;
    for (const PatchRecord& r : records) got_keys.push_back(r.depth);
    EXPECT_EQ(got_keys, sorted_keys);

    // Every record arrives whole: its bytes equal those it was written with.
    std::vector<int> order = numbers(records);
    for (std::size_t k = 0; k < records.size(); ++k) {
      ASSERT_TRUE(std::equal(after.begin() + static_cast<long>(k * rb), after.begin() + static_cast<long>((k + 1) * rb),
                             before.begin() + static_cast<long>(order[k]) * rb))
          << "record " << k;
    }
    std::vector<int> seen = order;
    std::sort(seen.begin(), seen.end());
    for (int k = 0; k < c.count; ++k) ASSERT_EQ(seen[static_cast<std::size_t>(k)], k);

    EXPECT_EQ(order, reference_of(keys).order());
  }
}

// NaN keys compare false both ways: the scans stop on them, and the sort still ends.
TEST_F(PatchFileTest, NanKeysStillEnd) {
  const Real nan = std::numeric_limits<Real>::quiet_NaN();
  const std::vector<Real> keys = {3, nan, 1, nan, 2, 0, nan};
  write_file("N.DAT", file_of(keys));
  const std::vector<int> order = numbers(records_of(sort_on_disk("N.DAT")));
  EXPECT_EQ(order, reference_of(keys).order());
}

// Keys rising to a peak and falling again drive the plain recursion about n/2
// deep. The sort runs on a thread with a 64 KiB stack, which that depth would
// overflow many times over; AddressSanitizer's frames are several times larger,
// so its builds give 1 MiB, still far short of the plain recursion's need.
#if defined(__SANITIZE_ADDRESS__)
constexpr std::size_t sort_stack_bytes = 1024 * 1024;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr std::size_t sort_stack_bytes = 1024 * 1024;
#else
constexpr std::size_t sort_stack_bytes = 64 * 1024;
#endif
#else
constexpr std::size_t sort_stack_bytes = 64 * 1024;
#endif

void* sort_mountain(void*) {
  surfkit::FileStream* file = surfkit::stream_open("H.DAT", "r+b");
  if (file) {
    surfkit::sort_patch_file(file, "H.DAT");
    surfkit::stream_close(file);
  }
  return nullptr;
}

TEST_F(PatchFileTest, MountainOrderDoesNotExhaustTheStack) {
  constexpr int n = 6001;
  std::vector<Real> keys;
  for (int k = 0; k < n; ++k) keys.push_back(Real(std::min(k, n - 1 - k)));
  const ReferenceSort ref = reference_of(keys);
  ASSERT_GT(ref.max_depth, 2000);  // the plain recursion does go deep here
  write_file("H.DAT", file_of(keys));

  pthread_attr_t attr;
  pthread_attr_init(&attr);
  ASSERT_EQ(pthread_attr_setstacksize(&attr, sort_stack_bytes), 0);
  pthread_t thread;
  ASSERT_EQ(pthread_create(&thread, &attr, sort_mountain, nullptr), 0);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attr);

  EXPECT_EQ(numbers(records_of(read_file("H.DAT"))), ref.order());
}

// Corners on a sphere about the eye view_dir * eye_distance give its radius.
// view_dir is left unnormalised, (0, 3, 4) * 2, so the eye (0, 6, 8) is exact.
TEST_F(PatchFileTest, DepthIsMeanDistanceFromTheEye) {
  surfkit::view_state.view_dir = {0, 3, 4};
  surfkit::view_state.eye_distance = 2;
  surfkit::view_state.eye_point = {100, 100, 100};  // a stale camera, not to be used
  const Real ex = 0, ey = 6, ez = 8;

  // Radius 5 in four unrelated directions, one of them (2, 1, -2) / 3.
  const Real third = Real(5) / 3;
  const Real on_sphere =
      surfkit::patch_depth(ex + 5, ey, ez, ex, ey - 5, ez, ex, ey, ez + 5, ex + 2 * third, ey + third, ez - 2 * third);
  EXPECT_NEAR(static_cast<double>(on_sphere), 5.0, 1e-14);

  // Distances 1, 2, 3 and 6 along the axes: the mean 3, exactly.
  const Real mean = surfkit::patch_depth(ex + 1, ey, ez, ex, ey + 2, ez, ex, ey, ez - 3, ex - 6, ey, ez);
  EXPECT_EQ(mean, 3);

  // The eye is formed afresh at each call: now (0, 12, 16).
  surfkit::view_state.eye_distance = 4;
  EXPECT_EQ(surfkit::patch_depth(0, 12, 16, 0, 12, 16, 0, 12, 16, 0, 12, 20), 1);
}

}  // namespace
