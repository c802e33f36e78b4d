// scene_reader_fuzz.cpp: the scene reader on any text.
//
// Input: the scene's text; a line "#set KEY=VALUE" in it is also laid over the
// scene as an override (as surfkit render --set does), so key paths are fuzzed too.
// Checks:
// - the reader succeeds exactly when it reports no error, and every error is
//   one non-empty line naming its place ("fuzz.toml..." or "--set '...'");
// - a scene it accepts keeps the promises render_scene relies on: a non-zero
//   finite direction, distinct eye and plane distances, whole step counts from 1
//   to max_scene_steps, a positive sample step, surfaces with finite ranges of
//   distinct ends, layers naming surfaces that exist, colours from 0 to 15.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include <surfkit/scene/scene.h>

namespace {

using namespace surfkit;
using surfkit_fuzz::check;

bool finite(Real x) { return std::isfinite(x); }

bool good_steps(Real u, Real v) {
  auto whole = [](Real s) { return s >= 1 && s <= max_scene_steps && s == std::trunc(s); };
  return whole(u) && whole(v);
}

bool good_color(Word c, bool allow_current) { return (c >= 0 && c <= 15) || (allow_current && c == current_color); }

void check_scene(const Scene& scene) {
  const SceneView& v = scene.view;
  check(finite(v.direction.x) && finite(v.direction.y) && finite(v.direction.z), "finite direction");
  check(v.direction.x != 0 || v.direction.y != 0 || v.direction.z != 0, "non-zero direction");
  check(finite(v.eye_distance) && finite(v.plane_distance) && v.eye_distance != v.plane_distance, "distances");
  check(finite(v.scale) && finite(v.center_x) && finite(v.center_y), "finite scale and centre");
  check(good_steps(v.steps_u, v.steps_v), "view steps");
  check(finite(v.sample_step) && v.sample_step > 0, "view sample step");
  for (const SceneSurface& s : scene.surfaces) {
    check(finite(s.u_min) && finite(s.u_max) && s.u_min != s.u_max, "u range");
    check(finite(s.v_min) && finite(s.v_max) && s.v_min != s.v_max, "v range");
  }
  for (const SceneLayer& l : scene.layers) {
    check(l.surfaces.size() <= static_cast<std::size_t>(max_layer_surfaces), "surface count");
    for (const int index : l.surfaces)
      check(index >= 0 && static_cast<std::size_t>(index) < scene.surfaces.size(), "surface index");
    if (l.has_steps) check(good_steps(l.steps_u, l.steps_v), "layer steps");
    if (l.has_sample_step) check(finite(l.sample_step) && l.sample_step > 0, "layer sample step");
    if (l.has_center) check(finite(l.center_x) && finite(l.center_y), "layer centre");
    switch (l.kind) {
      case LayerKind::shaded:
        check(!l.surfaces.empty() && l.styles.size() == l.surfaces.size(), "shaded layer");
        check(good_color(l.frame_color, true), "frame colour");
        break;
      case LayerKind::wire:
        check(l.surfaces.size() == 1 && good_color(l.color, true), "wire layer");
        break;
      case LayerKind::intersection:
        check(l.surfaces.size() == 2 && good_color(l.color, true), "intersection layer");
        check(l.u_min != l.u_max && l.v_min != l.v_max, "intersection rectangle");
        check(finite(l.start.x) && finite(l.start.y) && finite(l.start.z), "start point");
        break;
      case LayerKind::axes:
        check(good_color(l.color, false) && good_color(l.label_color, true), "axes colours");
        break;
      case LayerKind::point:
        check(good_color(l.color, true), "point colour");
        check(finite(l.point.x) && finite(l.point.y) && finite(l.point.z), "point");
        break;
    }
  }
  check(scene.output.png_scale >= 1 && scene.output.png_scale <= 16, "png scale");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  SceneInput input;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(at, end - at);
    if (line.starts_with("#set ")) input.overrides.emplace_back(line.substr(5));
    at = end + 1;
  }
  Scene scene;
  std::vector<std::string> errors;
  const bool ok = load_scene_text(text, "fuzz.toml", input, scene, errors);
  check(ok == errors.empty(), "success exactly when no error is reported");
  for (const std::string& e : errors) {
    check(!e.empty() && e.find('\n') == std::string::npos, "an error is one non-empty line");
    check(e.starts_with("fuzz.toml") || e.starts_with("--set"), "an error names its place");
  }
  if (ok) check_scene(scene);
  return 0;
}
