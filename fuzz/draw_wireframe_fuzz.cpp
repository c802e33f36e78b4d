// draw_wireframe_fuzz.cpp: the wire mesh of a fuzzed surface in a fuzzed view,
// with NaN and infinite range ends, any sampling step and grid steps up to a
// few hundred.
//
// sample_step is raised where needed so that no curve has more than
// longest_curve samples and the whole mesh no more than mesh_samples (a huge
// finite range at a fine step is a long drawing by design, not a fault); the
// mesh may still be larger than one batch of the worker drawer. Checks:
// - a NaN or infinite range end draws nothing;
// - no more lines than the curves and their sampling allow;
// - the routine leaves the current colour and the view state alone, and
//   announces the same lines outside graphics mode as in it;
// - it paints only in the current colour;
// - with worker threads on (every other input) it announces the same lines in
//   the same order and paints the same screen, which equals those lines drawn
//   one by one.
// Pixels are checked only where the lines' walks stay within pixel_budget
// steps in all: a mesh of wild lines across the word range is slow by design.
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz_scene.h"
#include "fuzz_support.h"
#include <surfkit/platform/graphics.h>
#include <surfkit/platform/graphics_local.h>
#include <surfkit/platform/workers.h>
#include <surfkit/view/stepping.h>
#include <surfkit/wire/wireframe.h>

namespace {

using namespace surfkit_fuzz;
using surfkit::frame_height;
using surfkit::frame_width;
constexpr std::size_t screen_bytes = std::size_t(frame_width) * frame_height;
constexpr Real mesh_steps = 300;          // grid steps: up to a few hundred curves a family
constexpr Real longest_curve = 4000;      // samples of one curve
constexpr Real mesh_samples = 60000;      // samples of the whole mesh, bounded loosely
constexpr Real pixel_budget = 20000000;  // walk steps of a mesh whose pixels are checked

// Curves of one family: the parameter runs from lo by (hi - lo) / steps while
// below hi, and once more at hi. An addition that rounds down still moves by
// at least 2/3 of the step, hence the factor 3/2. Steps that give no usable
// step leave the closing curve alone.
Real family_curves(Real steps) { return steps > 0 && steps <= mesh_steps ? std::ceil(Real(1.5) * steps) + 3 : 1; }

// Segments of one curve over a range of this length: the loop samples (again
// at least 2/3 of a step apart) and the closing one; the start draws none.
Real curve_segments(Real length, Real step) {
  if (!surfkit::step_usable(step) || !(length > 0)) return 1;
  return std::floor(Real(1.5) * length / step) + 2;
}

// The sampling step raised so that the mesh keeps within both limits.
void bound_sampling(Real u_length, Real v_length) {
  Real& step = surfkit::view_state.sample_step;
  if (!surfkit::step_usable(step)) return;
  const Real along_u = surfkit::view_state.steps_v, along_v = surfkit::view_state.steps_u;
  const Real curves_u = family_curves(along_u), curves_v = family_curves(along_v);
  const Real lu = u_length > 0 ? u_length : 0, lv = v_length > 0 ? v_length : 0;
  const Real least = Real(1.5) * (curves_u * lu + curves_v * lv) / (mesh_samples - 2 * (curves_u + curves_v));
  if (step < least) step = least;
  if (step < lu / longest_curve) step = lu / longest_curve;
  if (step < lv / longest_curve) step = lv / longest_curve;
}

Real segment_bound(Real u_length, Real v_length) {
  const Real step = surfkit::view_state.sample_step;
  return family_curves(surfkit::view_state.steps_v) * curve_segments(u_length, step) +
         family_curves(surfkit::view_state.steps_u) * curve_segments(v_length, step);
}

struct Line {
  Word x1, y1, x2, y2;
  bool operator==(const Line& o) const { return x1 == o.x1 && y1 == o.y1 && x2 == o.x2 && y2 == o.y2; }
};
std::vector<Line> lines;
void record_line(Word x1, Word y1, Word x2, Word y2) { lines.push_back({x1, y1, x2, y2}); }

std::vector<Line> single_thread_lines;
std::uint8_t single_thread_screen[screen_bytes];

// Steps of line()'s walk the lines take: a line across the word range walks up
// to 65536 pixels, most of them off the screen.
Real walk_cost(const std::vector<Line>& drawn) {
  Real cost = 0;
  for (const Line& l : drawn) {
    const int dx = std::abs(l.x2 - l.x1), dy = std::abs(l.y2 - l.y1);
    cost += (dx > dy ? dx : dy) + 1;
  }
  return cost;
}

// Draws the mesh and records its lines: on a cleared screen when pixels is
// true, else outside graphics mode, where line() announces but sets nothing.
void draw(Real u_min, Real u_max, Real v_min, Real v_max, Word color, bool pixels) {
  if (pixels)
    start_headless_graphics();
  else
    surfkit::closegraph();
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
  read_view(in, mesh_steps);
  read_surface(in, 0);
  const Real u_min = read_range_end(in), u_max = read_range_end(in);
  const Real v_min = read_range_end(in), v_max = read_range_end(in);
  surfkit::view_state.sample_step = in.byte() < 64 ? in.any_real() : in.real_in(Real(0.001), 1);
  const bool ends_finite = surfkit::ends_finite(u_min, u_max) && surfkit::ends_finite(v_min, v_max);
  const Real u_length = u_max - u_min, v_length = v_max - v_min;
  if (ends_finite) bound_sampling(u_length, v_length);
  const Word color = static_cast<Word>(1 + in.byte() % 15);
  const std::uint8_t threads = in.byte();

  const surfkit::ViewState view = surfkit::view_state;
  surfkit::set_worker_threads(1);
  draw(u_min, u_max, v_min, v_max, color, false);
  check(surfkit::getcolor() == color, "the current colour is left alone");
  check(same_view(surfkit::view_state, view), "the view state is left alone");
  if (!ends_finite)
    check(lines.empty(), "a NaN or infinite range end draws nothing");
  else
    check(Real(lines.size()) <= segment_bound(u_length, v_length),
          "no more lines than the curves and their sampling allow");
  single_thread_lines = lines;

  // Pixels only where their walks stay short; the lines are compared always.
  const bool pixels = walk_cost(single_thread_lines) <= pixel_budget;
  if (pixels) {
    draw(u_min, u_max, v_min, v_max, color, true);
    check(lines == single_thread_lines, "the same lines in graphics mode");
    const std::uint8_t* screen = surfkit::frame_pixels();
    for (std::size_t i = 0; i < screen_bytes; ++i)
      check(screen[i] == 0 || screen[i] == color, "only the current colour is painted");
    std::memcpy(single_thread_screen, screen, screen_bytes);
  }

  if (!(threads & 1)) return 0;
  surfkit::set_worker_threads(2 + threads % 3);
  draw(u_min, u_max, v_min, v_max, color, pixels);
  surfkit::set_worker_threads(1);
  check(lines == single_thread_lines, "workers announce the same lines in the same order");
  if (!pixels) return 0;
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
