// load_image_fuzz.cpp: any bytes as the screen image file.
//
// Input: a mode byte, then the file. Mode 0xFF: no file at all. An odd mode: the
// next three bytes give a file length up to twice the screen, the rest of the
// input is repeated to fill it (files longer than the screen from small inputs).
// Otherwise the rest of the input is the file as it is.
// Checks, on a screen painted with a known pattern first:
// - no file: result 0 and the screen unchanged;
// - else result 1, and the screen is what the layout gives: byte k paints pixel
//   (k mod 640, k div 640) in the low 4 bits of the byte taken as a signed
//   8-bit value, up to the first 255 or the end of the file; later pixels and
//   everything beyond the screen's last row stay as they were.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include <surfkit/files/image_file.h>
#include "fuzz_support.h"
#include <surfkit/platform/graphics.h>

namespace {

using namespace surfkit_fuzz;
using surfkit::frame_height;
using surfkit::frame_width;
constexpr std::size_t screen_bytes = std::size_t(frame_width) * frame_height;
constexpr std::size_t longest_file = 2 * screen_bytes + 2 * frame_width;

std::vector<std::uint8_t> file_bytes;
std::uint8_t before[screen_bytes], expected[screen_bytes];

// Columns in colours that change with the input, so a pixel written in the
// wrong place rarely keeps the colour it had.
void paint_known_screen(std::uint8_t seed) {
  for (int x = 0; x < frame_width; ++x) {
    surfkit::setcolor(static_cast<Word>((x * 7 + seed) & 15));
    surfkit::line(static_cast<Word>(x), 0, static_cast<Word>(x), static_cast<Word>(frame_height - 1));
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  enter_scratch_directory();
  start_headless_graphics();
  file_bytes.reserve(longest_file);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Input in{data, size};
  const std::uint8_t mode = in.byte();
  const bool missing = mode == 0xFF;
  file_bytes.clear();
  if (!missing && (mode & 1)) {
    const std::size_t length = (in.byte() | (in.byte() << 8) | (std::size_t(in.byte()) << 16)) % (longest_file + 1);
    const std::uint8_t* rest = data + in.at;
    const std::size_t rest_size = in.left();
    for (std::size_t k = 0; k < length; ++k) file_bytes.push_back(rest_size ? rest[k % rest_size] : 0);
  } else {
    file_bytes.assign(data + in.at, data + size);
  }
  unlink("FZ.IMG");
  if (!missing) write_whole_file("FZ.IMG", file_bytes.data(), file_bytes.size());

  paint_known_screen(mode);
  std::memcpy(before, surfkit::frame_pixels(), screen_bytes);
  std::memcpy(expected, before, screen_bytes);
  if (!missing) {
    for (std::size_t k = 0; k < file_bytes.size() && k < screen_bytes; ++k) {
      if (file_bytes[k] == 255) break;
      expected[k] = static_cast<std::uint8_t>(static_cast<signed char>(file_bytes[k]) & 15);
    }
  }

  const Word result = surfkit::load_image("FZ");
  check(result == (missing ? 0 : 1), "1 when the file is there, 0 when it is missing");
  check(std::memcmp(surfkit::frame_pixels(), expected, screen_bytes) == 0,
        "the screen holds the file's pixels up to its end mark and nothing else changed");
  return 0;
}
