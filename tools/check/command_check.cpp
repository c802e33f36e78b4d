// command_check.cpp: surfkit check SCENE.toml: reads and compiles, draws nothing
// but what compares each intersection layer's start with the search (headless).
#include <surfkit/platform/graphics.h>
#include <surfkit/scene/scene_curve.h>
#include "tools/common/command.h"

#include <cstdio>

namespace surfkit_command {

namespace {

// Adds the check subcommand, which either prints the scene back as text or loads it and reports on
// it. Parsing fills a shared Options, and the returned callable reads it later. On the reporting
// path the scene is loaded first, then each layer's estimated work is printed, and only then does
// headless graphics start for the curve comparison. Reports go to standard error, leaving standard
// output to the printed scene. A scene that fails to load gives status 2.
const char* kind_name(surfkit::LayerKind kind) {
  switch (kind) {
    case surfkit::LayerKind::shaded: return "shaded";
    case surfkit::LayerKind::wire: return "wire";
    case surfkit::LayerKind::intersection: return "intersection";
    case surfkit::LayerKind::axes: return "axes";
    case surfkit::LayerKind::point: return "point";
  }
  // Reached only for a value outside the listed kinds. A new LayerKind needs a case above, or its
  // report line shows no kind.
  return "";
}

// Each layer's work on standard error, so that a scene that would run for long
// or fill the disk is seen before it is drawn; a warning above the size.
void report_work(const surfkit::Scene& scene) {
  for (std::size_t i = 0; i < scene.layers.size(); ++i) {
    const surfkit::SceneLayer& layer = scene.layers[i];
    const surfkit::LayerWork work = surfkit::layer_work(scene, layer);
    char line[256];
    if (layer.kind == surfkit::LayerKind::shaded)
      std::snprintf(line, sizeof line, "layers[%zu] at %s, shaded: %.0f patches, a patch file of %.0f bytes, %.0f samples",
                    i, layer.where.c_str(), work.patches, work.file_bytes, work.samples);
    else
      std::snprintf(line, sizeof line, "layers[%zu] at %s, %s: %.0f samples", i, layer.where.c_str(),
                    kind_name(layer.kind), work.samples);
    complain(exit_done, line);
    // The size is tested for every kind, though only a shaded layer's line above shows it. GB
    // means 1e9 bytes here, so 2.5e9 bytes print as 2.5 GB.
    if (work.file_bytes > surfkit::layer_warning_bytes) {
      std::snprintf(line, sizeof line, "warning: layers[%zu] writes a patch file of %.1f GB (more than %.0f GB)", i,
                    work.file_bytes / 1e9, surfkit::layer_warning_bytes / 1e9);
      complain(exit_done, line);
    }
  }
}

}  // namespace

Subcommand add_check_command(CLI::App& surfkit) {
  struct Options {
    std::string scene;
    std::vector<std::string> sets;
    std::string view;
    bool print = false;
  };
  // The parser keeps references to these fields and writes them after this function has returned,
  // so the callable holds a share that keeps them alive.
  auto options = std::make_shared<Options>();
  CLI::App* app = surfkit.add_subcommand("check", "Read and compile a scene, reporting every error, and each intersection layer's branches; draw nothing");
  app->add_option("scene", options->scene, "The scene file (TOML)")->required();
  add_set_option(app, options->sets);
  add_view_option(app, options->view);
  app->add_flag("--print", options->print,
                "Print the scene as it is read, every key written with its value (TOML that renders the same); "
                "standard output holds only that");
  return {app, [options] {
            const surfkit::SceneInput input{options->sets, options->view};
            if (options->print) {
              std::string text;
              std::vector<std::string> errors;
              if (!surfkit::scene_text_with_defaults(options->scene, input, text, errors)) {
                for (const std::string& e : errors) complain(exit_usage, e);
                return exit_usage;
              }
              std::fwrite(text.data(), 1, text.size(), stdout);
              // Flushing before the status is chosen lets a failure to write buffered text end in
              // status 1; complain hands back the status it is given.
              return std::fflush(stdout) == 0 ? exit_done : complain(exit_failed, "cannot write the scene's text");
            }
            surfkit::Scene scene;
            if (const int status = load_scene_for_command(options->scene, input, scene)) return status;
            report_work(scene);
            start_graphics(false);
            // The account and the warnings inform; they leave the status 0.
            for (const std::string& line : surfkit::check_scene_curves(scene)) complain(exit_done, line);
            surfkit::closegraph();
            return exit_done;
          }};
}

}  // namespace surfkit_command
