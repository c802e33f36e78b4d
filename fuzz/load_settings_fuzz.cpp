// load_settings_fuzz.cpp: any bytes as the view settings file.
//
// Input: a mode byte, then the file. Mode 0xFF: no file at all. An odd mode: the
// rest of the input padded with zeros or cut to exactly 438 bytes. Otherwise
// the rest of the input is the file as it is.
// Checks, with every destination and the view state set to known values first:
// - the result is 1 exactly when the file is there with at least 438 bytes and
//   holds a usable view (judged here from the bytes: every view Real but
//   plane_distance a finite number in a valid x87 encoding, both step counts
//   at least 1, view_dir not zero);
// - a refusal (0) changes nothing: destinations and view_state keep every bit;
// - after a success each of the 51 values holds what its bytes in the file
//   decode to, at the offsets of the file layout (words, then 10-byte Reals),
//   and bytes after the first 438 play no part.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include <surfkit/files/codec.h>
#include <surfkit/files/settings_file.h>
#include "fuzz_support.h"

namespace {

using namespace surfkit_fuzz;
using surfkit::Box;
using surfkit::CornerDistances;
using surfkit::SurfaceStyle;
using surfkit::ViewState;

constexpr std::size_t file_bytes_needed = surfkit::settings_file_bytes;

struct Destinations {
  SurfaceStyle style;
  Word box_color;
  Box box;
  CornerDistances distances;
  ViewState view;
};

// Values no file is likely to hold, all different.
Destinations known_values() {
  Destinations d;
  d.style = {0x1111, 0x2222, 0x3333, 0x4444, 0x5555, 0x6666, 0x7777, -0x789A};
  d.box_color = -0x1234;
  d.box = {Real(101.5), Real(102.5), Real(103.5), Real(104.5), Real(105.5), Real(106.5)};
  d.distances.max_corner_distance = Real(107.5);
  for (int i = 0; i < 8; ++i) d.distances.corner_distance[i] = Real(108.5) + i;
  d.view = ViewState{};
  d.view.view_normal = {Real(201.25), Real(202.25), Real(203.25)};
  d.view.eye_point = {Real(204.25), Real(205.25), Real(206.25)};
  d.view.plane_point = {Real(207.25), Real(208.25), Real(209.25)};
  d.view.plane_offset = Real(210.25);
  d.view.up_axis = {Real(211.25), Real(212.25), Real(213.25)};
  d.view.right_axis = {Real(214.25), Real(215.25), Real(216.25)};
  d.view.screen_cx = Real(217.25);
  d.view.screen_cy = Real(218.25);
  return d;
}

// The file's 9 words and 42 Reals in file order, written out here from the layout.
void expected_fields(const Destinations& d, const Word* words[9], const Real* reals[42]) {
  const Word* w[9] = {&d.style.front_edge, &d.style.back_edge, &d.style.front_ink, &d.style.front_paper,
                      &d.style.back_ink,   &d.style.back_paper, &d.style.front_pattern, &d.style.back_pattern,
                      &d.box_color};
  const ViewState& v = d.view;
  const Real* r[42] = {
      &d.box.x_min, &d.box.x_max, &d.box.y_min, &d.box.y_max, &d.box.z_min, &d.box.z_max,
      &d.distances.max_corner_distance, &d.distances.corner_distance[0], &d.distances.corner_distance[1],
      &d.distances.corner_distance[2], &d.distances.corner_distance[3], &d.distances.corner_distance[4],
      &d.distances.corner_distance[5], &d.distances.corner_distance[6], &d.distances.corner_distance[7],
      &v.eye_distance,     // offset 168
      &v.plane_distance,   // 178
      &v.view_normal.x, &v.view_normal.y, &v.view_normal.z,  // 188
      &v.plane_offset,     // 218
      &v.up_axis.x, &v.up_axis.y, &v.up_axis.z,           // 228
      &v.right_axis.x, &v.right_axis.y, &v.right_axis.z,  // 258
      &v.view_dir.x, &v.view_dir.y, &v.view_dir.z,        // 288
      &v.screen_cx, &v.screen_cy, &v.scale, &v.sample_step,  // 318 .. 348
      &v.eye_point.x, &v.eye_point.y, &v.eye_point.z,        // 358
      &v.plane_point.x, &v.plane_point.y, &v.plane_point.z,  // 388
      &v.steps_u, &v.steps_v,                                // 418, 428
  };
  for (int i = 0; i < 9; ++i) words[i] = w[i];
  for (int i = 0; i < 42; ++i) reals[i] = r[i];
}

bool same_destinations(const Destinations& a, const Destinations& b) {
  const Word* wa[9];
  const Real* ra[42];
  const Word* wb[9];
  const Real* rb[42];
  expected_fields(a, wa, ra);
  expected_fields(b, wb, rb);
  for (int i = 0; i < 9; ++i)
    if (*wa[i] != *wb[i]) return false;
  for (int i = 0; i < 42; ++i)
    if (!same_bits(*ra[i], *rb[i])) return false;
  return same_view(a.view, b.view);
}

std::vector<std::uint8_t> file;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  enter_scratch_directory();
  return 0;
}

namespace {

// The Real at offset a finite number in an encoding the x87 takes as one.
bool usable_at(const std::vector<std::uint8_t>& f, std::size_t offset) {
  const unsigned exponent = (f[offset + 8] | (f[offset + 9] << 8)) & 0x7FFFu;
  return exponent != 0x7FFFu && (exponent == 0 || (f[offset + 7] & 0x80u) != 0);
}

bool usable_view(const std::vector<std::uint8_t>& f) {
  for (std::size_t offset = 168; offset < 438; offset += 10)
    if (offset != 178 && !usable_at(f, offset)) return false;  // 178: plane_distance, not judged
  const Real steps_u = surfkit::decode_real(&f[418]), steps_v = surfkit::decode_real(&f[428]);
  if (!(steps_u >= 1 && steps_v >= 1)) return false;
  return !(surfkit::decode_real(&f[288]) == 0 && surfkit::decode_real(&f[298]) == 0 &&
           surfkit::decode_real(&f[308]) == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Input in{data, size};
  const std::uint8_t mode = in.byte();
  const bool missing = mode == 0xFF;
  file.assign(data + in.at, data + size);
  if (mode & 1) file.resize(file_bytes_needed, 0);
  unlink("FZ.CFG");
  if (!missing) write_whole_file("FZ.CFG", file.data(), file.size());

  const Destinations start = known_values();
  Destinations got = start;
  surfkit::view_state = start.view;
  const Word result = surfkit::load_settings("FZ", got.style, got.box_color, got.box, got.distances);
  got.view = surfkit::view_state;

  const bool readable = !missing && file.size() >= file_bytes_needed;
  check(result == (readable && usable_view(file) ? 1 : 0),
        "1 exactly when a file of at least 438 bytes with a usable view is there");
  if (result != 1) {
    check(same_destinations(got, start), "a refusal changes no destination and no view-state field");
    return 0;
  }
  const Word* words[9];
  const Real* reals[42];
  expected_fields(got, words, reals);
  std::size_t offset = 0;
  for (const Word* w : words) {
    check(*w == surfkit::decode_word(&file[offset]), "each word holds its two bytes");
    offset += surfkit::word_bytes;
  }
  for (const Real* r : reals) {
    check(same_bits(*r, surfkit::decode_real(&file[offset])), "each Real holds its ten bytes");
    offset += surfkit::real_bytes;
  }
  check(offset == file_bytes_needed, "the layout covers 438 bytes");
  return 0;
}
