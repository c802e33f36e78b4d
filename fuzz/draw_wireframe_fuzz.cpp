// draw_wireframe_fuzz.cpp: the wire mesh of a fuzzed surface in a fuzzed view,
// with NaN and infinite range ends, any sampling step and small grid steps.
//
// sample_step is raised where needed so that no curve has more than
// longest_curve samples (a huge finite range at a fine step is a long drawing
// by design, not a fault). Checks:
// - a NaN or infinite range end draws nothing;
// - the number of lines stays within what the grid and the sampling allow;
// - the routine leaves the current colour and the view state alone, and paints
//   only in the current colour;
// - with worker threads on (every other input) it announces the same lines in
//   the same order, and the screen equals those lines drawn one by one.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz_scene.h"
#include "fuzz_support.h"
#include "platform/graphics.h"
#include "view/stepping.h"
#include "view/workers.h"
#include "wire/wireframe.h"

namespace {

using namespace surfkit_fuzz;
using surfkit::frame_height;
using surfkit::frame_width;
constexpr std::size_t screen_bytes = std::size_t(frame_width) * frame_height;
constexpr Real longest_curve = 1500;  // samples

struct Line {
  Word x1, y1, x2, y2;
  bool operator==(const Line& o) const { return x1 == o.x1 && y1 == o.y1 && x2 == o.x2 && y2 == o.y2; }
};
std::vector<Line> lines;
void record_line(Word x1, Word y1, Word x2, Word y2) { lines.push_back({x1, y1, x2, y2}); }

std::vector<Line> single_thread_lines;
std::uint8_t single_thread_screen[screen_bytes];

// Curves of one family: the parameter runs from lo by (hi - lo) / steps while
// below hi, and once more at hi. A rounded-down addition moves by no less than
// 2/3 of the step, hence the factor 3/2.
const long family_curve_bound = static_cast<long>(std::ceil(Real(1.5) * largest_steps)) + 3;
const long curve_sample_bound = static_cast<long>(Real(1.5) * longest_curve) + 3;

// Raises sample_step so that a range of this length gets at most longest_curve samples.
void bound_sampling(Real from, Real to) {
  Real& step = surfkit::view_state.sample_step;
  if (!surfkit::step_usable(step) || !surfkit::ends_finite(from, to)) return;
  const Real length = to - from;
  if (length / step > longest_curve) step = length / longest_curve;
}

void draw(Real u_min, Real u_max, Real v_min, Real v_max, Word color) {
  start_headless_graphics();
  surfkit::setcolor(color);
  lines.clear();
  surfkit::set_line_observer(record_line);
  surfkit::draw_wireframe(surface_fn(0, 0), surface_fn(0, 1), surface_fn(0, 2), u_min, u_max, v_min, v_max);
  surfkit::set_line_observer(nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  lines.reserve(1 << 17);
  single_thread_lines.reserve(1 << 17);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Input in{data, size};
  read_view(in);
  read_surface(in, 0);
  const Real u_min = read_range_end(in), u_max = read_range_end(in);
  const Real v_min = read_range_end(in), v_max = read_range_end(in);
  surfkit::view_state.sample_step = in.byte() < 64 ? in.any_real() : in.real_in(Real(0.001), 1);
  bound_sampling(u_min, u_max);
  bound_sampling(v_min, v_max);
  const Word color = static_cast<Word>(1 + in.byte() % 15);
  const std::uint8_t threads = in.byte();

  const surfkit::ViewState view = surfkit::view_state;
  surfkit::set_worker_threads(1);
  draw(u_min, u_max, v_min, v_max, color);

  check(surfkit::getcolor() == color, "the current colour is left alone");
  check(same_view(surfkit::view_state, view), "the view state is left alone");
  const bool ends_finite = surfkit::ends_finite(u_min, u_max) && surfkit::ends_finite(v_min, v_max);
  if (!ends_finite) check(lines.empty(), "a NaN or infinite range end draws nothing");
  const long bound = 2 * family_curve_bound * curve_sample_bound;
  check(static_cast<long>(lines.size()) <= bound, "the lines stay within the grid's and the sampling's count");
  const std::uint8_t* screen = surfkit::frame_pixels();
  for (std::size_t i = 0; i < screen_bytes; ++i)
    check(screen[i] == 0 || screen[i] == color, "only the current colour is painted");

  if (!(threads & 1)) return 0;
  single_thread_lines = lines;
  std::memcpy(single_thread_screen, screen, screen_bytes);
  surfkit::set_worker_threads(2 + threads % 3);
  draw(u_min, u_max, v_min, v_max, color);
  surfkit::set_worker_threads(1);
  check(lines == single_thread_lines, "workers announce the same lines in the same order");
  check(std::memcmp(surfkit::frame_pixels(), single_thread_screen, screen_bytes) == 0,
        "workers paint the same screen");
  // The screen of the lines as announced, drawn one by one.
  start_headless_graphics();
  surfkit::setcolor(color);
  for (const Line& l : lines) surfkit::line(l.x1, l.y1, l.x2, l.y2);
  check(std::memcmp(surfkit::frame_pixels(), single_thread_screen, screen_bytes) == 0,
        "the screen is the announced lines drawn");
  return 0;
}
