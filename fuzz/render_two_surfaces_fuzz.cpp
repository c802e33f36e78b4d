// render_two_surfaces_fuzz.cpp: two fuzzed surfaces shaded in a fuzzed view,
// with NaN and infinite range ends, small grid steps (at most render_steps),
// any style words and any box colour.
//
// Checks:
// - the result is 1 (the patch file can always be made in the scratch directory),
//   or -1 with nothing drawn where a step count is not finite;
// - the view state is left alone;
// - the patch file stays on disk with whole records, no more than the grid
//   allows, surface ids 1 and 2, finite shades, sorted by ascending depth
//   wherever no depth is NaN;
// - with worker threads (every other input) the screen and the patch file are
//   those of one thread.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz_scene.h"
#include "fuzz_support.h"
#include <surfkit/platform/graphics.h>
#include <surfkit/platform/workers.h>
#include <surfkit/render/renderers.h>

namespace {

using namespace surfkit_fuzz;

// Columns or rows of one surface: at most steps + 1/2 and a few for the
// rounding of the repeated additions (see draw_wireframe_fuzz.cpp).
const long grid_line_bound = static_cast<long>(Real(1.5) * (render_steps + Real(0.5))) + 3;
const long record_bound = 2 * grid_line_bound * grid_line_bound;
constexpr std::size_t screen_bytes = std::size_t(surfkit::frame_width) * surfkit::frame_height;

std::uint8_t screen[screen_bytes];
std::vector<std::uint8_t> patch_file, shared_patch_file;

Word render(const surfkit::SurfaceStyle& style_1, const surfkit::SurfaceStyle& style_2, const Real (&ends)[2][4],
            Word box_color) {
  start_headless_graphics();
  return surfkit::render_two_surfaces(
      surface_fn(0, 0), surface_fn(0, 1), surface_fn(0, 2), ends[0][0], ends[0][1], ends[0][2], ends[0][3], style_1,
      surface_fn(1, 0), surface_fn(1, 1), surface_fn(1, 2), ends[1][0], ends[1][1], ends[1][2], ends[1][3], style_2,
      "FZ", box_color);
}

void read_patch_file(std::vector<std::uint8_t>& bytes) {
  bytes.resize((record_bound + 1) * 38);
  const long size = read_whole_file("FZ.DAT", bytes.data(), bytes.size());
  bytes.resize(size > 0 ? static_cast<std::size_t>(size) : 0);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  enter_scratch_directory();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Input in{data, size};
  read_view(in, render_steps);
  read_surface(in, 0);
  read_surface(in, 1);
  Real ends[2][4];
  for (auto& surface : ends)
    for (Real& end : surface) end = read_range_end(in);
  const surfkit::SurfaceStyle style_1 = read_style(in), style_2 = read_style(in);
  const Word box_color = in.word();
  const std::uint8_t threads = in.byte();

  const surfkit::ViewState view = surfkit::view_state;
  surfkit::set_worker_threads(1);
  if (!steps_finite()) {
    check(render(style_1, style_2, ends, box_color) == -1, "step counts that are not finite are refused");
    check(screen_untouched(), "a refused picture draws nothing");
    return 0;
  }
  check(render(style_1, style_2, ends, box_color) == 1, "the picture is painted");
  check(same_view(surfkit::view_state, view), "the view state is left alone");
  check_patch_file("FZ.DAT", record_bound, 2);

  if (!(threads & 1)) return 0;
  std::memcpy(screen, surfkit::frame_pixels(), screen_bytes);
  read_patch_file(patch_file);
  surfkit::set_worker_threads(2 + threads % 3);
  const Word shared_result = render(style_1, style_2, ends, box_color);
  surfkit::set_worker_threads(1);
  check(shared_result == 1, "the picture is painted with workers");
  check(std::memcmp(screen, surfkit::frame_pixels(), screen_bytes) == 0, "workers paint the same screen");
  read_patch_file(shared_patch_file);
  check(shared_patch_file == patch_file, "workers leave the same patch file");
  return 0;
}
