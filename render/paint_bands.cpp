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

// make(k) for k = 0 .. count - 1 on the threads; false when the drawing was asked to stop.
template <class Make>
bool on_threads(int count, Make&& make) {
  int next = 0;
  return ordered_loop(
      count, [&](int) { return next++ < count; }, [&](int slot) { make(slot); }, [](int) { return true; });
}

struct Block {
  std::vector<unsigned char> bytes;   // the block's records, as in the file
  int held = 0;                       // records in the block; item i is the block's record held - 1 - i
  std::vector<PaintItem> items;
  std::vector<unsigned char> paints;  // whether item i paints
  std::vector<unsigned char> pending; // item i's depths are taken in order on the drawing thread
  std::vector<QuadDepth> quads;       // item i's depths, with a target
  std::vector<std::vector<std::uint32_t>> reach;  // chunk c, band b: items of c reaching b, in order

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

  void make_room(Block& b) const {
    b.bytes.resize(static_cast<std::size_t>(block_records) * patch_record_bytes);
    b.items.resize(block_records);
    b.paints.resize(block_records);
    b.pending.resize(block_records);
    if (target) b.quads.resize(block_records);
    b.reach.resize(static_cast<std::size_t>(block_chunks) * bands);
  }

  void sort_chunk(Block& block, int c) const {
    std::vector<std::uint32_t>* lists = &block.reach[static_cast<std::size_t>(c) * bands];
    for (int b = 0; b < bands; ++b) lists[b].clear();
    const int end = std::min(block.held, (c + 1) * chunk_records);
    for (int i = c * chunk_records; i < end; ++i) {
      const std::size_t at = static_cast<std::size_t>(i);
      PatchRecord r;
      decode_patch(block.record_bytes(i), r);
      PaintItem& p = block.items[at];
      block.paints[at] = paint_item(r, styles, style_count, shaded, p);
      block.pending[at] = 0;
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
      const int b_lo = std::max(y_lo, 0) / band_rows, b_hi = std::min(y_hi, frame_height - 1) / band_rows;
      for (int b = b_lo; b <= b_hi; ++b) lists[b].push_back(static_cast<std::uint32_t>(i));
    }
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

  void paint_band(const Block& block, int b) const {
    const FrameRows rows = {b * band_rows, std::min(frame_height, (b + 1) * band_rows) - 1};
    FillContext c = shared_fill(*buffers[static_cast<std::size_t>(b)], rows);
    for (int k = 0; k < block.chunks(); ++k)
      for (std::uint32_t i : block.reach[static_cast<std::size_t>(k) * bands + b]) {
        const PaintItem& p = block.items[i];
        draw_quad(c, p.x0, p.y0, p.x1, p.y1, p.x2, p.y2, p.x3, p.y3, p.edge, p.ink, p.paper, p.pattern,
                  target ? &block.quads[i] : nullptr);
      }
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

}  // namespace

RecordIndex paint_in_bands(FileStream* file, RecordIndex first, const SurfaceStyle* styles, int style_count,
                           bool shaded, PatchDepthTable* depths, const DepthTarget* target) {
  Painter painter{styles, style_count, shaded, depths, target, 0, 0, {}};
  painter.bands = std::min(frame_height, bands_per_thread * worker_threads());
  painter.band_rows = (frame_height + painter.bands - 1) / painter.bands;
  painter.bands = (frame_height + painter.band_rows - 1) / painter.band_rows;
  for (int b = 0; b < painter.bands; ++b) painter.buffers.push_back(std::make_unique<FillBuffers>());
  Block blocks[2];
  for (Block& b : blocks) painter.make_room(b);

  // Block n holds records top_n down to top_n - block_records + 1 (or 0); each
  // loop paints one block's bands and sorts the next block's chunks.
  bool painted = false;
  Word last_edge = 0;
  RecordIndex top = first;        // the first record of the block to paint next
  RecordIndex unread = first;     // the first record not read yet
  Block* now = &blocks[0];
  Block* next = &blocks[1];
  now->held = 0;
  while (top >= 0) {
    // Read and sort the next block; paint the block already sorted meanwhile.
    RecordIndex failed = -1;
    next->held = 0;
    if (unread >= 0) {
      const RecordIndex low = std::max<RecordIndex>(0, unread - block_records + 1);
      if (read_block(file, low, static_cast<int>(unread - low + 1), *next)) unread = low - 1;
      else failed = unread;
    }
    const int bands = now->held > 0 ? painter.bands : 0;
    if (!on_threads(bands + next->chunks(), [&](int k) {
          if (k < bands) painter.paint_band(*now, k);
          else painter.sort_chunk(*next, k - bands);
        }))
      return -1;
    if (target && depths && next->held > 0) painter.take_pending(*next);
    for (int i = 0; i < now->held; ++i)
      if (now->paints[static_cast<std::size_t>(i)]) {
        last_edge = now->items[static_cast<std::size_t>(i)].edge;
        painted = true;
      }
    note_drawn(static_cast<unsigned>(6 * now->held));
    top -= now->held;
    std::swap(now, next);
    if (now->held == 0 && top >= 0 && failed >= 0) {
      // A block that cannot be read whole is painted as the one thread paints it.
      if (painted) setcolor(last_edge);
      return failed;
    }
  }
  // The current colour as the one thread leaves it: the last patch's outline's.
  if (painted) setcolor(last_edge);
  return -1;
}

}  // namespace surfkit
