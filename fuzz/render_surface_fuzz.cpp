// render_surface_fuzz.cpp: one fuzzed surface shaded in a fuzzed view, with NaN
// and infinite range ends, small grid steps, any style words and box colour.
//
// Checks:
// - the result is 1 and the view state is left alone (-1 with nothing drawn
//   where a step count is not finite);
// - the box handed back has min <= max on every axis where neither is NaN;
// - the patch file as for render_two_surfaces (surface id always 1);
// - the settings file is 438 bytes and, where its view is usable, reads back
//   the style, the box colour, the box and the view bit for bit; its greatest corner distance is one of
//   the eight, and no corner distance is greater;
// - with worker threads (every other input) the screen, the box, the patch
//   file and the settings file are those of one thread.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include <surfkit/files/settings_file.h>
#include "fuzz_scene.h"
#include "fuzz_support.h"
#include <surfkit/platform/graphics.h>
#include <surfkit/platform/workers.h>
#include <surfkit/render/renderers.h>

namespace {

using namespace surfkit_fuzz;

const long grid_line_bound = static_cast<long>(Real(1.5) * (render_steps + Real(0.5))) + 3;
const long record_bound = grid_line_bound * grid_line_bound;
constexpr std::size_t screen_bytes = std::size_t(surfkit::frame_width) * surfkit::frame_height;

std::uint8_t screen[screen_bytes];
std::vector<std::uint8_t> files[2];  // the patch file, then the settings file

// The patch file's bytes, then the settings file's.
void read_files(std::vector<std::uint8_t>& bytes) {
  bytes.resize((record_bound + 1) * 38 + surfkit::settings_file_bytes + 1);
  const long patches = read_whole_file("FZ.DAT", bytes.data(), bytes.size());
  check(patches >= 0, "the patch file is there");
  const long settings = read_whole_file("FZ.CFG", bytes.data() + patches, bytes.size() - patches);
  check(settings >= 0, "the settings file is there");
  bytes.resize(static_cast<std::size_t>(patches + settings));
}

bool ordered(Real lo, Real hi) { return std::isnan(lo) || std::isnan(hi) || lo <= hi; }

bool same_style(const surfkit::SurfaceStyle& a, const surfkit::SurfaceStyle& b) {
  return a.front_edge == b.front_edge && a.back_edge == b.back_edge && a.front_ink == b.front_ink &&
         a.front_paper == b.front_paper && a.back_ink == b.back_ink && a.back_paper == b.back_paper &&
         a.front_pattern == b.front_pattern && a.back_pattern == b.back_pattern;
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
  Real ends[4];
  for (Real& end : ends) end = read_range_end(in);
  const surfkit::SurfaceStyle style = read_style(in);
  const Word box_color = in.word();
  const std::uint8_t threads = in.byte();

  surfkit::set_worker_threads(1);
  start_headless_graphics();
  const surfkit::ViewState view = surfkit::view_state;
  surfkit::Box box = {1, 2, 3, 4, 5, 6};
  const Word result = surfkit::render_surface(surface_fn(0, 0), surface_fn(0, 1), surface_fn(0, 2), ends[0], ends[1],
                                              ends[2], ends[3], box, style, "FZ", box_color);
  if (!steps_finite()) {
    check(result == -1, "step counts that are not finite are refused");
    check(screen_untouched(), "a refused picture draws nothing");
    return 0;
  }
  check(result == 1, "the picture is painted");
  check(same_view(surfkit::view_state, view), "the view state is left alone");
  check(ordered(box.x_min, box.x_max) && ordered(box.y_min, box.y_max) && ordered(box.z_min, box.z_max),
        "the box has its minimum below its maximum");
  check_patch_file("FZ.DAT", record_bound, 1);

  std::uint8_t settings[surfkit::settings_file_bytes + 1];
  check(read_whole_file("FZ.CFG", settings, sizeof settings) == surfkit::settings_file_bytes,
        "the settings file is 438 bytes");
  surfkit::SurfaceStyle read_style_back = {};
  Word read_box_color = 0;
  surfkit::Box read_box = {};
  surfkit::CornerDistances distances = {};
  // A view no renderer could use (a step count below 1, say) is saved but not loaded back.
  const bool usable = surfkit::settings_view_usable(surfkit::view_state);
  check(surfkit::load_settings("FZ", read_style_back, read_box_color, read_box, distances) == (usable ? 1 : 0),
        "the settings file is written whole and loads where its view is usable");
  if (usable) {
    check(same_style(read_style_back, style) && read_box_color == box_color, "the settings hold the style");
    check(same_box(read_box, box), "the settings hold the box handed back");
    check(same_view(surfkit::view_state, view), "the settings hold the view");
    bool is_one = false;
    for (const Real d : distances.corner_distance) {
      is_one = is_one || same_bits(d, distances.max_corner_distance);
      check(!(d > distances.max_corner_distance), "no corner is farther than the greatest distance");
    }
    check(is_one, "the greatest distance is one of the corners'");
  }

  if (!(threads & 1)) return 0;
  std::memcpy(screen, surfkit::frame_pixels(), screen_bytes);
  read_files(files[0]);
  surfkit::set_worker_threads(2 + threads % 3);
  start_headless_graphics();
  surfkit::Box shared_box = {1, 2, 3, 4, 5, 6};
  const Word shared_result = surfkit::render_surface(surface_fn(0, 0), surface_fn(0, 1), surface_fn(0, 2), ends[0],
                                                     ends[1], ends[2], ends[3], shared_box, style, "FZ", box_color);
  surfkit::set_worker_threads(1);
  check(shared_result == 1, "the picture is painted with workers");
  check(std::memcmp(screen, surfkit::frame_pixels(), screen_bytes) == 0, "workers paint the same screen");
  check(same_box(shared_box, box), "workers hand back the same box");
  read_files(files[1]);
  check(files[1] == files[0], "workers leave the same patch and settings files");
  return 0;
}
