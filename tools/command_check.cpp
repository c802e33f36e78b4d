// command_check.cpp: surfkit check SCENE.toml: reads and compiles, draws nothing
// but what compares each intersection layer's start with the search (headless).
#include <surfkit/platform/graphics.h>
#include <surfkit/scene/scene_curve.h>
#include "tools/command.h"

#include <cstdio>

namespace surfkit_command {

// Adds the check subcommand, whose callable runs only after parsing has filled the shared Options.
// With --print it writes the scene's text and stops there, without loading a Scene or starting
// graphics. Otherwise it loads the scene, enters headless graphics, prints the lines of the curve
// check and closes graphics again.
Subcommand add_check_command(CLI::App& surfkit) {
  struct Options {
    std::string scene;
    std::vector<std::string> sets;
    std::string view;
    bool print = false;
  };
  auto options = std::make_shared<Options>();
  CLI::App* app = surfkit.add_subcommand("check", "Read and compile a scene, reporting every error, and each intersection layer's branches; draw nothing");
  app->add_option("scene", options->scene, "The scene file (TOML)")->required();
  // One value per --set, with repeats collected in order. Without expected(1) a vector option
  // takes several values, so in "--set view.scale=30 a.toml" it could swallow the scene's path.
  app->add_option("--set", options->sets, "Override a value by its TOML key path, as in view.scale=30 (repeatable)")
      ->expected(1)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
  app->add_option("--view", options->view, "Lay the [view] table of this file over the scene's");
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
              return std::fflush(stdout) == 0 ? exit_done : complain(exit_failed, "cannot write the scene's text");
            }
            surfkit::Scene scene;
            // exit_done is 0, so any nonzero status means the errors are already printed and the
            // command ends before graphics starts.
            if (const int status = load_scene_for_command(options->scene, input, scene))
              return status;
            start_graphics(false);
            // The account and the warnings inform; they leave the status 0.
            for (const std::string& line : surfkit::check_scene_curves(scene)) complain(exit_done, line);
            surfkit::closegraph();
            return exit_done;
          }};
}

}  // namespace surfkit_command
