// paint_bands.cpp: the painter's pass shared over the worker threads by rows.
//
// Records are read a block at a time. A block's records are decoded and sorted
// into the bands of rows they reach, in chunks on the workers; then each band
// paints every record of the block that reaches it, in the painter's order,
// clipped to its rows, on the workers while the next block's chunks are sorted. A pixel lies in one band, and each
// band paints its pixels in the order and with the dither phases of the one
// thread pass (patch_fill_local.h: a fill's rows above the band only advance
// its counter), so the bytes are the same whatever the threads.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include <surfkit/platform/frame_rows.h>
#include <surfkit/platform/ordered_loop.h>
#include <surfkit/platform/workers.h>
#include <surfkit/render/paint_local.h>
#include <surfkit/render/patch_fill_local.h>

namespace surfkit {

namespace {

// Records read at once, and decoded by one thread at a time: a block is one
// wait for every thread, a chunk one piece of work.
constexpr RecordIndex block_records = 65536;
constexpr int chunk_records = 1024;
constexpr int block_chunks = static_cast<int>(block_records / chunk_records);
// Bands for each thread: more than one lets a thread whose bands hold fewer
// patches take another's.
constexpr int bands_per_thread = 4;
// Fewer records than this are painted one by one: the threads would not pay.
constexpr RecordIndex band_records_least = 4096;
// A patch whose corners span more rows or columns than these is painted alone by
// the drawing thread, between the bands' patches before and after it: each band
// would walk much of its outline only to reach its own rows (a view from
// inside a surface makes patches that reach far beyond the screen).
constexpr int alone_rows = 128;
constexpr int alone_columns = 2048;
// Loops one block's bands may take before the block is painted one by one.
constexpr std::size_t segments_most = 32;

// make(k) for k = 0 .. count - 1 on the threads; false when the drawing was asked to stop.
template <class Make>
bool on_threads(int count, Make&& make) {
  int next = 0;
  return ordered_loop(
      count, [&](int) { return next++ < count; }, [&](int slot) { make(slot); }, [](int) { return true; });
}

// An item as a band holds it: copied, so that a band reads its items in turn
// rather than gathering them from the block's (the gather missed the cache).
struct BandItem {
  PaintItem p;
  std::uint32_t i;  // its place in the block
};

// An array left uninitialised: its pages are first touched by the threads that
// fill it rather than zeroed on the drawing thread (5 ms of a 200-step picture).
template <class T>
class Unset {
 public:
  void resize(std::size_t n) { p_.reset(new T[n]); }
  T& operator[](std::size_t i) const { return p_[i]; }
  T* data() const { return p_.get(); }

 private:
  std::unique_ptr<T[]> p_;
};

struct Block {
  Unset<unsigned char> bytes;         // the block's records, as in the file
  int held = 0;                       // records in the block; item i is the block's record held - 1 - i
  int room = 0;                       // records it may hold
  Unset<PaintItem> items;
  Unset<unsigned char> paints;        // whether item i paints
  Unset<unsigned char> pending;       // item i's depths are taken in order on the drawing thread
  Unset<QuadDepth> quads;             // item i's depths, with a target
  // Chunk c's items by band, each band's in order: band b's are reach[c][reach_start[c][b] ..
  // reach_start[c][b + 1]). Flat, with room made on the drawing thread: lists of
  // their own grew on the workers, where each heap's growth stalled every thread.
  std::vector<std::vector<BandItem>> reach;
  std::vector<std::vector<std::uint32_t>> reach_start;
  std::vector<std::vector<std::uint32_t>> wide;   // chunk c: its items painted alone, in order
  std::vector<std::uint32_t> alone;               // every item painted alone, in order
  Unset<unsigned char> banded;                    // item i reaches a band
  std::vector<unsigned char> after_bands;         // alone item s follows band items since alone item s - 1
  std::size_t segments = 0;                       // loops the bands take: 1 + alone items after band items
  std::vector<std::pair<int, std::size_t>> painted_to;  // band b: the chunk and place in reach it paints next

  int chunks() const { return (held + chunk_records - 1) / chunk_records; }
  const unsigned char (&record_bytes(int i) const)[patch_record_bytes] {
    return *reinterpret_cast<const unsigned char(*)[patch_record_bytes]>(
        bytes.data() + static_cast<std::size_t>(held - 1 - i) * patch_record_bytes);
  }
};

struct Painter {
  const SurfaceStyle* styles;
  int style_count;
  bool shaded;
  PatchDepthTable* depths;
  const DepthTarget* target;
  int bands, band_rows;
  std::vector<std::unique_ptr<FillBuffers>> buffers;  // one band's each

  void make_room(Block& b, int room) const {
    b.room = room;
    b.bytes.resize(static_cast<std::size_t>(room) * patch_record_bytes);
    b.items.resize(static_cast<std::size_t>(room));
    b.paints.resize(static_cast<std::size_t>(room));
    b.pending.resize(static_cast<std::size_t>(room));
    if (target) b.quads.resize(static_cast<std::size_t>(room));
    b.reach.resize(block_chunks);
    b.reach_start.resize(block_chunks);
    for (std::vector<BandItem>& r : b.reach) r.reserve(2 * chunk_records);
    for (std::vector<std::uint32_t>& r : b.reach_start) r.resize(static_cast<std::size_t>(bands) + 1);
    b.wide.resize(block_chunks);

    b.banded.resize(static_cast<std::size_t>(room));
  }

  void sort_chunk(Block& block, int c) const {
    block.wide[static_cast<std::size_t>(c)].clear();
    const int start = c * chunk_records, end = std::min(block.held, (c + 1) * chunk_records);
    // The bands each item reaches, counted per band, then the items placed.
    std::uint16_t band_lo[chunk_records], band_hi[chunk_records];
    std::uint32_t* first = block.reach_start[static_cast<std::size_t>(c)].data();
    std::fill(first, first + bands + 1, 0);
    for (int i = start; i < end; ++i) {
      const std::size_t at = static_cast<std::size_t>(i);
      band_lo[i - start] = 1, band_hi[i - start] = 0;  // none
      PatchRecord r;
      decode_patch(block.record_bytes(i), r);
      PaintItem& p = block.items[at];
      block.paints[at] = paint_item(r, styles, style_count, shaded, p);
      block.pending[at] = 0;
      block.banded[at] = 0;
      if (!block.paints[at]) continue;
      if (target) {
        bool shared = false;
        const PatchDepths* d = depths ? unique_patch_depths(*depths, r, shared) : nullptr;
        if (shared) block.pending[at] = 1;
        else block.quads[at] = quad_depth(r, d, *target);
      }
      // Every pixel of the patch, fill and outline, lies between its corners' rows.
      const int y_lo = std::min({p.y0, p.y1, p.y2, p.y3}), y_hi = std::max({p.y0, p.y1, p.y2, p.y3});
      if (y_hi < 0 || y_lo >= frame_height) continue;
      const int x_lo = std::min({p.x0, p.x1, p.x2, p.x3}), x_hi = std::max({p.x0, p.x1, p.x2, p.x3});
      if (y_hi - y_lo > alone_rows || x_hi - x_lo > alone_columns) {
        block.wide[static_cast<std::size_t>(c)].push_back(static_cast<std::uint32_t>(i));
        continue;
      }
      const int b_lo = std::max(y_lo, 0) / band_rows, b_hi = std::min(y_hi, frame_height - 1) / band_rows;
      band_lo[i - start] = static_cast<std::uint16_t>(b_lo);
      band_hi[i - start] = static_cast<std::uint16_t>(b_hi);
      for (int b = b_lo; b <= b_hi; ++b) ++first[b + 1];
      block.banded[at] = 1;
    }
    for (int b = 0; b < bands; ++b) first[b + 1] += first[b];
    std::vector<BandItem>& items = block.reach[static_cast<std::size_t>(c)];
    items.resize(first[bands]);
    std::uint32_t next[frame_height];  // band b's next place
    std::copy(first, first + bands, next);
    for (int i = start; i < end; ++i)
      for (int b = band_lo[i - start]; b <= band_hi[i - start]; ++b)
        items[next[b]++] = {block.items[static_cast<std::size_t>(i)], static_cast<std::uint32_t>(i)};
  }

  // On the drawing thread once the block's chunks are sorted.
  void finish_sort(Block& block) const {
    block.alone.clear();
    for (int c = 0; c < block.chunks(); ++c)
      block.alone.insert(block.alone.end(), block.wide[static_cast<std::size_t>(c)].begin(),
                         block.wide[static_cast<std::size_t>(c)].end());
    block.painted_to.assign(static_cast<std::size_t>(bands), {0, 0});
    block.after_bands.assign(block.alone.size(), 0);
    block.segments = 1;

    std::size_t s = 0;
    bool since = false;
    for (int i = 0; i < block.held && s < block.alone.size(); ++i) {
      if (static_cast<std::uint32_t>(i) == block.alone[s]) {
        block.segments += since;
        block.after_bands[s++] = since;
        since = false;
      }
      since = since || block.banded[static_cast<std::size_t>(i)];
    }
    if (target && depths) take_pending(block);
  }

  // Depths of records whose bytes several entries share, taken in painting order.
  void take_pending(Block& block) const {
    for (int i = 0; i < block.held; ++i) {
      if (!block.pending[static_cast<std::size_t>(i)]) continue;
      PatchRecord r;
      decode_patch(block.record_bytes(i), r);
      block.quads[static_cast<std::size_t>(i)] = quad_depth(r, take_patch_depths(*depths, r), *target);
    }
  }

  // Band b's items before item limit, from where it stopped.
  void paint_band(Block& block, int b, std::uint32_t limit) const {
    const FrameRows rows = {b * band_rows, std::min(frame_height, (b + 1) * band_rows) - 1};
    FillContext c = shared_fill(*buffers[static_cast<std::size_t>(b)], rows);
    // Moved on in a copy: the bands' places share cache lines.
    auto [k, at] = block.painted_to[static_cast<std::size_t>(b)];
    for (; k < block.chunks(); ++k, at = 0) {
      const std::uint32_t* first = block.reach_start[static_cast<std::size_t>(k)].data();
      const BandItem* list = block.reach[static_cast<std::size_t>(k)].data() + first[b];
      for (const std::size_t size = first[b + 1] - first[b]; at < size; ++at) {
        const std::uint32_t i = list[at].i;
        if (i >= limit) {
          block.painted_to[static_cast<std::size_t>(b)] = {k, at};
          return;
        }
        const PaintItem& p = list[at].p;
        draw_quad(c, p.x0, p.y0, p.x1, p.y1, p.x2, p.y2, p.x3, p.y3, p.edge, p.ink, p.paper, p.pattern,
                  target ? &block.quads[i] : nullptr);
      }
    }
    block.painted_to[static_cast<std::size_t>(b)] = {k, at};
  }

  // An item painted alone, on the drawing thread, as the one thread paints it.
  void paint_alone(const Block& block, std::uint32_t i) const {
    const PaintItem& p = block.items[i];
    draw_quad_pattern(p.x0, p.y0, p.x1, p.y1, p.x2, p.y2, p.x3, p.y3, p.edge, p.ink, p.paper, p.pattern,
                      target ? &block.quads[i] : nullptr);
  }
};

// Reads records low .. low + held - 1 into the block; false when they are not all there.
bool read_block(FileStream* file, RecordIndex low, int held, Block& block) {
  const std::size_t want = static_cast<std::size_t>(held) * patch_record_bytes;
  block.held = 0;
  if (!stream_seek(file, low * patch_record_bytes) || stream_read(file, block.bytes.data(), want) != want)
    return false;
  block.held = held;
  return true;
}

// The file read backwards a block at a time, each chunk of it by the item of a
// loop that sorts that chunk into bands, while the loop's other items paint the
// block read before. Chunks are read straight from the file when the stream is
// flushed, else the whole block through the stream before the loop.
struct BackwardReader {
  FileStream* file;
  RecordIndex unread;  // the highest record not read yet; -1 once all are
  bool direct;         // the stream flushed: chunks read straight from the file
  bool failed = false;
  RecordIndex low = 0;  // the block being read: records low .. low + held - 1
  int held = 0;
  bool chunk_read[block_chunks] = {};

  bool more() const { return unread >= 0 && !failed; }
  // Before the loop that reads the next block into block: its count set, so
  // that its chunks can be read and sorted in that loop (none when a read
  // through the stream failed).
  void start(Block& block) {
    low = std::max<RecordIndex>(0, unread - block.room + 1);
    held = static_cast<int>(unread - low + 1);
    if (direct) block.held = held;
    else read_block(file, low, held, block);
  }
  // Chunk c of the block being read (its items from c * chunk_records on), on any
  // thread; false when the file did not give them whole. Item i is record
  // low + held - 1 - i.
  bool read_chunk(Block& block, int c) {
    if (!direct) return true;
    const int first_item = c * chunk_records, end = std::min(held, first_item + chunk_records);
    const RecordIndex lowest = low + held - end;  // item end - 1's record
    const std::size_t want = static_cast<std::size_t>(end - first_item) * patch_record_bytes;
    chunk_read[c] = stream_read_at(file, lowest * patch_record_bytes,
                                   block.bytes.data() + static_cast<std::size_t>(lowest - low) * patch_record_bytes,
                                   want) == want;
    return chunk_read[c];
  }
  // After that loop, on the drawing thread: a block not read whole is dropped.
  void finish(Block& block) {
    bool whole = block.held > 0;
    for (int c = 0; whole && direct && c < block.chunks(); ++c) whole = chunk_read[c];
    if (!whole) {
      failed = true;
      block.held = 0;
      return;
    }
    unread = low - 1;
  }
};

}  // namespace

RecordIndex first_painted_in_bands(FileStream* file, RecordIndex from, RecordIndex count) {
  // Blocks read forwards, one by an item of each loop while the others search
  // the block read before in chunks; the first blocks small, since the search
  // often ends soon where it ends early.
  Block blocks[2];
  const RecordIndex room = std::min(block_records, count);
  for (Block& b : blocks) b.bytes.resize(static_cast<std::size_t>(room) * patch_record_bytes);
  RecordIndex unread = from, searched_low = from, size = std::min<RecordIndex>(room, 4 * chunk_records);
  Block* reading = &blocks[0];
  Block* searching = &blocks[1];
  searching->held = 0;
  RecordIndex hits[block_chunks];
  for (;;) {
    const bool read = unread < count;
    const RecordIndex low = unread;
    const int held = static_cast<int>(std::min<RecordIndex>(size, count - unread));
    const int chunks = searching->chunks();
    bool read_whole = true;
    if (!on_threads((read ? 1 : 0) + chunks, [&](int k) {
          if (read && k == 0) {
            read_whole = read_block(file, low, held, *reading);
            return;
          }
          const int c = k - (read ? 1 : 0);
          hits[c] = -1;
          const int end = std::min(searching->held, (c + 1) * chunk_records);
          for (int i = c * chunk_records; i < end; ++i)
            if (hides_earlier(*reinterpret_cast<const unsigned char(*)[patch_record_bytes]>(
                    searching->bytes.data() + static_cast<std::size_t>(i) * patch_record_bytes))) {
              hits[c] = searched_low + i;
              break;
            }
        }))
      return -1;  // asked to stop: the painting stops at once too
    for (int c = 0; c < chunks; ++c)
      if (hits[c] >= 0) return hits[c];
    if (!read) return -1;
    if (!read_whole) return -2;  // the one-thread search reads what it can
    searched_low = low;
    unread += held;
    size = std::min(room, 4 * size);
    std::swap(reading, searching);
  }
}

RecordIndex paint_in_bands(FileStream* file, RecordIndex first, const SurfaceStyle* styles, int style_count,
                           bool shaded, PatchDepthTable* depths, const DepthTarget* target) {
  if (first + 1 < band_records_least) return first;
  Painter painter{styles, style_count, shaded, depths, target, 0, 0, {}};
  painter.bands = std::min(frame_height, bands_per_thread * worker_threads());
  painter.band_rows = (frame_height + painter.bands - 1) / painter.bands;
  painter.bands = (frame_height + painter.band_rows - 1) / painter.band_rows;
  // Left uninitialised: a fill writes each buffer before it reads it.
  for (int b = 0; b < painter.bands; ++b) painter.buffers.emplace_back(new FillBuffers);
  Block blocks[2];
  for (Block& b : blocks) {
    painter.make_room(b, static_cast<int>(std::min(block_records, first + 1)));
    b.held = 0;
  }

  // Each loop reads a block and sorts it into bands, chunk by chunk, and paints
  // the one sorted before.
  BackwardReader reader{file, first, stream_flush(file) == 1};
  bool painted = false;
  Word last_edge = 0;
  RecordIndex top = first;  // the highest record not painted yet
  Block* reading = &blocks[0];
  Block* painting = &blocks[1];
  while (reader.more() || painting->held > 0) {
    const bool read = reader.more();
    if (read) reader.start(*reading);
    // A block cut by many patches painted alone is painted one by one: its loops
    // would cost more than its bands save.
    const bool one_by_one = painting->held > 0 && painting->segments > segments_most;
    const int bands = painting->held > 0 && !one_by_one ? painter.bands : 0;
    // The bands paint up to the first item painted alone, then on to the next.
    const std::vector<std::uint32_t>& alone = painting->alone;
    for (std::size_t s = 0; s <= (bands > 0 ? alone.size() : 0); ++s) {
      const std::uint32_t limit = s < alone.size() ? alone[s] : static_cast<std::uint32_t>(painting->held);
      // Alone items one after another go without the bands between them.
      const int band_items = s == 0 || s == alone.size() || painting->after_bands[s] ? bands : 0;
      const int chunks = s == 0 && read ? reading->chunks() : 0;
      if (!on_threads(band_items + chunks, [&](int k) {
            if (k < band_items) painter.paint_band(*painting, k, limit);
            else if (reader.read_chunk(*reading, k - band_items)) painter.sort_chunk(*reading, k - band_items);
          }))
        return -1;
      if (s < alone.size() && bands > 0) painter.paint_alone(*painting, alone[s]);
    }
    if (read) reader.finish(*reading);
    if (one_by_one)
      for (int i = 0; i < painting->held; ++i)
        if (painting->paints[static_cast<std::size_t>(i)]) painter.paint_alone(*painting, static_cast<std::uint32_t>(i));
    if (reading->held > 0) painter.finish_sort(*reading);
    for (int i = 0; i < painting->held; ++i)
      if (painting->paints[static_cast<std::size_t>(i)]) {
        last_edge = painting->items[static_cast<std::size_t>(i)].edge;
        painted = true;
      }
    note_drawn(static_cast<unsigned>(6 * painting->held));
    top -= painting->held;
    painting->held = 0;
    std::swap(reading, painting);
  }
  // The current colour as the one thread leaves it: the last patch's outline's.
  if (painted) setcolor(last_edge);
  // A block that could not be read whole is painted as the one thread paints it.
  return reader.failed ? top : -1;
}

}  // namespace surfkit
