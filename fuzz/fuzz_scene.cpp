// fuzz_scene.cpp: the formula families of fuzzed surfaces and the fuzzed view.
#include "fuzz_scene.h"

#include <cmath>
#include <vector>

#include <surfkit/files/codec.h>
#include <surfkit/platform/graphics.h>
#include <surfkit/render/patch_file.h>

namespace surfkit_fuzz {

using surfkit::real_cos;
using surfkit::real_sin;
using surfkit::real_sqrt;

// Shared state behind both surfaces: read_surface overwrites one row, and the functions that
// surface_fn hands out read it again at every call. A pointer taken earlier therefore follows
// whatever coefficients are stored now, so a row must not be refilled while another thread is
// still evaluating it.
ComponentFormula scene_components[scene_surface_count][3];

namespace {

// Must match the cases of component_value, default included: read_surface reduces a byte modulo
// this, so families run from 0 to 6 and 6 lands on the default.
constexpr int family_count = 7;

// The families reach poles (1/0), NaN (sqrt of a negative, inf - inf) and
// overflow (exp) as well as smooth bounded surfaces such as the demo's.
Real component_value(const ComponentFormula& s, Real u, Real v) {
  const Real* c = s.c;
  switch (s.family) {
    case 0:  // plane
      return c[0] + c[1] * u + c[2] * v;
    case 1:  // quadric
      return c[0] + c[1] * u + c[2] * v + c[3] * u * v + c[4] * u * u + c[5] * v * v;
    case 2:  // wave
      return c[0] + c[1] * real_cos(c[2] * u + c[3] * v) + c[4] * real_sin(c[5] * v);
    case 3:  // cylinder and helicoid alike
      return c[0] * real_cos(c[1] * u) * (c[2] + c[3] * v) + c[4] * real_sin(u) + c[5] * v;
    case 4:  // pole
      return c[0] + c[1] / (c[2] * u + c[3] * v + c[4]);
    case 5:  // overflow
      return c[0] * std::exp(c[1] * u + c[2] * v) + c[3];
    default:  // square root of anything
      return c[0] * real_sqrt(c[1] * u + c[2] * v + c[3]);
  }
}

// Surface and axis are template arguments because a SurfaceFn receives only u and v; each pair
// thus gets its own plain function for the table below. A larger scene_surface_count needs new
// rows there, or the added entries would be null pointers.
template <int S, int A>
Real component(Real u, Real v) {
  return component_value(scene_components[S][A], u, v);
}

constexpr surfkit::SurfaceFn component_fns[scene_surface_count][3] = {
    {component<0, 0>, component<0, 1>, component<0, 2>},
    {component<1, 0>, component<1, 1>, component<1, 2>},
};

// A view-direction component: exactly 0 a quarter of the time.
Real read_direction(Input& in) {
  if (in.byte() < 64) return 0;
  return in.real_in(-4, 4);
}

}  // namespace

void read_surface(Input& in, int s) {
  for (ComponentFormula& formula : scene_components[s]) {
    formula.family = in.byte() % family_count;
    // All six coefficients are read whatever the family uses, so changing only the family byte
    // leaves the decoding of the later input as it was.
    for (Real& c : formula.c) c = in.any_real();
  }
}

surfkit::SurfaceFn surface_fn(int s, int axis) { return component_fns[s][axis]; }

// The small counts are returned without a comparison to largest, so largest must be at least 4 for
// the promised bound to hold.
Real read_steps(Input& in, Real largest) {
  const std::uint8_t selector = in.byte();
  if (selector < 16) {
    const Real steps = in.any_real();
    // Only finite values are capped: with largest 4.5, 1e18 becomes 4.5, while infinity and NaN
    // pass through.
    return std::isfinite(steps) && steps > largest ? largest : steps;
  }
  if (selector < 128) return 1 + selector % 4;
  return in.real_in(Real(-0.5), largest);
}

bool steps_finite() {
  return std::isfinite(surfkit::view_state.steps_u) && std::isfinite(surfkit::view_state.steps_v);
}

bool screen_untouched() {
  const unsigned char* pixels = surfkit::frame_pixels();
  for (int k = 0; k < surfkit::frame_width * surfkit::frame_height; ++k)
    if (pixels[k] != 0) return false;
  return true;
}

Real read_range_end(Input& in) {
  if (in.byte() < 32) return in.any_real();
  return in.real_in(-20, 20);
}

void read_view(Input& in, Real largest_steps) {
  surfkit::ViewState& s = surfkit::view_state;
  s = surfkit::ViewState{};
  s.view_dir = {read_direction(in), read_direction(in), read_direction(in)};
  // Exhausted input reads as three zeros, so this case is certain to occur; z = 1 keeps the
  // direction non-zero.
  if (s.view_dir.x == 0 && s.view_dir.y == 0 && s.view_dir.z == 0) s.view_dir.z = 1;
  s.eye_distance = in.real_in(-20000, 20000);
  s.plane_distance = in.real_in(-20000, 20000);
  // Exhausted input also makes both distances -20000; the plane then moves to -20001.
  if (s.plane_distance == s.eye_distance) s.plane_distance = s.eye_distance - 1;
  s.scale = in.real_in(-200, 200);
  s.screen_cx = in.real_in(-800, 1440);
  s.screen_cy = in.real_in(-600, 1080);
  s.steps_u = read_steps(in, largest_steps);
  s.steps_v = read_steps(in, largest_steps);
  surfkit::setup_camera();
}

surfkit::SurfaceStyle read_style(Input& in) {
  surfkit::SurfaceStyle style;
  style.front_edge = in.word();
  style.back_edge = in.word();
  style.front_ink = in.word();
  style.front_paper = in.word();
  style.back_ink = in.word();
  style.back_paper = in.word();
  style.front_pattern = in.word();
  style.back_pattern = in.word();
  return style;
}

void check_patch_file(const char* file_name, long max_records, int last_surface_id) {
  constexpr int record_bytes = surfkit::patch_record_bytes;
  static std::vector<std::uint8_t> bytes;
  // Room for one record beyond the limit lets an oversized file be noticed: with max_records 100,
  // a file of 150 records is read as 101 and fails the count check instead of being cut to a
  // passing 100.
  bytes.resize(static_cast<std::size_t>(max_records + 1) * record_bytes);
  const long size = read_whole_file(file_name, bytes.data(), bytes.size());
  check(size >= 0, "the patch file stays on disk");
  check(size % record_bytes == 0, "the patch file holds whole records");
  const long count = size / record_bytes;
  check(count <= max_records, "the grid makes no more patches than its steps allow");
  bool any_nan = false;
  for (long k = 0; k < count; ++k) {
    surfkit::PatchRecord r;
    surfkit::decode_patch(*reinterpret_cast<const std::uint8_t(*)[record_bytes]>(&bytes[k * record_bytes]), r);
    check(r.surface_id >= 1 && r.surface_id <= last_surface_id, "every record names its surface");
    check(std::isfinite(r.shade), "every shade is finite");
    any_nan = any_nan || std::isnan(r.depth);
  }
  // A NaN compares false with everything, so a file containing one has no ascending order to test.
  if (any_nan) return;
  // The depth is decoded straight from the start of each record. Equal neighbours pass, so 1, 2, 2
  // is accepted and 2, 1 is not; files of zero or one record have nothing to compare.
  for (long k = 1; k < count; ++k)
    check(!(surfkit::decode_real(&bytes[k * record_bytes]) < surfkit::decode_real(&bytes[(k - 1) * record_bytes])),
          "the patch file is sorted by ascending depth");
}

}  // namespace surfkit_fuzz
