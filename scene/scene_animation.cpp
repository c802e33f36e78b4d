// scene_animation.cpp: the [animation] table read into SceneAnimation.
#include <surfkit/scene/scene_animation_read.h>

namespace surfkit {

namespace {

// [A, B] into from and to, each within low .. high (inclusive) or, with
// positive, above 0.
bool range(const SceneReader& r, const toml::node& node, const std::string& path, Real low, Real high, bool positive,
           Real& from, Real& to) {
  // Read into a local pair first, so from and to keep their old values unless both numbers pass.
  Real pair[2] = {0, 0};
  if (!r.numbers(node, path, 2, pair)) return false;
  for (Real value : pair) {
    // low and high bind even when positive is set; that flag adds the test above 0 and picks the
    // other message. The first bad value ends the check, so [-100, 95] for elevation gives one
    // fault, not two.
    if ((positive && value <= 0) || value < low || value > high) {
      r.fail(node, path + ": " + toml_value_text(node) +
                       (positive ? " is not two numbers above 0"
                                 : " is out of range " + std::to_string(static_cast<int>(low)) + " to " +
                                       std::to_string(static_cast<int>(high))));
      return false;
    }
  }
  from = pair[0];
  to = pair[1];
  return true;
}

}  // namespace

void read_scene_animation(const SceneReader& r, const toml::table& t, const std::vector<FormulaConstant>& constants,
                          SceneAnimation& a) {
  r.known_keys(t, "[animation]", {"frames", "fps", "turn", "elevation", "zoom", "sweep"});
  if (const toml::node* n = t.get("frames")) {
    Real frames = 0;
    // The reader fills a Real, and the cast to int cannot overflow because the upper bound is
    // 10000. When the value is refused, a.frames keeps its default of 72.
    if (r.whole(*n, "animation.frames", 1, max_animation_frames, frames)) a.frames = static_cast<int>(frames);
  }
  if (const toml::node* n = t.get("fps")) {
    Real fps = 0;
    if (r.number(*n, "animation.fps", fps)) {
      // A rate may be a fraction, such as 12.5, so it is read with number() and its limits are
      // tested here.
      if (fps < min_animation_fps || fps > max_animation_fps)
        r.fail(*n, "animation.fps: " + toml_value_text(*n) + " is out of range 0.1 to 100 (frames a second)");
      else
        a.fps = fps;
    }
  }
  if (const toml::node* n = t.get("turn")) {
    Real turn = 0;
    if (r.number(*n, "animation.turn", turn)) a.turn = turn;
  }
  // The flag takes the result of range(), so a refused pair leaves it false and the view's own
  // elevation stands.
  if (const toml::node* n = t.get("elevation"))
    a.has_elevation = range(r, *n, "animation.elevation", -90, 90, false, a.elevation_from, a.elevation_to);
  if (const toml::node* n = t.get("zoom"))
    a.has_zoom = range(r, *n, "animation.zoom", -1e300, 1e300, true, a.zoom_from, a.zoom_to);
  if (const toml::node* n = t.get("sweep")) {
    const toml::table* sweeps = n->as_table();
    if (!sweeps) {
      r.fail(*n, "animation.sweep: " + toml_value_text(*n) + " is not a table of NAME = [from, to]");
      // Leaving here skips no other key, since sweep is read last.
      return;
    }
    for (const auto& [key, value] : *sweeps) {
      const std::string name(key.str());
      const std::string path = "animation.sweep." + name;
      bool known = false;
      // constants has the resolved ones only, so a sweep of a constant whose own value failed is
      // refused here too.
      for (const FormulaConstant& c : constants) known = known || c.name == name;
      if (!known) {
        r.fail(value, path + ": '" + name + "' is not a constant of [constants]");
        continue;
      }
      // Filled on the side and appended only when both ends are good, so a.sweeps has no half-read
      // entry.
      SceneSweep sweep{name, 0, 0};
      if (range(r, value, path, -1e300, 1e300, false, sweep.from, sweep.to)) a.sweeps.push_back(sweep);
    }
  }
}

}  // namespace surfkit
