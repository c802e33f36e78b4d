// command_show.cpp: surfkit show SCENE.toml: the scene drawn in a window (or on
// the headless screen where none can be opened), then a key awaited. It writes
// no file: the shaded layers' files go to a private directory.
#include <surfkit/platform/graphics.h>
#include "tools/command.h"

namespace surfkit_command {

Subcommand add_show_command(CLI::App& surfkit) {
  struct Options {
    std::string scene;
    std::vector<std::string> sets;
    std::string view;
    int threads = 0;
  };
  auto options = std::make_shared<Options>();
  CLI::App* app = surfkit.add_subcommand("show", "Draw a scene in a window and wait for a key; writes no file");
  app->add_option("scene", options->scene, "The scene file (TOML)")->required();
  app->add_option("--set", options->sets, "Override a value by its TOML key path, as in view.scale=30 (repeatable)")
      ->expected(1)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
  app->add_option("--view", options->view, "Lay the [view] table of this file over the scene's");
  app->add_option("--threads", options->threads, "Worker threads (default 0: every CPU the process may use)")
      ->check(thread_count());
  return {app, [options] {
            surfkit::Scene scene;
            if (const int status = load_scene_for_command(options->scene, {options->sets, options->view}, scene))
              return status;
            surfkit::RenderOptions render;
            render.private_files = true;
            render.threads = options->threads;
            if (const std::string problem = surfkit::check_scene_outputs(scene, render); !problem.empty())
              return complain(exit_usage, problem);
            start_graphics(true);
            const surfkit::SceneStatus drawn = surfkit::render_scene(scene, render);
            if (!drawn.ok) {
              surfkit::closegraph();
              return complain(exit_failed, drawn.message);
            }
            surfkit::getch();
            surfkit::closegraph();
            return exit_done;
          }};
}

}  // namespace surfkit_command
