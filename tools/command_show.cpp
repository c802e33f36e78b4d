// command_show.cpp: surfkit show SCENE.toml: the scene in a window, turned and
// zoomed with the mouse and the keys (tools/show_loop.h), every change drawn whole
// from the scene's layers. Where no window can be opened the scene is drawn on
// the headless screen and a key awaited. Only s writes files where the user is:
// the frames' shaded layers' files go to a private directory.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <surfkit/platform/graphics.h>
#include "tools/command.h"
#include "tools/show_loop.h"

namespace surfkit_command {

namespace {

bool is_double(surfkit::Real x) { return surfkit::Real(static_cast<double>(x)) == x; }

// The scene's view as the show holds it: in doubles, each marked whether it is one.
ShownView held_view(const surfkit::SceneView& own) {
  const double direction[3] = {static_cast<double>(own.direction.x), static_cast<double>(own.direction.y),
                               static_cast<double>(own.direction.z)};
  ShownView view = start_view(direction, static_cast<double>(own.scale), static_cast<double>(own.eye_distance),
                              static_cast<double>(own.plane_distance));
  view.direction_exact = is_double(own.direction.x) && is_double(own.direction.y) && is_double(own.direction.z);
  view.scale_exact = is_double(own.scale);
  view.eye_distance_exact = is_double(own.eye_distance);
  view.scene_classic = own.camera == surfkit::CameraKind::classic;
  return view;
}

// What of the view shown replaces the scene's: only what the controls changed, so
// that an unchanged view draws with the scene's own numbers.
surfkit::ViewOverride view_override(const ShownView& view) {
  surfkit::ViewOverride o;
  o.has_direction = view.turned;
  o.direction = {view.direction[0], view.direction[1], view.direction[2]};
  o.has_scale = view.zoom_steps != 0;
  o.scale = view.scale;
  o.has_eye_distance = view.eye_steps != 0;
  o.eye_distance = view.eye_distance;
  // A turned view has unit, orthogonal axes whatever camera the scene asked for.
  o.has_camera = view.turned;
  o.camera = surfkit::CameraKind::square;
  return o;
}

}  // namespace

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
      "Draw a scene in a window: drag to turn it, arrows turn 5 degrees, wheel or +/- zoom, Page Up/Down move "
      "the eye, Home or r restore, s saves NAME-N.IMG/.png/.toml here, q or Escape ends");
  app->add_option("scene", options->scene, "The scene file (TOML)")->required();
  app->add_option("--set", options->sets, "Override a value by its TOML key path, as in view.scale=30 (repeatable)")
      ->expected(1)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
  app->add_option("--view", options->view, "Lay the [view] table of this file over the scene's");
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
            if (const std::string problem = surfkit::check_scene_outputs(scene, render); !problem.empty())
              return complain(exit_usage, problem);
            ShowSession session;
            if (!options->frame_log.empty()) {
              session.frame_log = std::fopen(options->frame_log.c_str(), "a");
              if (session.frame_log == nullptr)
                return complain(exit_failed, "show: cannot open " + options->frame_log + ": " + std::strerror(errno));
            }
            session.name = show_name(options->scene);
            const surfkit::SceneView own = scene.view;
            session.view = held_view(own);

            surfkit::set_window_title(session.name.c_str());
            const int status = run_show(session, [&](const ShownView& view) -> std::string {
              start_graphics(true);  // a cleared screen; an open window stays open
              scene.view = own;
              if (std::string problem = surfkit::apply_view_override(scene, view_override(view)); !problem.empty())
                return problem;
              const surfkit::SceneStatus drawn = surfkit::render_scene(scene, render);
              return drawn.ok ? std::string() : drawn.message;
            });
            surfkit::closegraph();
            if (session.frame_log) std::fclose(session.frame_log);
            return status;
          }};
}

}  // namespace surfkit_command
