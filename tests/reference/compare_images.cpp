// reference_compare: says where two demo output files part.
//   reference_compare image A.IMG B.IMG   differing pixels of two 640-wide screen images
//   reference_compare patch A.DAT B.DAT   differing 38-byte patch records, decoded
//   reference_compare settings A.CFG B.CFG   differing fields of two 438-byte settings files
// Exit status 0 when the files are equal, 1 when they differ, 2 on a usage or
// read error. The first few differences are listed, then a summary.

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// Both files are read whole into memory and handed to the comparer picked by the first argument,
// whose return value becomes the exit status. Equality is decided on raw bytes, so +0 and -0 count
// as different; decoding to Reals and words serves the printed report. When the sizes differ, the
// common leading part is still compared and the status is 1 even if that part agrees.
constexpr int kWidth = 640;
constexpr int kRecordSize = 38;
constexpr int kListed = 20;

// Bytes are appended to out without clearing it, so the caller passes an empty vector. An empty
// file counts as success and adds nothing.
bool read_all(const char* path, std::vector<unsigned char>& out) {
  FILE* f = std::fopen(path, "rb");
  if (f == nullptr) {
    std::fprintf(stderr, "reference_compare: cannot open %s\n", path);
    return false;
  }
  unsigned char buffer[65536];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) out.insert(out.end(), buffer, buffer + n);
  std::fclose(f);
  return true;
}

// An x87 extended value has 10 significant bytes while a long double takes more room in memory, so
// r is cleared first. Copying also allows offsets that are not aligned for a long double, such as
// 26 in a patch record.
long double real_at(const unsigned char* at) {
  long double r = 0;
  std::memcpy(&r, at, 10);
  return r;
}

// Low byte first; the cast through 16 bits brings back the sign, so the bytes FF FF give 65535 and
// then -1.
int word_at(const unsigned char* at) { return static_cast<int16_t>(static_cast<uint16_t>(at[0] | (at[1] << 8))); }

void print_record(const char* label, const std::vector<unsigned char>& file, size_t k) {
  const unsigned char* r = file.data() + k * kRecordSize;
  // 21 significant digits are enough to tell apart any two values with a 64-bit significand.
  std::printf("  %s depth %.21Lg (", label, real_at(r));
  // Highest byte first, so sign and exponent lead: 1.0 prints as 3fff8000000000000000.
  for (int b = 9; b >= 0; --b) std::printf("%02x", r[b]);
  std::printf(") corners (%d,%d) (%d,%d) (%d,%d) (%d,%d) shade %.21Lg surface %d\n", word_at(r + 10),
              word_at(r + 12), word_at(r + 14), word_at(r + 16), word_at(r + 18), word_at(r + 20), word_at(r + 22),
              word_at(r + 24), real_at(r + 26), word_at(r + 36));
}

int compare_patches(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b) {
  const size_t na = a.size() / kRecordSize;
  const size_t nb = b.size() / kRecordSize;
  if (a.size() != b.size()) std::printf("sizes differ: %zu and %zu bytes\n", a.size(), b.size());
  size_t differing = 0;
  size_t first = 0;
  for (size_t k = 0; k < na && k < nb; ++k) {
    if (std::memcmp(a.data() + k * kRecordSize, b.data() + k * kRecordSize, kRecordSize) == 0) continue;
    if (differing == 0) first = k;
    // Only the listing stops at the limit; counting goes on, so the summary gives the full total.
    if (differing < kListed) {
      std::printf("record %zu differs:\n", k);
      print_record("first ", a, k);
      print_record("second", b, k);
    }
    ++differing;
  }
  if (differing == 0 && a.size() == b.size()) return 0;
  std::printf("%zu of %zu records differ, the first at %zu\n", differing, na < nb ? na : nb, first);
  return 1;
}

int compare_images(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b) {
  if (a.size() != b.size()) std::printf("sizes differ: %zu and %zu bytes\n", a.size(), b.size());
  size_t differing = 0, left_half = 0;
  // The bounds start inside out, so the first differing pixel sets all four.
  int x_lo = kWidth, x_hi = -1, y_lo = 1 << 30, y_hi = -1;
  for (size_t k = 0; k < a.size() && k < b.size(); ++k) {
    if (a[k] == b[k]) continue;
    // Offset 1285 is 2 * 640 + 5, which is pixel (5, 2).
    const int x = static_cast<int>(k % kWidth);
    const int y = static_cast<int>(k / kWidth);
    if (differing < kListed) std::printf("pixel (%d, %d): %d and %d\n", x, y, a[k], b[k]);
    ++differing;
    // The demo scene draws its shaded picture on the left and its wire meshes on the right, so
    // this count tells which of the two went wrong.
    if (x < kWidth / 2) ++left_half;
    if (x < x_lo) x_lo = x;
    if (x > x_hi) x_hi = x;
    if (y < y_lo) y_lo = y;
    if (y > y_hi) y_hi = y;
  }
  if (differing == 0 && a.size() == b.size()) return 0;
  if (differing > 0)
    std::printf("%zu pixels differ (%zu in the left half), within x %d..%d, y %d..%d\n", differing, left_half, x_lo,
                x_hi, y_lo, y_hi);
  return 1;
}

// The 51 fields of a settings file in file order: 9 words, then 42 Reals.
int compare_settings(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b) {
  static const char* const names[51] = {
      "front_edge", "back_edge", "front_ink", "front_paper", "back_ink", "back_paper", "front_pattern",
      "back_pattern", "box_color", "x_min", "x_max", "y_min", "y_max", "z_min", "z_max",
      "max_corner_distance", "d000", "d001", "d010", "d011", "d100", "d101", "d110", "d111", "eye_distance",
      "plane_distance", "view_normal.x", "view_normal.y", "view_normal.z", "plane_offset", "up_axis.x",
      "up_axis.y", "up_axis.z", "right_axis.x", "right_axis.y", "right_axis.z", "view_dir.x", "view_dir.y",
      "view_dir.z", "screen_cx", "screen_cy", "scale", "sample_step", "eye_point.x", "eye_point.y",
      "eye_point.z", "plane_point.x", "plane_point.y", "plane_point.z", "steps_u", "steps_v"};
  if (a.size() != b.size()) std::printf("sizes differ: %zu and %zu bytes\n", a.size(), b.size());
  size_t at = 0;
  int differing = 0;
  for (int f = 0; f < 51; ++f) {
    // The words fill bytes 0 to 17, so Real field f starts at 18 + 10 * (f - 9); the last, f = 50,
    // starts at 428 and ends at 438.
    const size_t width = f < 9 ? 2 : 10;
    // Stops at the first field that is not complete in both files.
    if (at + width > a.size() || at + width > b.size()) break;
    if (std::memcmp(a.data() + at, b.data() + at, width) != 0) {
      ++differing;
      if (width == 2)
        std::printf("%s (offset %zu): %d and %d\n", names[f], at, word_at(a.data() + at), word_at(b.data() + at));
      else
        std::printf("%s (offset %zu): %.21Lg and %.21Lg\n", names[f], at, real_at(a.data() + at),
                    real_at(b.data() + at));
    }
    at += width;
  }
  if (differing == 0 && a.size() == b.size()) return 0;
  std::printf("%d fields differ\n", differing);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  // The count is tested first, so argv[1] is not touched when it is absent.
  if (argc != 4 || (std::strcmp(argv[1], "image") != 0 && std::strcmp(argv[1], "patch") != 0 &&
                    std::strcmp(argv[1], "settings") != 0)) {
    std::fprintf(stderr, "usage: reference_compare image|patch|settings FIRST SECOND\n");
    return 2;
  }
  std::vector<unsigned char> a, b;
  if (!read_all(argv[2], a) || !read_all(argv[3], b)) return 2;
  if (std::strcmp(argv[1], "image") == 0) return compare_images(a, b);
  if (std::strcmp(argv[1], "settings") == 0) return compare_settings(a, b);
  return compare_patches(a, b);
}
