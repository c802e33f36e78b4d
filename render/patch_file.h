// patch_file.h: the patch file of the shaded renderers and its on-disk depth sort.
//
// Layout of one record, 38 bytes, no gaps, every multi-byte field least
// significant byte first (Reals in the 10-byte layout of files/codec.h):
//   0  depth (Real)   10 x0  12 y0  14 x1  16 y1  18 x2  20 y2  22 x3  24 y3 (words)
//   26 shade (Real)   36 surface_id (word)
// Record k starts at byte 38*k; the file has no header and no trailer.
#ifndef SURFKIT_RENDER_PATCH_FILE_H
#define SURFKIT_RENDER_PATCH_FILE_H

#include <cstdint>

#include <surfkit/files/stream.h>
#include <surfkit/view/real.h>

namespace surfkit {

constexpr const char* patch_extension = ".DAT";
constexpr int patch_record_bytes = 38;

struct PatchRecord {
  Real depth;       // mean distance of the four world corners from the eye point
  Word x0, y0;      // screen corners, the ring in which the patch is filled and outlined
  Word x1, y1;
  Word x2, y2;
  Word x3, y3;
  Real shade;       // cosine between normal and view_dir; >= 0 is a front face
  Word surface_id;  // the surface's number in its picture, 1 to N
};

// Record numbers, counts and offsets are 64-bit: 38*k passes 2^31 at 56,512,728 records.
using RecordIndex = std::int64_t;

void encode_patch(const PatchRecord& record, unsigned char (&bytes)[patch_record_bytes]);
void decode_patch(const unsigned char (&bytes)[patch_record_bytes], PatchRecord& record);
// Only the screen corners x0 .. y3 of the record, the rest of record left as it was.
void decode_patch_corners(const unsigned char (&bytes)[patch_record_bytes], PatchRecord& record);

// Mean distance of the corners P0..P3 from view_dir * eye_distance, formed afresh.
Real patch_depth(Real x0, Real y0, Real z0, Real x1, Real y1, Real z1, Real x2, Real y2, Real z2,
                 Real x3, Real y3, Real z3);

// Writes record at the stream's position; 1 when all 38 bytes were accepted.
int write_patch(FileStream* file, const PatchRecord& record);
// Reads record k into record; leaves it as it was when no whole record is there.
void read_patch(FileStream* file, RecordIndex k, PatchRecord& record);
// Size of the named regular file / 38, rounded down; 0 when there is none.
RecordIndex patch_count(const char* file_name);
// Size of the stream's file / 38, rounded down, through its descriptor (the
// stream flushed first); 0 when it cannot be told.
RecordIndex patch_count(FileStream* file);
// depth of record k, read from the file; 0 when no whole record is there.
Real read_patch_key(FileStream* file, RecordIndex k);
// Exchanges records i and j: read i, read j, write i's bytes at j, j's at i.
void swap_patches(FileStream* file, RecordIndex i, RecordIndex j);
// Sorts records lo..hi (both included) by ascending depth, keys read at every comparison.
void quicksort_patches(FileStream* file, RecordIndex lo, RecordIndex hi);
// Records sort_patches holds in memory at once: each takes its 38 bytes, a
// 16-byte key and a 4-byte place, so these 1,310,720 take 76 MiB (a 800 x 800
// grid of two surfaces fits); larger files go by runs of this many.
constexpr RecordIndex sort_memory_records = RecordIndex{5} << 18;

// Sorts records 0..count-1 into the order quicksort_patches(file, 0, count - 1)
// gives, byte for byte: in O(n log n) and memory_records records' memory when
// no key is NaN and no two keys are equal (the order is then unique), by that
// quicksort otherwise. Runs of a larger file go to an unnamed temporary file in
// TMPDIR or /tmp. The worker threads share the work; the bytes never depend on them.
// first_hiding, when given, is set to what the sort sees of the sorted file on
// its way: the first record one of whose triangles covers the whole screen (it
// hides every record painted before it), -1 when none does, or
// first_hiding_unknown where the sort does not look (by runs, or by quicksort).
constexpr RecordIndex first_hiding_unknown = -2;
void sort_patches(FileStream* file, RecordIndex count, RecordIndex memory_records = sort_memory_records,
                  RecordIndex* first_hiding = nullptr);
// sort_patches(file, patch_count(file_name)), the file flushed before and after.
void sort_patch_file(FileStream* file, const char* file_name);
// sort_patches(file, patch_count(file)): the records counted through the stream,
// whatever name the file has, the file flushed before and after.
void sort_patch_file(FileStream* file, RecordIndex* first_hiding = nullptr);

}  // namespace surfkit

#endif
