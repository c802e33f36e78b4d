// command_curve.cpp: surfkit curve SCENE.toml -o FILE: every branch of one
// intersection layer's curve, found by the search, written as CSV or JSON.
#include <surfkit/scene/scene_curve.h>
#include "tools/common/command.h"

namespace surfkit_command {

namespace {

// Adds the curve subcommand, which searches one intersection layer for its whole curve and saves
// the points. The parser fills Options, which the callable shares, and run then works in stages:
// load the scene, find the layer, check the output, search, report, save. Faults found before the
// search give status 2, and a failed save gives 1.
struct Options {
  std::string scene;
  std::string output;
  int layer = 0;
  std::vector<std::string> sets;
  std::string view;
  bool quiet = false;
};

int run(const Options& options) {
  surfkit::Scene scene;
  if (const int status = load_scene_for_command(options.scene, {options.sets, options.view}, scene)) return status;
  // Turns a count among intersection layers into an index into scene.layers; a negative result
  // means there is no such layer and must be caught before the cast below.
  const int index = surfkit::intersection_layer_index(scene, options.layer);
  if (index < 0)
    return complain(exit_usage, scene.name + ": there is no intersection layer " + std::to_string(options.layer) +
                                    " (they are counted from 0)");
  // Checked before the search, so that an unusable output is refused without that work.
  if (surfkit::Status s = surfkit::check_curve_file(options.output); !s) return complain(exit_usage, s.message());
  const surfkit::SceneLayer& layer = scene.layers[static_cast<std::size_t>(index)];
  const surfkit::IntersectionCurve curve = surfkit::search_layer_curve(scene, layer);
  // Goes to standard error, so it does not mix with CSV sent to standard output by "-o -".
  if (!options.quiet) complain(exit_done, surfkit::curve_report_line(scene, layer, &curve));
  if (surfkit::Status s = surfkit::save_curve(curve, options.output); !s) return complain(exit_failed, s.message());
  return exit_done;
}

}  // namespace

Subcommand add_curve_command(CLI::App& surfkit) {
  auto options = std::make_shared<Options>();
  CLI::App* app = surfkit.add_subcommand(
      "curve", "Find every branch of an intersection layer's curve and write its points as CSV or JSON");
  app->add_option("scene", options->scene, "The scene file (TOML)")->required();
  app->add_option("-o,--output", options->output, "FILE.csv, FILE.json, or - for CSV on standard output")->required();
  app->add_option("--layer", options->layer, "Which intersection layer, counted from 0 (default 0)")
      ->check(CLI::NonNegativeNumber);
  add_set_option(app, options->sets);
  add_view_option(app, options->view);
  app->add_flag("-q,--quiet", options->quiet, "Print no account of the curve on standard error");
  return {app, [options] { return run(*options); }};
}

}  // namespace surfkit_command
