// patch_sort_fuzz.cpp: the on-disk depth sort of the patch file, any content
// of up to a few hundred records (the input is the file).
//
// The file is opened "r+b" and sorted with sort_patch_file. Checks:
// - the file keeps its size, and its trailing partial record keeps its bytes;
// - the complete records afterwards are a permutation of those before, each
//   record's 38 bytes moved whole;
// - when no key is NaN, the keys (depth, the first 10 bytes) ascend;
// - the order is the one the quicksort gives: an in-memory model of it (middle
//   pivot read once, strict scans with the key read before the bound test,
//   exchange on i <= j, both sides recursed) run on the same records agrees
//   byte for byte, NaN keys included.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include <surfkit/files/codec.h>
#include <surfkit/files/stream.h>
#include "fuzz_support.h"
#include <surfkit/render/patch_file.h>

namespace {

using namespace surfkit_fuzz;
using surfkit::RecordIndex;
constexpr std::size_t record_bytes = surfkit::patch_record_bytes;

struct Record {
  std::uint8_t bytes[record_bytes];
  bool operator<(const Record& o) const { return std::memcmp(bytes, o.bytes, record_bytes) < 0; }
  bool operator==(const Record& o) const { return std::memcmp(bytes, o.bytes, record_bytes) == 0; }
};

Real key_of(const Record& r) { return surfkit::decode_real(r.bytes); }

// The quicksort as the file layout's sort is defined, on records in memory.
void model_quicksort(std::vector<Record>& records, RecordIndex lo, RecordIndex hi) {
  const RecordIndex n = static_cast<RecordIndex>(records.size());
  auto key = [&](RecordIndex k) { return k >= 0 && k < n ? key_of(records[k]) : Real(0); };
  RecordIndex i = lo, j = hi;
  const Real pivot = key((lo + hi) / 2);
  do {
    while (key(i) < pivot && i < hi) ++i;
    while (key(j) > pivot && j > lo) --j;
    if (i <= j) {
      std::swap(records[i], records[j]);
      ++i;
      --j;
    }
  } while (i <= j);
  if (lo < j) model_quicksort(records, lo, j);
  if (i < hi) model_quicksort(records, i, hi);
}

std::vector<std::uint8_t> after;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  enter_scratch_directory();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::size_t count = size / record_bytes;
  const std::size_t whole = count * record_bytes;
  write_whole_file("FZ.DAT", data, size);

  surfkit::FileStream* file = surfkit::stream_open("FZ.DAT", "r+b");
  check(file != nullptr, "the patch file opens for update");
  surfkit::sort_patch_file(file, "FZ.DAT");
  check(surfkit::stream_close(file) == 1, "the sorted file closes cleanly");

  after.resize(size + 1);
  const long got = read_whole_file("FZ.DAT", after.data(), after.size());
  check(got == static_cast<long>(size), "the file keeps its size");
  check(std::memcmp(after.data() + whole, data + whole, size - whole) == 0,
        "the trailing partial record is untouched");

  std::vector<Record> before_records(count), after_records(count);
  for (std::size_t k = 0; k < count; ++k) {
    std::memcpy(before_records[k].bytes, data + k * record_bytes, record_bytes);
    std::memcpy(after_records[k].bytes, after.data() + k * record_bytes, record_bytes);
  }

  std::vector<Record> model = before_records;
  if (count > 0) model_quicksort(model, 0, static_cast<RecordIndex>(count) - 1);
  check(model == after_records, "the records stand in the quicksort's order");

  bool any_nan = false;
  for (const Record& r : after_records) any_nan = any_nan || std::isnan(key_of(r));
  if (!any_nan)
    for (std::size_t k = 1; k < count; ++k)
      check(!(key_of(after_records[k]) < key_of(after_records[k - 1])), "the keys ascend");

  std::sort(before_records.begin(), before_records.end());
  std::vector<Record> sorted_after = after_records;
  std::sort(sorted_after.begin(), sorted_after.end());
  check(before_records == sorted_after, "the records are a permutation of those before");
  return 0;
}
