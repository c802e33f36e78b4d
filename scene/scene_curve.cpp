// scene_curve.cpp: the search over a scene's intersection layers, its account,
// the curve's files, and the check of a start against the search.
#include <surfkit/scene/scene_curve.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <set>
#include <utility>

#include <surfkit/files/safe_save.h>
#include <surfkit/files/stream.h>
#include <surfkit/platform/graphics.h>

namespace surfkit {

namespace {

// Turns a scene's intersection layers into branches of points by searching the two surfaces'
// formulas, and gives the result as a line of text, as CSV or as JSON. A curve from
// search_layer_curve goes to curve_summary for its account and to save_curve for its file.
// check_scene_curves runs the same search for each intersection layer; where the layer has a
// start, it also draws the layer twice through render_scene, with and without that start, and
// compares the lit pixels. Both drawings use the one screen, so each is read and cleared before
// the next begins.
Vec3 formula_point(const void* context, Real u, Real v) {
  const auto* s = static_cast<const SceneSurface*>(context);
  const Real x = evaluate_formula(s->x, u, v);
  const Real y = evaluate_formula(s->y, u, v);
  return {x, y, evaluate_formula(s->z, u, v)};
}

// The default 17 significant digits let a double be read back to the same value; summaries and
// messages pass shorter formats.
std::string number(Real value, const char* format = "%.17g") {
  char text[64];
  std::snprintf(text, sizeof text, format, static_cast<double>(value));
  return text;
}

// The size test comes first so that the unsigned subtraction cannot wrap when text is shorter than
// end. Case counts: ".CSV" does not match ".csv".
bool ends_with(const std::string& text, const char* end) {
  const std::size_t n = std::strlen(end);
  return text.size() >= n && text.compare(text.size() - n, n, end) == 0;
}

// The layer's number among the scene's intersection layers.
int intersection_number(const Scene& scene, const SceneLayer& layer) {
  int n = 0;
  for (const SceneLayer& l : scene.layers) {
    // Compares addresses, not contents, so layer must be an element of scene.layers itself; a copy
    // gives -1. The test comes before the count: in shaded, intersection, intersection, the last
    // layer gets 1.
    if (&l == &layer) return n;
    if (l.kind == LayerKind::intersection) ++n;
  }
  return -1;
}

}  // namespace

IntersectionCurve search_layer_curve(const Scene& scene, const SceneLayer& layer) {
  // Both indices must already be valid for scene.surfaces; nothing is checked here.
  const SceneSurface& a = scene.surfaces[static_cast<std::size_t>(layer.surfaces[0])];
  const SceneSurface& b = scene.surfaces[static_cast<std::size_t>(layer.surfaces[1])];
  const ParameterRect shared = {layer.u_min, layer.u_max, layer.v_min, layer.v_max};
  const ParameterRect rect_a = layer.own_rectangles ? ParameterRect{a.u_min, a.u_max, a.v_min, a.v_max} : shared;
  const ParameterRect rect_b = layer.own_rectangles ? ParameterRect{b.u_min, b.u_max, b.v_min, b.v_max} : shared;
  const Real step = layer.has_sample_step ? layer.sample_step : scene.view.sample_step;
  // The search receives plain pointers to the two surfaces as context, so the scene must stay
  // alive and unchanged until it returns.
  return find_branches({formula_point, &a}, rect_a, {formula_point, &b}, rect_b, step);
}

int intersection_layer_index(const Scene& scene, int n) {
  // The && lets n count down at intersection layers only. With n = 1 and the layers wire,
  // intersection, intersection, it drops to 0 at index 1 and matches at index 2.
  for (std::size_t i = 0; i < scene.layers.size(); ++i)
    if (scene.layers[i].kind == LayerKind::intersection && n-- == 0) return static_cast<int>(i);
  return -1;
}

std::string curve_summary(const IntersectionCurve& curve) {
  std::size_t closed = 0;
  for (const CurveBranch& b : curve.branches) closed += b.closed ? 1 : 0;
  const std::size_t count = curve.branches.size();
  std::string line = std::to_string(count) + (count == 1 ? " branch" : " branches");
  // Two or more branches show both counts even where one is zero, such as "(3 closed, 0 open)"; an
  // empty curve gets no bracket at all.
  if (count == 1)
    line += closed ? " (closed)" : " (open)";
  else if (count > 1)
    line += " (" + std::to_string(closed) + " closed, " + std::to_string(count - closed) + " open)";
  return line + ", " + std::to_string(curve_point_count(curve)) + " points, length " +
         number(curve_length(curve), "%.6g");
}

std::string curve_report_line(const Scene& scene, const SceneLayer& layer, const IntersectionCurve* curve) {
  // The number is found by the layer's address, so a copied layer would be reported as
  // intersection -1.
  std::string line = layer.where + ": intersection " + std::to_string(intersection_number(scene, layer)) + " of " +
                     scene.surfaces[static_cast<std::size_t>(layer.surfaces[0])].name + " and " +
                     scene.surfaces[static_cast<std::size_t>(layer.surfaces[1])].name + ": ";
  if (curve) return line + curve_summary(*curve);
  return line + "traced from its start [" + number(layer.start.x, "%g") + ", " + number(layer.start.y, "%g") + ", " +
         number(layer.start.z, "%g") + "]";
}

std::string curve_csv(const IntersectionCurve& curve) {
  std::string out = "branch,x,y,z,u1,v1,u2,v2\n";
  // The branch index on each row is what keeps separate branches apart. Whether a branch is closed
  // is not written, and a branch without points leaves no row.
  for (std::size_t i = 0; i < curve.branches.size(); ++i)
    for (const CurvePoint& p : curve.branches[i].points) {
      out += std::to_string(i);
      for (Real value : {p.x, p.y, p.z, p.u1, p.v1, p.u2, p.v2}) out += "," + number(value);
      out += "\n";
    }
  return out;
}

std::string curve_json(const IntersectionCurve& curve) {
  std::string out = "{\"branches\": [";
  for (std::size_t i = 0; i < curve.branches.size(); ++i) {
    const CurveBranch& b = curve.branches[i];
    // Separators go before each element but the first, here and in the loops below, since JSON
    // allows no trailing comma.
    out += i ? ",\n  " : "\n  ";
    out += std::string("{\"closed\": ") + (b.closed ? "true" : "false") + ", \"points\": [";
    for (std::size_t k = 0; k < b.points.size(); ++k) {
      const CurvePoint& p = b.points[k];
      out += k ? ", [" : "[";
      bool first = true;
      for (Real value : {p.x, p.y, p.z, p.u1, p.v1, p.u2, p.v2}) {
        out += (first ? "" : ", ") + number(value);
        first = false;
      }
      out += "]";
    }
    out += "]}";
  }
  out += curve.branches.empty() ? "]}\n" : "\n]}\n";
  return out;
}

Status check_curve_file(const std::string& path) {
  // "-" has no extension, so it has to pass before the format test.
  if (path == "-") return {};
  if (!ends_with(path, ".csv") && !ends_with(path, ".json"))
    return Status::failure("cannot tell the curve file's format from '" + path + "': name it .csv or .json");
  if (Status usable = check_output_file(path); !usable) return usable;
  return {};
}

Status save_curve(const IntersectionCurve& curve, const std::string& path) {
  // Repeats the check for callers that did not make it, before any text is built. Past this point
  // a path that is neither "-" nor .json must be .csv, so CSV can be the fallback.
  if (Status s = check_curve_file(path); !s) return s;
  const std::string text = ends_with(path, ".json") ? curve_json(curve) : curve_csv(curve);
  if (path == "-") {
    // A write to stdout may only fill its buffer; the flush brings out errors such as a full disk.
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0)
      return Status::failure(std::string("cannot write the curve to standard output: ") + std::strerror(errno));
    return {};
  }
  SafeSave save;
  FileStream* stream = safe_save_begin(path.c_str(), save);
  if (!stream) return Status::failure("cannot write '" + path + "': " + std::strerror(errno));
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  if (stream_write(stream, bytes, text.size()) != text.size()) {
    // Keeps the write's error, because the abort may change errno before the message is built.
    const int error = errno;
    safe_save_abort(save);
    return Status::failure("cannot write '" + path + "': " + std::strerror(error));
  }
  if (safe_save_commit(save) != 1) return Status::failure("cannot write '" + path + "': " + std::strerror(errno));
  return {};
}

namespace {

// The lit pixels of the screen, then the screen cleared.
std::set<std::pair<int, int>> take_lit_pixels() {
  std::set<std::pair<int, int>> lit;
  const std::uint8_t* screen = frame_pixels();
  const std::vector<std::uint8_t> blank(frame_width, 0);
  for (int y = 0; y < frame_height; ++y) {
    for (int x = 0; x < frame_width; ++x)
      if (screen[y * frame_width + x] != 0) lit.insert({x, y});
    // The row is cleared only after its pixels were read; the other order would lose them.
    putpixel_row(0, static_cast<Word>(y), blank.data(), frame_width);
  }
  return lit;
}

// The pixels of one layer drawn alone, in colour 15, with or without its start.
std::set<std::pair<int, int>> layer_pixels(const Scene& scene, const SceneLayer& layer, bool with_start) {
  // Works on a copy, which keeps the scene's view and surfaces while its layers shrink to this
  // one.
  Scene alone = scene;
  alone.layers = {layer};
  // A lit pixel is any nonzero one, so a layer drawn in colour 0 would go uncounted without this.
  alone.layers[0].color = 15;
  alone.layers[0].has_start = with_start;
  alone.output = {};
  RenderOptions options;
  options.private_files = true;
  // Drops what the screen held before, so that only this layer's pixels are counted.
  take_lit_pixels();
  // The layer writes no file: only a drawing stop ends it early, and then the
  // pixels drawn so far are what there is to compare.
  static_cast<void>(render_scene(alone, options));
  return take_lit_pixels();
}

}  // namespace

std::vector<std::string> check_scene_curves(const Scene& scene) {
  std::vector<std::string> lines;
  for (const SceneLayer& layer : scene.layers) {
    if (layer.kind != LayerKind::intersection) continue;
    const IntersectionCurve curve = search_layer_curve(scene, layer);
    lines.push_back(curve_report_line(scene, layer, &curve));
    if (!layer.has_start) continue;
    const std::set<std::pair<int, int>> traced = layer_pixels(scene, layer, true);
    const std::set<std::pair<int, int>> searched = layer_pixels(scene, layer, false);
    // Points a pixel apart may light either of two neighbours: a pixel of the
    // search counts as drawn by the start where the start lit it or a neighbour.
    std::size_t missed = 0;
    // A searched pixel (10, 5) is covered by a traced (11, 4) but not by (12, 5). Only this
    // direction is tested: pixels lit by the start alone are not reported.
    for (const auto& [x, y] : searched) {
      bool near = false;
      for (int dy = -1; dy <= 1 && !near; ++dy)
        for (int dx = -1; dx <= 1 && !near; ++dx) near = traced.count({x + dx, y + dy}) > 0;
      missed += near ? 0 : 1;
    }
    // One missed pixel is enough for the warning. The traced and missed counts need not add up to
    // the search's total, as neighbours also count as hits.
    if (missed > 0)
      lines.push_back(layer.where + ": warning: the start [" + number(layer.start.x, "%g") + ", " +
                      number(layer.start.y, "%g") + ", " + number(layer.start.z, "%g") + "] draws " +
                      std::to_string(traced.size()) + " pixels of the curve and misses " + std::to_string(missed) +
                      " of the " + std::to_string(searched.size()) +
                      " the search draws: leave 'start' out to draw every branch");
  }
  return lines;
}

}  // namespace surfkit
