// patch_sort.cpp: the depth sort of a whole patch file, in O(n log n) where the
// quicksort's own course cannot matter.
//
// When no key is NaN and no two keys are equal, ascending order is unique, so
// any correct sort leaves the bytes the quicksort leaves. Such files are sorted
// in memory up to sort_memory_records records (patch_file.h), and beyond that
// by sorted runs in an unnamed temporary file merged back into the patch file,
// in bounded memory either way. Every other file (a NaN, a tie, or no room for the runs)
// is sorted by quicksort_patches as it stands, its course deciding the order.
// The patch file is written only once its keys are known to be distinct.
#include <surfkit/render/patch_file.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <queue>
#include <unistd.h>
#include <vector>

#include <surfkit/files/codec.h>
#include <surfkit/files/safe_save.h>

namespace surfkit {

namespace {

// The fewest records a merge reads from one run at a time.
constexpr RecordIndex merge_min_buffer_records = 256;
constexpr std::size_t rb = patch_record_bytes;

struct KeyedRecord {
  Real key;
  std::uint32_t index;  // the record's place in its chunk
};

// Reads count whole records from record first on; false when the file holds fewer.
bool read_records(FileStream* file, RecordIndex first, RecordIndex count, unsigned char* out) {
  const std::size_t bytes = static_cast<std::size_t>(count) * rb;
  return stream_seek(file, first * patch_record_bytes) && stream_read(file, out, bytes) == bytes;
}

// The chunk's records in ascending key order; false when a key is NaN (or an
// encoding that compares like one) or two keys compare equal.
bool order_distinct(const unsigned char* records, RecordIndex count, std::vector<KeyedRecord>& order) {
  order.resize(static_cast<std::size_t>(count));
  for (RecordIndex k = 0; k < count; ++k) {
    const Real key = decode_real(records + static_cast<std::size_t>(k) * rb);
    if (!(key == key)) return false;
    order[static_cast<std::size_t>(k)] = {key, static_cast<std::uint32_t>(k)};
  }
  std::sort(order.begin(), order.end(), [](const KeyedRecord& a, const KeyedRecord& b) { return a.key < b.key; });
  for (std::size_t k = 1; k < order.size(); ++k) {
    if (!(order[k - 1].key < order[k].key)) return false;
  }
  return true;
}

// Writes the chunk's records in order, one after another, from record first on.
void write_in_order(FileStream* file, RecordIndex first, const unsigned char* records,
                    const std::vector<KeyedRecord>& order) {
  stream_seek(file, first * patch_record_bytes);
  for (const KeyedRecord& r : order) stream_write(file, records + std::size_t{r.index} * rb, rb);
}

// ---- Runs in a temporary file ------------------------------------------------

// A scratch file for the runs, in TMPDIR or /tmp. -1 when none can be made.
int open_run_file() {
  const char* base = std::getenv("TMPDIR");
  return open_scratch_file(base && *base ? base : "/tmp");
}

// All count bytes at offset through io (pread or pwrite), across short
// transfers and interruptions; false on an error or an early end.
template <class Io, class Byte>
bool whole_at(Io io, int fd, Byte* bytes, std::size_t count, off_t offset) {
  while (count > 0) {
    const ssize_t done = io(fd, bytes, count, offset);
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) return false;
    bytes += done;
    count -= static_cast<std::size_t>(done);
    offset += done;
  }
  return true;
}

bool write_at(int fd, const unsigned char* bytes, std::size_t count, off_t offset) {
  return whole_at(::pwrite, fd, bytes, count, offset);
}

bool read_at(int fd, unsigned char* bytes, std::size_t count, off_t offset) {
  return whole_at(::pread, fd, bytes, count, offset);
}

// One sorted run being read back a buffer at a time.
struct RunReader {
  RecordIndex next;       // the run's next record not yet in the buffer, counted in the run file
  RecordIndex end;        // one past the run's last record
  std::vector<unsigned char> buffer;
  std::size_t at, held;   // records: the current one, and how many the buffer holds
  Real key;               // the current record's key
};

bool load(int fd, RunReader& run, RecordIndex buffer_records) {
  const RecordIndex count = std::min(buffer_records, run.end - run.next);
  run.at = 0;
  run.held = static_cast<std::size_t>(count);
  if (count == 0) return true;
  if (!read_at(fd, run.buffer.data(), static_cast<std::size_t>(count) * rb, static_cast<off_t>(run.next * patch_record_bytes)))
    return false;
  run.next += count;
  run.key = decode_real(run.buffer.data());
  return true;
}

// Merges the runs of run_records records each (the last may be shorter) of
// count records in all. Without out, only checks that the merged keys rise
// strictly; with out, writes the merged records there from record 0 on.
// false on a read error or, when checking, on two equal keys.
bool merge_runs(int fd, RecordIndex count, RecordIndex run_records, FileStream* out) {
  const RecordIndex run_count = (count + run_records - 1) / run_records;
  const RecordIndex buffer_records = std::max(merge_min_buffer_records, sort_memory_records / run_count);
  std::vector<RunReader> runs(static_cast<std::size_t>(run_count));
  auto later = [&](std::size_t a, std::size_t b) { return runs[b].key < runs[a].key; };
  std::priority_queue<std::size_t, std::vector<std::size_t>, decltype(later)> heads(later);
  for (RecordIndex r = 0; r < run_count; ++r) {
    RunReader& run = runs[static_cast<std::size_t>(r)];
    run.next = r * run_records;
    run.end = std::min(count, run.next + run_records);
    run.buffer.resize(static_cast<std::size_t>(buffer_records) * rb);
    if (!load(fd, run, buffer_records)) return false;
    heads.push(static_cast<std::size_t>(r));
  }
  if (out) stream_seek(out, 0);
  bool first = true;
  Real last = 0;
  while (!heads.empty()) {
    const std::size_t r = heads.top();
    heads.pop();
    RunReader& run = runs[r];
    if (!out && !first && !(last < run.key)) return false;
    first = false;
    last = run.key;
    if (out) stream_write(out, run.buffer.data() + run.at * rb, rb);
    if (++run.at == run.held && !load(fd, run, buffer_records)) return false;
    if (run.at < run.held) {
      run.key = decode_real(run.buffer.data() + run.at * rb);
      heads.push(r);
    }
  }
  return true;
}

// The file in sorted runs through the run file, merged back: false, with the
// patch file untouched, when the keys are not distinct or the runs cannot be kept.
bool sort_by_runs(FileStream* file, RecordIndex count) {
  const int fd = open_run_file();
  if (fd < 0) return false;
  std::vector<unsigned char> records(static_cast<std::size_t>(sort_memory_records) * rb);
  std::vector<unsigned char> sorted(records.size());
  std::vector<KeyedRecord> order;
  bool distinct = true;
  for (RecordIndex first = 0; first < count && distinct; first += sort_memory_records) {
    const RecordIndex n = std::min(sort_memory_records, count - first);
    distinct = read_records(file, first, n, records.data()) && order_distinct(records.data(), n, order);
    for (std::size_t k = 0; distinct && k < order.size(); ++k)
      std::memcpy(sorted.data() + k * rb, records.data() + std::size_t{order[k].index} * rb, rb);
    distinct = distinct && write_at(fd, sorted.data(), static_cast<std::size_t>(n) * rb,
                                    static_cast<off_t>(first * patch_record_bytes));
  }
  records = {};
  sorted = {};
  // Checked in a merge of its own first: equal keys in different runs show only there.
  distinct = distinct && merge_runs(fd, count, sort_memory_records, nullptr);
  // NOTE: past this point the patch file is being rewritten; a failing read of
  // the run file now could only leave it part merged, so its result is not acted on.
  if (distinct) merge_runs(fd, count, sort_memory_records, file);
  ::close(fd);
  return distinct;
}

}  // namespace

void sort_patches(FileStream* file, RecordIndex count) {
  if (count >= 2 && count <= sort_memory_records) {
    std::vector<unsigned char> records(static_cast<std::size_t>(count) * rb);
    std::vector<KeyedRecord> order;
    if (read_records(file, 0, count, records.data()) && order_distinct(records.data(), count, order)) {
      write_in_order(file, 0, records.data(), order);
      return;
    }
  } else if (count > sort_memory_records && sort_by_runs(file, count)) {
    return;
  }
  quicksort_patches(file, 0, count - 1);
}

}  // namespace surfkit
