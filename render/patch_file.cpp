// patch_file.cpp: the patch record's file layout, the depth key and the on-disk quicksort.
#include <surfkit/render/patch_file.h>

#include <sys/stat.h>

#include <surfkit/files/codec.h>
#include <surfkit/view/view_state.h>

namespace surfkit {

static_assert(2 * real_bytes + 9 * word_bytes == patch_record_bytes, "the record is 38 bytes without gaps");

namespace {

using RecordBytes = unsigned char[patch_record_bytes];

// The fields in file order; each call moves the cursor past the field it wrote or read.
void put_real(Real value, unsigned char*& at) {
  encode_real(value, at);
  at += real_bytes;
}
void put_word(Word value, unsigned char*& at) {
  encode_word(value, at);
  at += word_bytes;
}
Real take_real(const unsigned char*& at) {
  const Real value = decode_real(at);
  at += real_bytes;
  return value;
}
Word take_word(const unsigned char*& at) {
  const Word value = decode_word(at);
  at += word_bytes;
  return value;
}

// Every read or write of a record is positioned first, from the start of the file.
bool read_record_bytes(FileStream* file, RecordIndex k, RecordBytes& bytes) {
  if (!stream_seek(file, k * patch_record_bytes)) return false;
  return stream_read(file, bytes, patch_record_bytes) == patch_record_bytes;
}

void write_record_bytes(FileStream* file, RecordIndex k, const RecordBytes& bytes) {
  stream_seek(file, k * patch_record_bytes);
  stream_write(file, bytes, patch_record_bytes);
}

}  // namespace

void encode_patch(const PatchRecord& r, unsigned char (&bytes)[patch_record_bytes]) {
  unsigned char* at = bytes;
  put_real(r.depth, at);
  put_word(r.x0, at);
  put_word(r.y0, at);
  put_word(r.x1, at);
  put_word(r.y1, at);
  put_word(r.x2, at);
  put_word(r.y2, at);
  put_word(r.x3, at);
  put_word(r.y3, at);
  put_real(r.shade, at);
  put_word(r.surface_id, at);
}

void decode_patch_corners(const unsigned char (&bytes)[patch_record_bytes], PatchRecord& r) {
  const unsigned char* at = bytes + real_bytes;
  r.x0 = take_word(at);
  r.y0 = take_word(at);
  r.x1 = take_word(at);
  r.y1 = take_word(at);
  r.x2 = take_word(at);
  r.y2 = take_word(at);
  r.x3 = take_word(at);
  r.y3 = take_word(at);
}

void decode_patch(const unsigned char (&bytes)[patch_record_bytes], PatchRecord& r) {
  const unsigned char* at = bytes;
  r.depth = take_real(at);
  decode_patch_corners(bytes, r);
  at += 8 * word_bytes;
  r.shade = take_real(at);
  r.surface_id = take_word(at);
}

Real patch_depth(Real x0, Real y0, Real z0, Real x1, Real y1, Real z1, Real x2, Real y2, Real z2, Real x3, Real y3,
                 Real z3) {
  // The eye from view_dir itself, not the camera's eye_point: the two differ until setup_camera runs.
  const Real ex = view_state.view_dir.x * view_state.eye_distance;
  const Real ey = view_state.view_dir.y * view_state.eye_distance;
  const Real ez = view_state.view_dir.z * view_state.eye_distance;
  auto distance = [&](Real x, Real y, Real z) {
    return real_sqrt(((x - ex) * (x - ex) + (y - ey) * (y - ey)) + (z - ez) * (z - ez));
  };
  const Real d0 = distance(x0, y0, z0);
  const Real d1 = distance(x1, y1, z1);
  const Real d2 = distance(x2, y2, z2);
  const Real d3 = distance(x3, y3, z3);
  return (((d0 + d1) + d2) + d3) / 4;
}

int write_patch(FileStream* file, const PatchRecord& record) {
  RecordBytes bytes;
  encode_patch(record, bytes);
  return stream_write(file, bytes, patch_record_bytes) == patch_record_bytes ? 1 : 0;
}

void read_patch(FileStream* file, RecordIndex k, PatchRecord& record) {
  RecordBytes bytes;
  if (read_record_bytes(file, k, bytes)) decode_patch(bytes, record);
}

RecordIndex patch_count(const char* file_name) {
  struct stat st;
  if (::stat(file_name, &st) != 0 || !S_ISREG(st.st_mode)) return 0;
  return static_cast<RecordIndex>(st.st_size) / patch_record_bytes;
}

RecordIndex patch_count(FileStream* file) {
  const std::int64_t size = stream_file_size(file);
  return size > 0 ? static_cast<RecordIndex>(size) / patch_record_bytes : 0;
}

Real read_patch_key(FileStream* file, RecordIndex k) {
  RecordBytes bytes;  // the whole record is read; only its depth is decoded
  if (!read_record_bytes(file, k, bytes)) return 0;
  return decode_real(bytes);
}

void swap_patches(FileStream* file, RecordIndex i, RecordIndex j) {
  // The records move as raw bytes, so every bit (a NaN's payload too) survives the exchange.
  RecordBytes a, b;
  const bool got_a = read_record_bytes(file, i, a);
  const bool got_b = read_record_bytes(file, j, b);
  // NOTE: when either record is not there whole, nothing is written: the file stays as it was.
  if (!got_a || !got_b) return;
  write_record_bytes(file, j, a);
  write_record_bytes(file, i, b);
}

void quicksort_patches(FileStream* file, RecordIndex lo, RecordIndex hi) {
  // Recurse on the smaller side, loop on the larger: the stack holds at most
  // log2(n) calls. The two sides are disjoint and each reads only its own
  // records, so the order in which they are sorted leaves the result unchanged.
  for (;;) {
    RecordIndex i = lo, j = hi;
    const Real pivot = read_patch_key(file, (lo + hi) / 2);  // read once, though records move
    do {
      while (read_patch_key(file, i) < pivot && i < hi) ++i;  // the key is read before the bound is tested
      while (read_patch_key(file, j) > pivot && j > lo) --j;
      if (i <= j) {
        swap_patches(file, i, j);
        ++i;
        --j;
      }
    } while (i <= j);
    const bool left = lo < j, right = i < hi;
    if (left && right) {
      if (j - lo < hi - i) {
        quicksort_patches(file, lo, j);
        lo = i;
      } else {
        quicksort_patches(file, i, hi);
        hi = j;
      }
    } else if (left) {
      hi = j;
    } else if (right) {
      lo = i;
    } else {
      return;
    }
  }
}

void sort_patch_file(FileStream* file, const char* file_name) {
  stream_flush(file);  // the count comes from the file's size on disk
  sort_patches(file, patch_count(file_name));
  stream_flush(file);  // the file on disk is sorted when the sort returns
}

void sort_patch_file(FileStream* file, RecordIndex* first_hiding) {
  sort_patches(file, patch_count(file), sort_memory_records, first_hiding);  // patch_count flushes the records first
  stream_flush(file);
}

}  // namespace surfkit
