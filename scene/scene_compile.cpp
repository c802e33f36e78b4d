// scene_compile.cpp: a parsed scene table checked key by key and compiled into
// the Scene records: constants, then the view, the surfaces, the layers and
// the output. Every fault is reported; reading goes on after one.
#include <cmath>
#include <cstdio>

#include <surfkit/files/file_name.h>
#include <surfkit/scene/constant_order.h>
#include <surfkit/scene/formula_local.h>
#include <surfkit/scene/scene_figure.h>
#include <surfkit/scene/scene_animation_read.h>
#include <surfkit/scene/scene_values.h>

namespace surfkit {

namespace {

// The most samples one curve of a wire mesh, or one scan of an intersection,
// may take: finer steps would run for hours.
constexpr Real max_curve_samples = 10'000'000;

// Names a constant may not take: the variables, the built-in constants and the functions.
bool reserved_name(std::string_view name) {
  // u and v are the surface variables. A constant with one of these names would make a formula
  // ambiguous.
  return name == "u" || name == "v" || name == "pi" || name == "e" || find_formula_function(name) != nullptr;
}

// Whether repeated additions of step to values up to magnitude of the ends advance.
bool advances(Real low, Real high, Real step) {
  // The sign of step is dropped because a range may run downwards, which makes its step negative.
  const Real d = std::fabs(step);
  // One step is added to the larger end, so the test is made at the largest magnitude that
  // stepping just past the end can reach.
  const Real m = std::fmax(std::fabs(low), std::fabs(high)) + d;
  // False when rounding swallows the step, and for a step of 0. In double precision, 0 to 1e16
  // with step 1 gives m = 1e16, and m + 1 rounds back to 1e16, so a loop adding 1 there would
  // never end.
  return m + d > m;
}

// State of one compilation. all() drives the other methods in a fixed order, since each later
// table leans on records the earlier ones left in scene and on the constants left in r. Methods
// report through r and carry on with defaults, so one run can gather many faults; success is
// judged at the end from the error count.
struct Compiler {
  SceneReader r;
  Scene* scene = nullptr;
  bool figure = true;  // the figure draws the scene: colours are figure colours, files are not needed

  // ---- constants: in any order, each may use the others ----------------------
  // Each compiled once, after those it names, with only those in sight: the
  // scene's constants are many only where a formula names few of them.
  void resolve_constants(const std::vector<std::pair<const toml::key*, const toml::node*>>& pending) {
    // names, formulas, uses, values and resolved all share the index of pending. The views point
    // into the parsed table, which must stay unchanged while they are in use.
    std::vector<std::string_view> names, formulas;
    for (const auto& [key, value] : pending) {
      names.push_back(key->str());
      const auto* text = value->as_string();
      // A constant that is not a string, such as a plain number, gets an empty formula, which
      // names nothing but keeps the indexes in step.
      formulas.push_back(text ? std::string_view(text->get()) : std::string_view());
    }
    std::vector<std::vector<std::size_t>> uses;
    // With a = "b + 1" and b = 2, b comes first and gives 2; then a is read with only b in sight
    // and gives 3.
    const std::vector<std::size_t> order = constant_order(names, formulas, uses);
    std::vector<Real> values(pending.size());
    std::vector<bool> resolved(pending.size(), false);
    // r.constants is what formulas are read against and is refilled for each constant below, so
    // the full list is kept apart and put back at the end.
    std::vector<FormulaConstant> all = std::move(r.constants);
    for (const std::size_t i : order) {
      r.constants.clear();
      for (const std::size_t j : uses[i])
        if (resolved[j]) r.constants.push_back({std::string(names[j]), values[j]});
      const std::string path = "constants." + std::string(names[i]);
      resolved[i] = r.number(*pending[i].second, path, values[i]);  // reports why not
      if (resolved[i]) all.push_back({std::string(names[i]), values[i]});
    }
    // From here on formulas see all the resolved constants. Without this they would see only those
    // used by the last one read.
    r.constants = std::move(all);
  }

  void constants(const toml::table& table) {
    std::vector<std::pair<const toml::key*, const toml::node*>> pending;
    for (const auto& [key, value] : table) {
      const std::string name(key.str());
      if (!is_formula_name(name) || reserved_name(name)) {
        // The fault is placed at the key, not at the value, because it is the name that is wrong.
        r.fail_at(scene_place(key.source(), r.name),
                  "a constant's name must be a name of letters, digits and '_' that is not u, v, pi, e or a "
                  "function, not '" +
                      name + "'");
        continue;
      }
      // These are addresses inside the table, not copies, so they hold after the loop as long as
      // the table does.
      pending.emplace_back(&key, &value);
    }
    resolve_constants(pending);
    // A copy, since r goes on using its own list for the surfaces, layers and the rest.
    scene->constants = r.constants;
  }

  // ---- the view and a layer's changes of it ----------------------------------
  void steps_pair(const toml::node& node, const std::string& path, Real& u, Real& v) {
    const toml::array* a = node.as_array();
    if (!a || a->size() != 2) {
      r.fail(node, path + ": " + toml_value_text(node) + " is not an array of 2 whole numbers [u, v]");
      return;
    }
    // Both entries are checked whatever the first one gives, so [0, 0] reports two faults.
    r.whole((*a)[0], path + "[0]", 1, max_scene_steps, u);
    r.whole((*a)[1], path + "[1]", 1, max_scene_steps, v);
  }

  void positive(const toml::node& node, const std::string& path, Real& out) {
    Real value = 0;
    if (!r.number(node, path, value)) return;
    // Written as a negation so that a NaN is refused as well: it compares false with everything.
    // out is untouched on failure, which layer() relies on to tell whether sample_step was read.
    if (!(value > 0)) {
      r.fail(node, path + ": " + toml_value_text(node) + " is not greater than 0");
      return;
    }
    out = value;
  }

  void view(const toml::table& table) {
    r.known_keys(table, "[view]",
                 {"camera", "direction", "eye_distance", "plane_distance", "scale", "center", "steps", "sample_step"});
    // Keys left out keep the defaults that the fresh SceneView came with, as do values that are
    // refused.
    SceneView& v = scene->view;
    if (const toml::node* n = table.get("camera")) {
      const auto* name = n->as_string();
      if (name && name->get() == "square")
        v.camera = CameraKind::square;
      else if (name && name->get() == "classic")
        v.camera = CameraKind::classic;
      else
        r.fail(*n, "view.camera: " + toml_value_text(*n) + " is not \"square\" or \"classic\"");
    }
    if (const toml::node* n = table.get("direction")) {
      // Read aside because a direction of three zeros has the right shape but cannot be used;
      // v.direction changes only after that test.
      Real d[3] = {};
      if (r.numbers(*n, "view.direction", 3, d)) {
        if (d[0] == 0 && d[1] == 0 && d[2] == 0)
          r.fail(*n, "view.direction: [0, 0, 0] has no direction");
        else
          v.direction = {d[0], d[1], d[2]};
      }
    }
    if (const toml::node* n = table.get("eye_distance")) r.number(*n, "view.eye_distance", v.eye_distance);
    if (const toml::node* n = table.get("plane_distance")) r.number(*n, "view.plane_distance", v.plane_distance);
    // Tested once both keys have been read, so a single given distance that equals the default of
    // the other is caught too.
    if (v.eye_distance == v.plane_distance) {
      // The fault needs a node to point at: eye_distance if given, else plane_distance. With
      // neither there is nothing in the file to blame and no fault is made.
      const toml::node* n = table.get("eye_distance") ? table.get("eye_distance") : table.get("plane_distance");
      if (n) r.fail(*n, "view.eye_distance and view.plane_distance: both are " + toml_value_text(*n) + ", and they must differ");
    }
    if (const toml::node* n = table.get("scale")) r.number(*n, "view.scale", v.scale);
    if (const toml::node* n = table.get("center")) {
      Real c[2] = {v.center_x, v.center_y};
      if (r.numbers(*n, "view.center", 2, c)) v.center_x = c[0], v.center_y = c[1];
    }
    if (const toml::node* n = table.get("steps")) steps_pair(*n, "view.steps", v.steps_u, v.steps_v);
    if (const toml::node* n = table.get("sample_step")) positive(*n, "view.sample_step", v.sample_step);
  }

  // ---- surfaces ----------------------------------------------------------------
  void range(const toml::node& node, const std::string& path, Real& low, Real& high) {
    Real ends[2] = {};
    if (!r.numbers(node, path, 2, ends)) return;
    // Only equal ends are refused, as they would give a step of 0. Descending ends are kept as
    // written: [6, 0] makes low 6 and high 0, so code that uses a range must not assume low <
    // high.
    if (ends[0] == ends[1]) {
      r.fail(node, path + ": " + toml_value_text(node) + " does not have two different ends");
      return;
    }
    low = ends[0], high = ends[1];
  }

  void surfaces(const toml::table& table) {
    for (const auto& [key, value] : table) {
      const std::string name(key.str());
      const std::string path = "surfaces." + name;
      // A new record for each name. Its place in scene->surfaces is the index by which layers
      // refer to it.
      SceneSurface s;
      s.name = name;
      const toml::table* t = value.as_table();
      if (!t) {
        r.fail(value, path + ": " + toml_value_text(value) + " is not a table (x, y, z, u, v)");
        continue;
      }
      r.known_keys(*t, "[" + path + "]", {"x", "y", "z", "u", "v"});
      // Pointers to the members in the order of part_names, so each formula lands in its own field
      // and a missing one is reported by name.
      Formula* parts[3] = {&s.x, &s.y, &s.z};
      const char* part_names[3] = {"x", "y", "z"};
      for (int i = 0; i < 3; ++i) {
        if (const toml::node* n = t->get(part_names[i]))
          r.surface_formula(*n, path + "." + part_names[i], *parts[i]);
        else
          r.fail(value, path + " has no '" + part_names[i] + "' formula");
      }
      if (const toml::node* n = t->get("u"))
        range(*n, path + ".u", s.u_min, s.u_max);
      else
        r.fail(value, path + " has no 'u' range");
      if (const toml::node* n = t->get("v"))
        range(*n, path + ".v", s.v_min, s.v_max);
      else
        r.fail(value, path + " has no 'v' range");
      // Stored even when a formula or range was at fault, so that a layer naming this surface
      // finds it and does not add a misleading "no surface named" fault.
      scene->surfaces.push_back(std::move(s));
    }
  }

  // Gives the index in scene->surfaces, or -1 after reporting a fault. Callers store the -1 as it
  // is, so it must be tested before the index is used. The surfaces have to be read before the
  // first layer, or no name would be found.
  int surface_index(const toml::node& node, const std::string& path) {
    std::string name;
    if (!r.text(node, path, name)) return -1;
    for (std::size_t i = 0; i < scene->surfaces.size(); ++i)
      if (scene->surfaces[i].name == name) return static_cast<int>(i);
    r.fail(node, "no surface named '" + name + "' (" + path + "); surfaces are defined as [surfaces." +
                     (name.empty() ? "NAME" : name) + "]");
    return -1;
  }

  // ---- layers --------------------------------------------------------------------
  void style(const toml::node& node, const std::string& path, SurfaceStyle& s) {
    // Left out: black edges and papers, white ink, solid fronts, half-toned backs.
    s = {0, 0, 15, 0, 15, 0, 255, 85};
    // The defaults are already in s by now, so an empty table, which is what shaded() passes for a
    // style left out, yields exactly those.
    const toml::table* t = node.as_table();
    if (!t) {
      r.fail(node, path + ": " + toml_value_text(node) + " is not a table of colours and patterns");
      return;
    }
    std::vector<std::string_view> keys = {"front_edge", "back_edge",     "front_ink",   "front_paper",
                                          "back_ink",   "back_paper",    "front_pattern", "back_pattern"};
    // The figure's style keys are accepted with either renderer, so a style need not change when
    // the renderer does.
    keys.insert(keys.end(), figure_style_keys.begin(), figure_style_keys.end());
    r.known_keys(*t, path, keys);
    struct Color {
      const char* key;
      Word* word;
    };
    // Ties each key to the field it fills, so the six colours share one loop.
    const Color colors[] = {{"front_edge", &s.front_edge}, {"back_edge", &s.back_edge},
                            {"front_ink", &s.front_ink},   {"front_paper", &s.front_paper},
                            {"back_ink", &s.back_ink},     {"back_paper", &s.back_paper}};
    for (const Color& c : colors)
      if (const toml::node* n = t->get(c.key)) r.color(*n, path + "." + c.key, false, *c.word);
    // Must follow the loop, which sets front_ink. A front_ink read as 4 with no back_ink key gives
    // 4 for both, not the default 15 for the back.
    if (!t->get("back_ink")) s.back_ink = s.front_ink;
    if (const toml::node* n = t->get("front_pattern")) r.pattern(*n, path + ".front_pattern", s.front_pattern);
    if (const toml::node* n = t->get("back_pattern")) r.pattern(*n, path + ".back_pattern", s.back_pattern);
  }

  // Names the scene's text gives stay in the output directory; a --set on
  // the command line is the user's own, as -o is.
  bool output_name(const toml::node& node, const std::string& path, const std::string& name) {
    // The place text tells a command-line value from one in the file. A name holding a NUL byte
    // gets no exemption and goes through the same rule as a name from the file.
    if (r.place(node).starts_with("--set '") && name.find('\0') == std::string::npos) return true;
    const std::string problem = scene_output_name_problem(name);
    if (problem.empty()) return true;
    r.fail(node, path + " " + problem);
    return false;
  }

  // A patch file's base name: the toolkit's name rule cuts a name at its first
  // '.', so a '.' in a directory part would cut the directory.
  void files_name(const toml::node& node, const std::string& path, std::string& out) {
    std::string name;
    // Two separate rules apply: where the file may go, then whether the file-name rule can take
    // the name whole. out is set only when both pass.
    if (!r.text(node, path, name) || !output_name(node, path, name)) return;
    const std::string problem = scene_file_name_problem(name);
    if (!problem.empty()) {
      r.fail(node, path + " " + problem);
      return;
    }
    out = name;
  }

  void shaded(const toml::table& t, const std::string& path, SceneLayer& layer) {
    const toml::node* one = t.get("surface");
    const toml::node* many = t.get("surfaces");
    // With both keys it is unclear which surfaces are meant, so the layer's surfaces stay empty
    // and the rest of its keys here are not read.
    if (one && many) {
      r.fail(*many, path + " takes 'surface' (one) or 'surfaces' (an array), not both");
      return;
    }
    // A style key of the wrong number is reported, but reading goes on with the surfaces so that
    // their faults show up as well.
    if (t.get("style") && many) r.fail(*t.get("style"), path + ": 'surfaces' take 'styles', not 'style'");
    if (t.get("styles") && one) r.fail(*t.get("styles"), path + ": one surface takes 'style', not 'styles'");
    // Stands in for a style that was left out. style() wants a node, and an empty table leaves its
    // defaults as they are.
    const toml::table none;
    if (one) {
      layer.surfaces = {surface_index(*one, path + ".surface")};
      // styles[i] belongs to surfaces[i], so the two lists are kept the same length here and in
      // the branch below.
      layer.styles.resize(1);
      style(t.get("style") ? *t.get("style") : static_cast<const toml::node&>(none), path + ".style",
            layer.styles[0]);
    } else if (many) {
      const toml::array* a = many->as_array();
      if (!a || a->empty() || a->size() > static_cast<std::size_t>(max_layer_surfaces)) {
        r.fail(*many, path + ".surfaces: " + toml_value_text(*many) + " is not an array of 1 to " +
                          std::to_string(max_layer_surfaces) + " surface names");
        return;
      }
      // A name that is not found still adds its -1, which keeps later surfaces lined up with their
      // styles.
      for (std::size_t i = 0; i < a->size(); ++i)
        layer.surfaces.push_back(surface_index((*a)[i], path + ".surfaces[" + std::to_string(i) + "]"));
      layer.styles.resize(a->size());
      // Null both when styles is missing and when it is not an array. The next test tells the two
      // apart: missing is allowed and gives each surface the defaults.
      const toml::array* styles = t.get("styles") ? t.get("styles")->as_array() : nullptr;
      if (t.get("styles") && (!styles || styles->size() != a->size())) {
        r.fail(*t.get("styles"), path + ".styles: " + toml_value_text(*t.get("styles")) + " is not an array of " +
                                     std::to_string(a->size()) + " style tables, one for each surface");
      } else {
        // Reached only with no styles at all or with one for each surface, so (*styles)[i] stays
        // within the array.
        for (std::size_t i = 0; i < a->size(); ++i)
          style(styles ? (*styles)[i] : static_cast<const toml::node&>(none),
                path + ".styles[" + std::to_string(i) + "]", layer.styles[i]);
      }
    } else {
      r.fail(t, path + " names no 'surface' (or array of 'surfaces') to draw");
    }
    if (const toml::node* n = t.get("files")) files_name(*n, path + ".files", layer.files);
    if (const toml::node* n = t.get("frame")) r.color(*n, path + ".frame", true, layer.frame_color);
  }

  void intersection(const toml::table& t, const std::string& path, SceneLayer& layer) {
    const toml::node* two = t.get("surfaces");
    const toml::array* a = two ? two->as_array() : nullptr;
    if (!a || a->size() != 2) {
      if (two)
        r.fail(*two, path + ".surfaces: " + toml_value_text(*two) + " is not an array of 2 surface names");
      else
        r.fail(t, path + " names no 'surfaces' (two) to intersect");
      return;
    }
    // Both names are looked up even if the first fails, so two wrong names give two faults.
    layer.surfaces = {surface_index((*a)[0], path + ".surfaces[0]"), surface_index((*a)[1], path + ".surfaces[1]")};
    // The first surface's ranges are the starting rectangle, skipped when its index is -1.
    if (layer.surfaces[0] >= 0) {
      const SceneSurface& first = scene->surfaces[static_cast<std::size_t>(layer.surfaces[0])];
      layer.u_min = first.u_min, layer.u_max = first.u_max, layer.v_min = first.v_min, layer.v_max = first.v_max;
    }
    // u and v override that rectangle one by one. If the first surface has u 0 to 6 and v 0 to 1,
    // a layer with u = [0, 3] alone gets 0 to 3 by 0 to 1.
    if (const toml::node* n = t.get("u")) range(*n, path + ".u", layer.u_min, layer.u_max);
    if (const toml::node* n = t.get("v")) range(*n, path + ".v", layer.v_min, layer.v_max);
    // True only when the layer gives neither key; one of them is enough to clear it.
    layer.own_rectangles = !t.get("u") && !t.get("v");
    if (const toml::node* n = t.get("start")) {
      Real s[3] = {};
      if (r.numbers(*n, path + ".start", 3, s)) layer.start = {s[0], s[1], s[2]};
      layer.has_start = true;
    }
  }

  // The loops of the layer's drawing must advance and end in reasonable time.
  void check_sampling(const toml::table& t, const std::string& path, const SceneLayer& layer) {
    // The layer's own values win over the view's, so the view must have been read before any
    // layer.
    const Real steps_u = layer.has_steps ? layer.steps_u : scene->view.steps_u;
    const Real steps_v = layer.has_steps ? layer.steps_v : scene->view.steps_v;
    const Real sample = layer.has_sample_step ? layer.sample_step : scene->view.sample_step;
    // Reports and returns false when a step is lost to rounding. Callers stop at the first false,
    // so a layer gets one sampling fault rather than a string of related ones.
    auto check = [&](Real low, Real high, Real step, const char* what, const std::string& of) {
      if (!advances(low, high, step)) {
        r.fail(t, path + ": the " + what + " is too small for the range [" + std::to_string(double(low)) +
                      ", " + std::to_string(double(high)) + "] of " + of + ": the stepping would not advance");
        return false;
      }
      return true;
    };
    for (const int index : layer.surfaces) {
      // A -1 was reported when the name was looked up, and there is no surface to measure.
      if (index < 0) return;
      const SceneSurface& s = scene->surfaces[static_cast<std::size_t>(index)];
      const std::string of = "surface '" + s.name + "'";
      // The grid step is the range over the step count: 0 to 6 in 24 steps gives 0.25. For a
      // descending range it is negative, which advances() allows for.
      if (!check(s.u_min, s.u_max, (s.u_max - s.u_min) / steps_u, "grid step", of) ||
          !check(s.v_min, s.v_max, (s.v_max - s.v_min) / steps_v, "grid step", of))
        return;
      // Of the layers that name surfaces here, shaded ones are held only to the grid step, and an
      // intersection has its sampling checked after the loop.
      if (layer.kind != LayerKind::wire) continue;
      if (!check(s.u_min, s.u_max, sample, "sample_step", of) || !check(s.v_min, s.v_max, sample, "sample_step", of))
        return;
      const Real longest = std::fmax(std::fabs(s.u_max - s.u_min), std::fabs(s.v_max - s.v_min));
      // Judged by the longer side: a range of length 20 sampled at 0.000001 needs 20,000,000
      // samples and is refused, as the limit is 10,000,000.
      if (longest / sample > max_curve_samples) {
        r.fail(t, path + ": sample_step is too fine for " + of + " (more than 10000000 samples a curve)");
        return;
      }
    }
    if (layer.kind == LayerKind::intersection) {
      // The intersection is checked at twice the sample step: 0.01 gives a scan step of 0.02, so a
      // side of length 6 takes about 300 solves.
      const Real scan = 2.0 * sample;
      const std::string of = "the intersection";
      if (!check(layer.u_min, layer.u_max, (layer.u_max - layer.u_min) / steps_u, "grid step", of) ||
          !check(layer.v_min, layer.v_max, (layer.v_max - layer.v_min) / steps_v, "grid step", of) ||
          !check(layer.u_min, layer.u_max, scan, "sample_step", of) ||
          !check(layer.v_min, layer.v_max, scan, "sample_step", of))
        return;
      const Real longest = std::fmax(std::fabs(layer.u_max - layer.u_min), std::fabs(layer.v_max - layer.v_min));
      if (longest / scan > max_curve_samples) {
        r.fail(t, path + ": sample_step is too fine for the intersection (more than 10000000 solves a pass)");
        return;
      }
    }
    // Last, because the paths above return early: an index of -1 or a step that does not advance
    // never gets as far as the work estimate.
    work_within_budget(t, path, layer);
  }

  void work_within_budget(const toml::table& t, const std::string& path, const SceneLayer& layer) {
    const LayerWork work = layer_work(*scene, layer);
    // A layer exactly at the limit passes.
    if (work.samples <= max_layer_samples) return;
    char figures[160];
    // Printed without decimals, since to_string would add six, and snprintf cuts the text to the
    // buffer if it is ever longer.
    std::snprintf(figures, sizeof figures, "%.0f samples; at most %.0f", work.samples, max_layer_samples);
    r.fail(t, path + ": too much work for one layer (" + figures + "): fewer steps or a coarser sample_step");
  }

  void layer(const toml::node& node, std::size_t index) {
    // Counted from 0, so the first [[layers]] entry is layers[0] in messages.
    const std::string path = "layers[" + std::to_string(index) + "]";
    const toml::table* t = node.as_table();
    if (!t) {
      r.fail(node, path + ": " + toml_value_text(node) + " is not a table ([[layers]])");
      return;
    }
    SceneLayer layer;
    // Kept in the record so that the layer's position in the text is still known once the table is
    // gone.
    layer.where = r.place(node);
    const toml::node* kind_node = t->get("kind");
    std::string kind;
    // The kind decides which keys are legal, so without it nothing else in the layer can be
    // checked and the layer is dropped.
    if (!kind_node) {
      r.fail(node, path + " has no 'kind' (shaded, wire, intersection, axes or point)");
      return;
    }
    if (!r.text(*kind_node, path + ".kind", kind)) return;
    const std::initializer_list<std::string_view> place_keys = {"kind", "center", "steps", "sample_step"};
    // Joins the shared keys with those of the kind. With figure set, a wire layer may have kind,
    // center, steps, sample_step, surface, color, hidden and width; a shaded layer gets no width.
    auto keys = [&](std::initializer_list<std::string_view> own) {
      std::vector<std::string_view> all(place_keys);
      all.insert(all.end(), own.begin(), own.end());
      if (figure && kind != "shaded") all.push_back("width");
      r.known_keys(*t, (kind == "intersection" || kind == "axes" ? "an " : "a ") + kind + " layer", all);
    };
    if (kind == "shaded") {
      layer.kind = LayerKind::shaded;
      keys({"surface", "surfaces", "style", "styles", "files", "frame"});
      shaded(*t, path, layer);
    } else if (kind == "wire") {
      layer.kind = LayerKind::wire;
      keys({"surface", "color", "hidden"});
      if (const toml::node* n = t->get("surface"))
        layer.surfaces = {surface_index(*n, path + ".surface")};
      else
        r.fail(node, path + " names no 'surface' to draw");
    } else if (kind == "intersection") {
      layer.kind = LayerKind::intersection;
      keys({"surfaces", "u", "v", "start", "color", "hidden"});
      intersection(*t, path, layer);
    } else if (kind == "axes") {
      layer.kind = LayerKind::axes;
      keys({"length", "color", "label_color"});
      // The axes' own default colour, set before the shared color key is read below so that a
      // given colour replaces it.
      layer.color = 15;
      if (const toml::node* n = t->get("length"))
        r.word(*n, path + ".length", -32768, 32767, layer.axis_length);
      else
        r.fail(node, path + " has no 'length'");
      // With figure set, colours are not read by r.color here; the same goes for color below. Both
      // keys stay legal in either case.
      if (const toml::node* n = t->get("label_color"); n && !figure)
        r.color(*n, path + ".label_color", false, layer.label_color);
    } else if (kind == "point") {
      layer.kind = LayerKind::point;
      keys({"x", "y", "z", "color", "hidden"});
      Real* xyz[3] = {&layer.point.x, &layer.point.y, &layer.point.z};
      const char* names[3] = {"x", "y", "z"};
      // A coordinate left out is not a fault: it keeps the default in layer.point.
      for (int i = 0; i < 3; ++i)
        if (const toml::node* n = t->get(names[i])) r.number(*n, path + "." + names[i], *xyz[i]);
    } else {
      r.fail(*kind_node, "unknown layer kind '" + kind + "' (known: shaded, wire, intersection, axes, point)");
      return;
    }
    if (layer.kind != LayerKind::shaded && !figure)
      if (const toml::node* n = t->get("color")) r.color(*n, path + ".color", false, layer.color);
    // Shaded and axes layers have no hidden in their key lists, so the value is not read for them.
    if (const toml::node* n = t->get("hidden"); n && layer.kind != LayerKind::shaded && layer.kind != LayerKind::axes) {
      if (const auto* b = n->as_boolean())
        layer.hidden = b->get();
      else
        r.fail(*n, path + ".hidden: " + toml_value_text(*n) + " is not true or false");
    }
    if (const toml::node* n = t->get("center")) {
      Real c[2] = {};
      // The comma operators put all three assignments under the one if, so has_center is never set
      // without both coordinates.
      if (r.numbers(*n, path + ".center", 2, c)) layer.has_center = true, layer.center_x = c[0], layer.center_y = c[1];
    }
    if (const toml::node* n = t->get("steps")) {
      // Start from 1, a legal count, so neither field depends on what steps_pair leaves behind
      // when it refuses a value.
      layer.steps_u = layer.steps_v = 1;
      // steps_pair returns nothing, so the number of errors tells whether it succeeded. steps =
      // [20, 0] adds one, has_steps stays false, and check_sampling uses the view's steps instead.
      const std::size_t before = r.errors->size();
      steps_pair(*n, path + ".steps", layer.steps_u, layer.steps_v);
      layer.has_steps = r.errors->size() == before;
    }
    if (const toml::node* n = t->get("sample_step")) {
      // 0 marks "not read", as positive() stores only values above 0. A refused value leaves the 0
      // and the view's sample_step applies.
      layer.sample_step = 0;
      positive(*n, path + ".sample_step", layer.sample_step);
      layer.has_sample_step = layer.sample_step > 0;
    }
    // Has to follow the steps and sample_step keys above, whose flags choose between the layer's
    // values and the view's.
    check_sampling(*t, path, layer);
    compile_figure_layer(r, *t, path, figure, layer);
    // Stored even after faults in its keys; the scene as a whole is then refused by the error
    // count.
    scene->layers.push_back(std::move(layer));
  }

  void output(const toml::table& t) {
    r.known_keys(t, "[output]", {"image", "png", "png_scale", "renderer"});
    SceneOutput& o = scene->output;
    if (const toml::node* n = t.get("image")) files_name(*n, "output.image", o.image);
    if (const toml::node* n = t.get("png")) {
      if (r.text(*n, "output.png", o.png) && o.png.empty()) r.fail(*n, "output.png: '' names no file");
      // A refused name is cleared, so o.png never holds a path that output_name() turned down.
      if (!output_name(*n, "output.png", o.png)) o.png.clear();
    }
    if (const toml::node* n = t.get("png_scale")) {
      Real scale = 1;
      // Read as a Real and cast once it has passed the bounds; otherwise o.png_scale keeps its
      // default.
      if (r.whole(*n, "output.png_scale", 1, png_scale_limit, scale)) o.png_scale = static_cast<int>(scale);
    }
  }

  // Null means "nothing to read", for two reasons: the key is missing, which is allowed and
  // silent, or it is not a table, which is reported here. Callers need not tell them apart.
  const toml::table* table_at(const toml::table& root, const char* key, const char* what) {
    const toml::node* n = root.get(key);
    if (!n) return nullptr;
    if (!n->is_table()) {
      r.fail(*n, std::string(key) + ": " + toml_value_text(*n) + " is not a table (" + what + ")");
      return nullptr;
    }
    return n->as_table();
  }

  void all(const toml::table& root) {
    r.known_keys(root, "", {"view", "constants", "surfaces", "layers", "output", "animation", "figure"});
    // Settled before any layer is read, because layer() uses it to choose the legal keys and
    // whether to read colours.
    figure = scene_renderer_of(root) == SceneRenderer::figure;
    // This order matters: constants come first because later values may be formulas that use them,
    // and the view and the surfaces come before the layers, which fall back on the view's steps
    // and look surfaces up by name.
    if (const toml::table* t = table_at(root, "constants", "[constants]")) constants(*t);
    if (const toml::table* t = table_at(root, "view", "[view]")) view(*t);
    if (const toml::table* t = table_at(root, "surfaces", "[surfaces.NAME]")) surfaces(*t);
    if (const toml::node* n = root.get("layers")) {
      if (const toml::array* a = n->as_array()) {
        for (std::size_t i = 0; i < a->size(); ++i) layer((*a)[i], i);
      } else {
        r.fail(*n, "layers: " + toml_value_text(*n) + " is not an array of tables ([[layers]])");
      }
    }
    if (const toml::table* t = table_at(root, "output", "[output]")) output(*t);
    // Called whether or not there is a [figure] table, and after the layers and the output have
    // been filled in.
    compile_figure_table(r, root, *scene);
    // Needs the finished constants, since each sweep is matched against their names.
    if (const toml::table* t = table_at(root, "animation", "[animation]"))
      read_scene_animation(r, *t, scene->constants, scene->animation);
  }
};

}  // namespace

// An empty result means the name is fine; anything else is the rest of a sentence that the caller
// puts after the key's path.
std::string scene_file_name_problem(const std::string& name) {
  if (name.empty()) return "must not be empty";
  const std::size_t slash = name.rfind('/');
  // Compares the first '.' with the last '/'. In "out.d/fig" the dot at 3 is before the slash at
  // 5, so it is refused; "out/fig.1" has them at 7 and 3 and passes. With no dot, find gives npos,
  // the largest value, and the test is false.
  if (slash != std::string::npos && name.find('.') < slash)
    return "'" + name + "' has a '.' in its directory part, where the file-name rule would cut it";
  if (name.back() == '/') return "'" + name + "' names a directory, not a file";
  // The derived name is thrown away: the call is made only to learn whether the name with its
  // 4-character ending fits the buffer.
  char derived[file_name_capacity];
  if (!derive_file_name(name.c_str(), ".DAT", derived))
    return "'" + name + "' is too long for a file name (at most 75 characters before its first '.', 79 in all)";
  return "";
}

bool compile_scene_table(const toml::table& table, const std::string& display_name, Scene& scene,
                         std::vector<std::string>& errors) {
  // errors may already hold entries from the caller, so success means that none were added, not
  // that the list is empty.
  const std::size_t before = errors.size();
  // Clears whatever the caller's scene held. After a false result it holds a partly filled scene,
  // not the old one.
  scene = Scene{};
  scene.name = display_name;
  Compiler c;
  c.r.name = display_name;
  // r writes straight into the caller's list. It must be set before all() runs, as layer() also
  // reads the list's size through it.
  c.r.errors = &errors;
  c.scene = &scene;
  c.all(table);
  return errors.size() == before;
}

}  // namespace surfkit
