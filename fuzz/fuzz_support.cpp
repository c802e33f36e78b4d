// fuzz_support.cpp: the shared pieces of the fuzz targets.
#include "fuzz_support.h"

#include <dirent.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include <surfkit/files/codec.h>
#include <surfkit/platform/graphics.h>

namespace surfkit_fuzz {

namespace {

using Limits = std::numeric_limits<Real>;

// Values that make arithmetic misbehave, each reachable by one byte.
const Real special_reals[] = {
    0,
    -Real(0),
    1,
    -1,
    Real(0.5),
    2,
    Limits::infinity(),
    -Limits::infinity(),
    Limits::quiet_NaN(),
    -Limits::quiet_NaN(),
    Limits::max(),
    -Limits::max(),
    Limits::min(),
    Limits::denorm_min(),
    -Limits::denorm_min(),
    Limits::epsilon(),
    Real(1e300),
    Real(-1e300),
    Real(1e-300),
    Real(1e18),
    Real(9.3e18),  // just beyond the 64-bit integers
    Real(-9.3e18),
    Real(32767.5),
    Real(-32768.5),
    Real(65536),
    Real(3.14),
    Real(1e-6),
    Real(1e-10),
    Real(-7),
    7,
};
// Taken from the table so that any_real's modulo follows added entries. Its selectors 0 to 79
// reach each entry only while there are at most 80.
constexpr int special_count = sizeof special_reals / sizeof special_reals[0];

std::string scratch_path;

// Runs through atexit, so an abort from check leaves the directory and its files behind. It steps
// out of the directory, unlinks the entries and then calls rmdir, which needs an empty directory;
// a subdirectory would survive and make rmdir fail.
void remove_scratch_directory() {
  if (scratch_path.empty()) return;
  if (chdir("/") != 0) return;
  if (DIR* dir = opendir(scratch_path.c_str())) {
    while (dirent* entry = readdir(dir)) {
      if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
      unlink((scratch_path + "/" + entry->d_name).c_str());
    }
    closedir(dir);
  }
  rmdir(scratch_path.c_str());
}

}  // namespace

// at never moves past size, which keeps the subtraction in left() from wrapping around.
std::uint8_t Input::byte() { return at < size ? data[at++] : 0; }

Word Input::word() {
  const unsigned lo = byte();
  const unsigned hi = byte();
  // Low byte first: 0x34, 0x12 give 0x1234, and 0xFF, 0xFF give -1 because Word is signed.
  return static_cast<Word>(static_cast<std::uint16_t>(lo | (hi << 8)));
}

std::uint32_t Input::u32() {
  std::uint32_t v = 0;
  // The cast comes before the shift because a byte promoted to int could overflow when shifted by
  // 24.
  for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(byte()) << (8 * i);
  return v;
}

Real Input::any_real() {
  const std::uint8_t selector = byte();
  if (selector < 80) return special_reals[selector % special_count];
  // Steps of 1/256 from -128 to just under 128: the word 384 gives 1.5.
  if (selector < 160) return Real(word()) / 256;
  // The power of two runs from -64 to 63.
  if (selector < 224) return Real(word()) * Real(std::ldexp(1.0, static_cast<int>(byte() % 128) - 64));
  unsigned char bytes[surfkit::real_bytes];
  for (unsigned char& b : bytes) b = byte();
  return surfkit::decode_real(bytes);
}

Real Input::real_in(Real lo, Real hi) {
  // Dividing by 2^32 - 1 rather than 2^32 makes both ends reachable: in [-4, 4], 0 gives -4 and
  // 0xFFFFFFFF gives 4. Exhausted input yields lo.
  const Real fraction = Real(u32()) / Real(4294967295.0);
  return lo + (hi - lo) * fraction;
}

void check(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "check failed: %s\n", what);
  std::abort();
}

// Compares the ten value bytes only, since a Real may occupy more storage with padding of no
// defined content. Unlike ==, this tells 0 from -0.
bool same_bits(Real a, Real b) { return std::memcmp(&a, &b, 10) == 0; }

bool same_box(const surfkit::Box& a, const surfkit::Box& b) {
  return same_bits(a.x_min, b.x_min) && same_bits(a.x_max, b.x_max) && same_bits(a.y_min, b.y_min) &&
         same_bits(a.y_max, b.y_max) && same_bits(a.z_min, b.z_min) && same_bits(a.z_max, b.z_max);
}

bool same_view(const surfkit::ViewState& a, const surfkit::ViewState& b) {
  auto same_vec = [](const surfkit::Vec3& p, const surfkit::Vec3& q) {
    return same_bits(p.x, q.x) && same_bits(p.y, q.y) && same_bits(p.z, q.z);
  };
  // Compared field by field because padding could differ between equal views. A field added to
  // ViewState must be added here too, or its changes go unnoticed.
  return same_bits(a.eye_distance, b.eye_distance) && same_bits(a.plane_distance, b.plane_distance) &&
         same_bits(a.scale, b.scale) && same_bits(a.steps_u, b.steps_u) && same_bits(a.steps_v, b.steps_v) &&
         same_bits(a.sample_step, b.sample_step) && same_vec(a.view_dir, b.view_dir) &&
         same_bits(a.screen_cx, b.screen_cx) && same_bits(a.screen_cy, b.screen_cy) &&
         same_vec(a.view_normal, b.view_normal) && same_vec(a.eye_point, b.eye_point) &&
         same_vec(a.plane_point, b.plane_point) && same_bits(a.plane_offset, b.plane_offset) &&
         same_vec(a.up_axis, b.up_axis) && same_vec(a.right_axis, b.right_axis);
}

void enter_scratch_directory() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/surfkit-fuzz-XXXXXX";
  // mkdtemp replaces the X characters in place, so pattern holds the real directory name
  // afterwards.
  if (mkdtemp(pattern.data()) == nullptr || chdir(pattern.c_str()) != 0) {
    std::perror("surfkit fuzz: scratch directory");
    std::abort();
  }
  scratch_path = pattern;
  std::atexit(remove_scratch_directory);
}

void start_headless_graphics() {
  surfkit::set_window_allowed(false);
  int driver = surfkit::detect_driver, mode = 0;
  surfkit::initgraph(&driver, &mode, "");
}

void write_whole_file(const char* name, const std::uint8_t* bytes, std::size_t count) {
  std::FILE* f = std::fopen(name, "wb");
  check(f != nullptr, "the input file can be created");
  // An empty input may come with a null pointer, so fwrite is skipped; the file still exists with
  // length 0.
  check(count == 0 || std::fwrite(bytes, 1, count, f) == count, "the input file is written");
  // fclose flushes buffered bytes, so a failed write may show up only here.
  check(std::fclose(f) == 0, "the input file is closed");
}

long read_whole_file(const char* name, std::uint8_t* bytes, std::size_t capacity) {
  std::FILE* f = std::fopen(name, "rb");
  if (!f) return -1;
  // A file longer than capacity is cut without notice; a caller that must detect this passes spare
  // room, as check_patch_file does.
  const std::size_t got = std::fread(bytes, 1, capacity, f);
  std::fclose(f);
  return static_cast<long>(got);
}

}  // namespace surfkit_fuzz
