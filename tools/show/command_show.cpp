// command_show.cpp: surfkit show SCENE.toml: the scene in a window, turned and
// zoomed with the mouse and the keys (tools/show/show_loop.h), every change drawn whole
// from the scene's layers: a screen scene on the 640x480 screen, a figure scene
// as a figure at the window's size (tools/show/show_picture.h). Where no window can be
// opened the scene is drawn headless and a key awaited. Only s writes files where
// the user is: the screen's shaded layers' files go to a private directory.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <surfkit/platform/graphics.h>
#include "tools/common/command.h"
#include "tools/show/show_loop.h"
#include "tools/show/show_picture.h"

namespace surfkit_command {

Subcommand add_show_command(CLI::App& surfkit) {
  struct Options {
    std::string scene;
    std::vector<std::string> sets;
    std::string view;
    int threads = 0;
    std::string frame_log;
  };
  auto options = std::make_shared<Options>();
  CLI::App* app = surfkit.add_subcommand(
      "show",
      "Draw a scene in a window (a figure scene as a figure of the window's size): drag to turn it, arrows turn "
      "5 degrees, wheel or +/- zoom, Page Up/Down move the eye, Home or r restore, s saves NAME-N.png/.toml "
      "here (a screen scene also NAME-N.IMG), q or Escape ends");
  app->add_option("scene", options->scene, "The scene file (TOML)")->required();
  add_set_option(app, options->sets);
  add_view_option(app, options->view);
  app->add_option("--threads", options->threads, "Worker threads (default 0: every CPU the process may use)")
      ->check(thread_count());
  app->add_option("--frame-log", options->frame_log, "Append a line per frame drawn (its view and time) to FILE");
  return {app, [options] {
            surfkit::Scene scene;
            if (const int status = load_scene_for_command(options->scene, {options->sets, options->view}, scene))
              return status;
            surfkit::RenderOptions render;
            render.private_files = true;
            render.threads = options->threads;
            if (const surfkit::Status usable = surfkit::check_scene_outputs(scene, render); !usable)
              return complain(exit_usage, usable.message());
            ShowSession session;
            if (!options->frame_log.empty()) {
              session.frame_log = std::fopen(options->frame_log.c_str(), "a");
              if (session.frame_log == nullptr)
                return complain(exit_failed, "show: cannot open " + options->frame_log + ": " + std::strerror(errno));
            }
            session.name = show_name(options->scene);
            const surfkit::SceneView own = scene.view;
            session.view = held_view(scene);

            surfkit::set_window_title(session.name.c_str());
            ShowPicture picture;
            if (scene.output.renderer == surfkit::SceneRenderer::figure) {
              start_graphics(true);  // only to open the window: the figure is shown in place of the screen
              picture = figure_picture(scene, options->threads);
            } else {
              picture.draw = [&](const ShownView& view, FrameQuality) -> DrawnFrame {
                start_graphics(true);  // a cleared screen; an open window stays open
                scene.view = own;
                if (surfkit::Status laid = surfkit::apply_view_override(scene, view_override(view)); !laid)
                  return {laid.message()};
                const surfkit::Status drawn = surfkit::render_scene(scene, render);
                return {drawn.message()};
              };
              picture.save = save_screen_picture;
            }
            const int status = run_show(session, picture);
            surfkit::closegraph();
            if (session.frame_log) std::fclose(session.frame_log);
            return status;
          }};
}

}  // namespace surfkit_command
