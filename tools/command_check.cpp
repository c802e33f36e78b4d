// command_check.cpp: surfkit check SCENE.toml: reads and compiles, draws nothing.
#include "tools/command.h"

namespace surfkit_command {

Subcommand add_check_command(CLI::App& surfkit) {
  struct Options {
    std::string scene;
    std::vector<std::string> sets;
    std::string view;
  };
  auto options = std::make_shared<Options>();
  CLI::App* app = surfkit.add_subcommand("check", "Read and compile a scene, reporting every error; draw nothing");
  app->add_option("scene", options->scene, "The scene file (TOML)")->required();
  app->add_option("--set", options->sets, "Override a value by its TOML key path, as in view.scale=30 (repeatable)")
      ->expected(1)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
  app->add_option("--view", options->view, "Lay the [view] table of this file over the scene's");
  return {app, [options] {
            surfkit::Scene scene;
            return load_scene_for_command(options->scene, {options->sets, options->view}, scene);
          }};
}

}  // namespace surfkit_command
