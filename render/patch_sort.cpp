// patch_sort.cpp: the depth sort of a whole patch file, in O(n log n) where the
// quicksort's own course cannot matter.
//
// When no key is NaN and no two keys are equal, ascending order is unique, so
// any correct sort leaves the bytes the quicksort leaves. Such files are sorted
// in memory up to memory_records records (sort_memory_records by default,
// patch_file.h), and beyond that by sorted runs of that many in an unnamed
// temporary file merged back into the patch file. Every other file (a NaN, a
// tie, or no room for the runs) is sorted by quicksort_patches as it stands, its
// course deciding the order. The patch file is written only once its keys are
// known to be distinct.
//
// Keys are compared as integers made from their bits (sort_key). A run's pieces
// are read, keyed and sorted on the worker threads, merged there in slices of
// the key range through loser trees, and gathered there in order for writing;
// the runs are merged through a loser tree. No loop of the sort ends early for a
// drawing stop: it rewrites the patch file in place.
#include <surfkit/render/patch_file.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <unistd.h>
#include <vector>

#include <surfkit/files/codec.h>
#include <surfkit/files/safe_save.h>
#include <surfkit/platform/ordered_loop.h>
#include <surfkit/platform/workers.h>
#include <surfkit/render/paint_local.h>

namespace surfkit {

namespace {

constexpr std::size_t rb = patch_record_bytes;
// The fewest records a merge reads from one run at a time.
constexpr RecordIndex merge_min_buffer_records = 256;
// The fewest records worth a piece of their own on a worker.
constexpr RecordIndex min_piece_records = 4096;
// Bytes gathered for one write: more than the stream's cache, so that they go
// straight to the file.
constexpr std::size_t write_chunk_bytes = 4 * stream_buffer_bytes;

// ---- Integer keys -------------------------------------------------------------
// A key's order as an integer: 2^80 + m for a positive Real of magnitude bits m
// (exponent over significand, which order like the value), 2^80 - m for a
// negative one, so both zeros tie as they compare. A pseudo-denormal takes the
// exponent of the normal number it equals. Shifted up by index_bits, the low
// bits hold the record's place in its run. Only for keys that are not NaN.
using SortKey = unsigned __int128;
constexpr int index_bits = 47;
constexpr SortKey no_key = ~SortKey{0};  // above every key: an ended source

inline bool key_is_nan(const unsigned char* record) {
  const Real key = decode_real(record);
  return !(key == key);  // NaN, or an encoding that compares like one
}

inline SortKey sort_key(const unsigned char* record) {
  std::uint64_t significand;
  std::memcpy(&significand, record, 8);
  const unsigned top = record[8] | (unsigned{record[9]} << 8);
  unsigned exponent = top & 0x7FFFu;
  if (exponent == 0 && (significand >> 63)) exponent = 1;
  const SortKey magnitude = (SortKey{exponent} << 64) | significand;
  const SortKey order = (top & 0x8000u) ? (SortKey{1} << 80) - magnitude : (SortKey{1} << 80) + magnitude;
  return order << index_bits;
}

inline bool same_value(SortKey a, SortKey b) { return (a >> index_bits) == (b >> index_bits); }
inline SortKey value_only(SortKey k) { return k >> index_bits << index_bits; }
inline std::size_t index_of(SortKey k) {
  return static_cast<std::size_t>(k & ((SortKey{1} << index_bits) - 1));
}

// ---- Loser tree ---------------------------------------------------------------
// The smallest head among `sources` sources, each read through head(s) (no_key
// once ended); after the winner's source moves on, replay() finds the next.
template <class Head>
class LoserTree {
 public:
  LoserTree(int sources, Head head) : head_(head) {
    leaves_ = 1;
    while (leaves_ < sources) leaves_ *= 2;
    sources_ = sources;
    node_.assign(static_cast<std::size_t>(leaves_), 0);
    std::vector<int> winner(static_cast<std::size_t>(2 * leaves_));
    for (int i = 0; i < leaves_; ++i) winner[static_cast<std::size_t>(leaves_ + i)] = i;
    for (int j = leaves_ - 1; j >= 1; --j) {
      const int l = winner[static_cast<std::size_t>(2 * j)], r = winner[static_cast<std::size_t>(2 * j + 1)];
      const bool left_wins = key(l) <= key(r);
      winner[static_cast<std::size_t>(j)] = left_wins ? l : r;
      node_[static_cast<std::size_t>(j)] = left_wins ? r : l;
    }
    node_[0] = winner[1];
  }
  int winner() const { return node_[0]; }
  SortKey winning_key() const { return key(node_[0]); }
  void replay() {
    int s = node_[0];
    SortKey k = key(s);
    for (int j = (s + leaves_) / 2; j >= 1; j /= 2) {
      int& other = node_[static_cast<std::size_t>(j)];
      const SortKey o = key(other);
      if (o < k || (o == k && other < s)) {
        std::swap(other, s);
        k = o;
      }
    }
    node_[0] = s;
  }

 private:
  SortKey key(int s) const { return s < sources_ ? head_(s) : no_key; }
  Head head_;
  int leaves_ = 1, sources_ = 0;
  std::vector<int> node_;
};

// ---- Sorting what is in memory ------------------------------------------------
// Reads count whole records from record first on; false when the file holds fewer.
bool read_records(FileStream* file, RecordIndex first, RecordIndex count, unsigned char* out) {
  const std::size_t bytes = static_cast<std::size_t>(count) * rb;
  return stream_seek(file, first * patch_record_bytes) && stream_read(file, out, bytes) == bytes;
}

// Records held in memory, their keys and their order. Left uninitialised: each
// array is first touched by the threads that fill it, so its pages are not
// zeroed on this thread first (a tenth of the sort's time at 800 x 800).
struct HeldRecords {
  std::size_t room = 0;  // records each array holds
  std::unique_ptr<unsigned char[]> records;
  std::unique_ptr<SortKey[]> keys;
  std::unique_ptr<std::uint32_t[]> order;

  void make_room(std::size_t n) {
    if (n <= room) return;
    records.reset(new unsigned char[n * rb]);
    keys.reset(new SortKey[n]);
    order.reset(new std::uint32_t[n]);
    room = n;
  }
};

// The sorted pieces keys[bounds[p] .. bounds[p + 1]) merged into order in slices
// of the key range on the workers: every piece is cut at the same splitters, so
// slice j holds the keys between splitters j and j + 1 from every piece, and
// goes at the sum of the earlier slices' lengths. A splitter is a value with no
// place bits: equal keys never lie in two slices. False when two keys are equal.
bool merge_in_slices(const SortKey* keys, const std::vector<std::size_t>& bounds, std::uint32_t* order) {
  const int pieces = static_cast<int>(bounds.size()) - 1, slices = pieces;
  // Splitters from samples of every piece, which may differ in their keys' spread.
  constexpr int samples_per_piece = 64;
  std::vector<SortKey> samples;
  for (int p = 0; p < pieces; ++p) {
    const std::size_t lo = bounds[static_cast<std::size_t>(p)], n = bounds[static_cast<std::size_t>(p) + 1] - lo;
    for (int j = 0; j < samples_per_piece; ++j)
      samples.push_back(keys[lo + n * static_cast<std::size_t>(j) / samples_per_piece]);
  }
  std::sort(samples.begin(), samples.end());
  // cut[j * pieces + p]: where slice j starts in piece p; slice `slices` is the piece's end.
  std::vector<std::size_t> cut(static_cast<std::size_t>(slices + 1) * pieces);
  std::vector<std::size_t> start(static_cast<std::size_t>(slices) + 1, 0);
  for (int j = 0; j <= slices; ++j)
    for (int p = 0; p < pieces; ++p) {
      const SortKey* first = keys + bounds[static_cast<std::size_t>(p)];
      const SortKey* last = keys + bounds[static_cast<std::size_t>(p) + 1];
      std::size_t at = j == 0 ? bounds[static_cast<std::size_t>(p)] : bounds[static_cast<std::size_t>(p) + 1];
      if (j > 0 && j < slices)
        at = static_cast<std::size_t>(
            std::lower_bound(first, last, value_only(samples[samples.size() * static_cast<std::size_t>(j) / slices])) -
            keys);
      cut[static_cast<std::size_t>(j) * pieces + p] = at;
    }
  for (int j = 0; j < slices; ++j) {
    std::size_t n = 0;
    for (int p = 0; p < pieces; ++p)
      n += cut[static_cast<std::size_t>(j + 1) * pieces + p] - cut[static_cast<std::size_t>(j) * pieces + p];
    start[static_cast<std::size_t>(j) + 1] = start[static_cast<std::size_t>(j)] + n;
  }
  std::vector<unsigned char> slice_distinct(static_cast<std::size_t>(slices), 1);
  parallel_items(
      slices,
      [&](int j) {
        std::vector<std::size_t> at(cut.begin() + static_cast<long>(j) * pieces,
                                    cut.begin() + static_cast<long>(j + 1) * pieces);
        const std::size_t* end = cut.data() + static_cast<std::size_t>(j + 1) * pieces;
        auto head = [&](int p) {
          const std::size_t i = at[static_cast<std::size_t>(p)];
          return i < end[p] ? keys[i] : no_key;
        };
        LoserTree<decltype(head)> tree(pieces, head);
        SortKey last = 0;
        for (std::size_t k = start[static_cast<std::size_t>(j)]; k < start[static_cast<std::size_t>(j) + 1]; ++k) {
          const SortKey key = tree.winning_key();
          if (k > start[static_cast<std::size_t>(j)] && same_value(last, key))
            slice_distinct[static_cast<std::size_t>(j)] = 0;
          last = key;
          order[k] = static_cast<std::uint32_t>(index_of(key));
          ++at[static_cast<std::size_t>(tree.winner())];
          tree.replay();
        }
      },
      OnStop::finish);
  return std::find(slice_distinct.begin(), slice_distinct.end(), 0) == slice_distinct.end();
}

// Records first .. first + n - 1 of the file into held, each with its key, and
// their order into held.order; false when the file holds fewer, a key is NaN or
// two keys are equal. Pieces of the records are read (straight from the file
// when `direct`: the stream flushed), keyed and sorted on the workers, then
// merged. Runs to its end whatever a drawing stop asks: its callers rewrite the
// patch file from its result.
bool sort_held(FileStream* file, bool direct, RecordIndex first, RecordIndex n, HeldRecords& held) {
  held.make_room(static_cast<std::size_t>(n));
  unsigned char* records = held.records.get();
  SortKey* keys = held.keys.get();
  if (!direct && !read_records(file, first, n, records)) return false;
  RecordIndex pieces = std::min<RecordIndex>(worker_threads(), n / min_piece_records);
  if (pieces < 1) pieces = 1;
  std::vector<std::size_t> bounds(static_cast<std::size_t>(pieces) + 1);
  for (RecordIndex p = 0; p <= pieces; ++p) bounds[static_cast<std::size_t>(p)] = static_cast<std::size_t>(n * p / pieces);
  std::vector<unsigned char> whole(static_cast<std::size_t>(pieces), 1);  // read whole, no key NaN
  parallel_items(
      static_cast<int>(pieces),
      [&](int p) {
        const std::size_t lo = bounds[static_cast<std::size_t>(p)], hi = bounds[static_cast<std::size_t>(p) + 1];
        const std::size_t bytes = (hi - lo) * rb;
        if (direct &&
            stream_read_at(file, (first + static_cast<RecordIndex>(lo)) * patch_record_bytes, records + lo * rb, bytes) !=
                bytes) {
          whole[static_cast<std::size_t>(p)] = 0;
          return;
        }
        for (std::size_t k = lo; k < hi; ++k) {
          const unsigned char* r = records + k * rb;
          if (key_is_nan(r)) {
            whole[static_cast<std::size_t>(p)] = 0;
            return;
          }
          keys[k] = sort_key(r) | static_cast<SortKey>(k);
        }
        std::sort(keys + lo, keys + hi);
      },
      OnStop::finish);
  if (std::find(whole.begin(), whole.end(), 0) != whole.end()) return false;
  std::uint32_t* order = held.order.get();
  if (pieces > 1) return merge_in_slices(keys, bounds, order);
  for (std::size_t k = 0; k < static_cast<std::size_t>(n); ++k) {
    if (k > 0 && same_value(keys[k - 1], keys[k])) return false;
    order[k] = static_cast<std::uint32_t>(index_of(keys[k]));
  }
  return true;
}

// Hands the first n held records in order to write(bytes, count, at), chunks
// gathered on the workers and written in turn on this thread. Runs to its end
// whatever a drawing stop asks: a file left half rewritten would lose records.
// With first_hiding, the records are looked at as they pass for the first that
// hides_earlier (-1 when none does). False once a write fails.
template <class Write>
bool write_in_order(const HeldRecords& held, std::size_t n, Write&& write, RecordIndex* first_hiding = nullptr) {
  constexpr std::size_t per_chunk = write_chunk_bytes / rb;
  const std::size_t chunks = (n + per_chunk - 1) / per_chunk;
  const int window = static_cast<int>(std::min<std::size_t>(chunks, 2 * static_cast<std::size_t>(worker_threads())));
  if (window == 0) return true;
  std::unique_ptr<unsigned char[]> slots(new unsigned char[static_cast<std::size_t>(window) * per_chunk * rb]);
  std::size_t listed = 0;
  std::vector<std::size_t> chunk_of(static_cast<std::size_t>(window));
  std::vector<std::ptrdiff_t> hit(static_cast<std::size_t>(window));  // in the slot's chunk, -1 when none
  if (first_hiding) *first_hiding = -1;
  const unsigned char* records = held.records.get();
  const std::uint32_t* order = held.order.get();
  auto length = [&](std::size_t c) { return std::min(per_chunk, n - c * per_chunk); };
  return ordered_loop(
      window,
      [&](int slot) {
        if (listed == chunks) return false;
        chunk_of[static_cast<std::size_t>(slot)] = listed++;
        return true;
      },
      [&](int slot) {
        const std::size_t c = chunk_of[static_cast<std::size_t>(slot)];
        unsigned char* to = slots.get() + static_cast<std::size_t>(slot) * per_chunk * rb;
        const std::uint32_t* from = order + c * per_chunk;
        for (std::size_t i = 0, m = length(c); i < m; ++i)
          std::memcpy(to + i * rb, records + std::size_t{from[i]} * rb, rb);
        std::ptrdiff_t& first = hit[static_cast<std::size_t>(slot)];
        first = -1;
        for (std::size_t i = 0, m = first_hiding ? length(c) : 0; i < m && first < 0; ++i)
          if (hides_earlier(*reinterpret_cast<const unsigned char(*)[patch_record_bytes]>(to + i * rb)))
            first = static_cast<std::ptrdiff_t>(i);
      },
      [&](int slot) {
        const std::size_t c = chunk_of[static_cast<std::size_t>(slot)];
        if (first_hiding && *first_hiding < 0 && hit[static_cast<std::size_t>(slot)] >= 0)
          *first_hiding = static_cast<RecordIndex>(c * per_chunk) + hit[static_cast<std::size_t>(slot)];
        return write(slots.get() + static_cast<std::size_t>(slot) * per_chunk * rb, length(c) * rb, c * per_chunk * rb);
      },
      OnStop::finish);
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
  SortKey key;            // the current record's key, no_key once the run has ended
};

bool load(int fd, RunReader& run, RecordIndex buffer_records) {
  const RecordIndex count = std::min(buffer_records, run.end - run.next);
  run.at = 0;
  run.held = static_cast<std::size_t>(count);
  run.key = no_key;
  if (count == 0) return true;
  if (!read_at(fd, run.buffer.data(), static_cast<std::size_t>(count) * rb, static_cast<off_t>(run.next * patch_record_bytes)))
    return false;
  run.next += count;
  run.key = sort_key(run.buffer.data());
  return true;
}

// Merges the runs of run_records records each (the last may be shorter) of
// count records in all, with buffers of memory_records records in all. Without
// out, only checks that the merged keys rise strictly; with out, writes the
// merged records there from record 0 on. false on a read error or, when
// checking, on two equal keys.
bool merge_runs(int fd, RecordIndex count, RecordIndex run_records, RecordIndex memory_records, FileStream* out) {
  const RecordIndex run_count = (count + run_records - 1) / run_records;
  const RecordIndex buffer_records = std::max(merge_min_buffer_records, memory_records / run_count);
  std::vector<RunReader> runs(static_cast<std::size_t>(run_count));
  for (RecordIndex r = 0; r < run_count; ++r) {
    RunReader& run = runs[static_cast<std::size_t>(r)];
    run.next = r * run_records;
    run.end = std::min(count, run.next + run_records);
    run.buffer.resize(static_cast<std::size_t>(buffer_records) * rb);
    if (!load(fd, run, buffer_records)) return false;
  }
  auto head = [&](int r) { return runs[static_cast<std::size_t>(r)].key; };
  LoserTree<decltype(head)> tree(static_cast<int>(run_count), head);
  std::vector<unsigned char> chunk(out ? write_chunk_bytes / rb * rb : 0);
  std::size_t held = 0;
  if (out) stream_seek(out, 0);
  SortKey last = 0;
  for (RecordIndex k = 0; k < count; ++k) {
    RunReader& run = runs[static_cast<std::size_t>(tree.winner())];
    if (!out && k > 0 && same_value(last, run.key)) return false;
    last = run.key;
    if (out) {
      std::memcpy(chunk.data() + held, run.buffer.data() + run.at * rb, rb);
      held += rb;
      if (held == chunk.size()) {
        stream_write(out, chunk.data(), held);
        held = 0;
      }
    }
    if (++run.at == run.held) {
      if (!load(fd, run, buffer_records)) return false;
    } else {
      run.key = sort_key(run.buffer.data() + run.at * rb);
    }
    tree.replay();
  }
  if (out && held > 0) stream_write(out, chunk.data(), held);
  return true;
}

// The file in sorted runs through the run file, merged back: false, with the
// patch file untouched, when the keys are not distinct or the runs cannot be kept.
bool sort_by_runs(FileStream* file, bool direct, RecordIndex count, RecordIndex memory_records) {
  const int fd = open_run_file();
  if (fd < 0) return false;
  bool distinct = true;
  {
    HeldRecords held;
    for (RecordIndex first = 0; first < count && distinct; first += memory_records) {
      const RecordIndex n = std::min(memory_records, count - first);
      distinct = sort_held(file, direct, first, n, held) &&
                 write_in_order(held, static_cast<std::size_t>(n), [&](const unsigned char* bytes, std::size_t size, std::size_t at) {
                   return write_at(fd, bytes, size, static_cast<off_t>(first * patch_record_bytes + static_cast<off_t>(at)));
                 });
    }
  }
  // Checked in a merge of its own first: equal keys in different runs show only there.
  distinct = distinct && merge_runs(fd, count, memory_records, memory_records, nullptr);
  // NOTE: past this point the patch file is being rewritten; a failing read of
  // the run file now could only leave it part merged, so its result is not acted on.
  if (distinct) merge_runs(fd, count, memory_records, memory_records, file);
  ::close(fd);
  return distinct;
}

}  // namespace

void sort_patches(FileStream* file, RecordIndex count, RecordIndex memory_records, RecordIndex* first_hiding) {
  if (first_hiding) *first_hiding = first_hiding_unknown;
  memory_records = std::clamp<RecordIndex>(memory_records, 2, RecordIndex{1} << 31);  // places fit 32 bits
  // Flushed, the file holds the stream's bytes and the workers read it themselves.
  const bool direct = count >= 2 && stream_flush(file) == 1;
  if (count >= 2 && count <= memory_records) {
    HeldRecords held;
    if (sort_held(file, direct, 0, count, held)) {
      held.keys.reset();
      stream_seek(file, 0);
      RecordIndex found = -1;
      if (write_in_order(
              held, static_cast<std::size_t>(count),
              [&](const unsigned char* bytes, std::size_t size, std::size_t) { return stream_write(file, bytes, size) == size; },
              &found) &&
          first_hiding)
        *first_hiding = found;
      return;
    }
  } else if (count > memory_records && sort_by_runs(file, direct, count, memory_records)) {
    return;
  }
  quicksort_patches(file, 0, count - 1);
}

}  // namespace surfkit
