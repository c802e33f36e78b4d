// command_common.cpp: messages, scene loading and graphics start-up for the
// surfkit command's subcommands.
#include <cstdio>

#include <surfkit/platform/graphics.h>
#include "tools/command.h"

namespace surfkit_command {

// Gives the subcommands one way to report, load a scene, enter graphics and limit threads. Because
// complain returns the status it was given, a caller can print and return in one statement.
int complain(int status, const std::string& message) {
  std::fprintf(stderr, "surfkit: %s\n", message.c_str());
  return status;
}

int load_scene_for_command(const std::string& path, const surfkit::SceneInput& input, surfkit::Scene& scene) {
  std::vector<std::string> errors;
  if (surfkit::load_scene_file(path, input, scene, errors)) return exit_done;
  for (const std::string& e : errors) complain(exit_usage, e);
  return exit_usage;
}

void start_graphics(bool window_allowed) {
  // Set before initgraph, so that the permission is already in force when the driver is detected
  // and the screen opened.
  surfkit::set_window_allowed(window_allowed);
  int driver = surfkit::detect_driver, mode = 0;
  surfkit::initgraph(&driver, &mode, "");
}

CLI::Validator thread_count() {
  return CLI::Range(0, surfkit::render_thread_limit).description("0 (every CPU the process may use) or a count");
}

}  // namespace surfkit_command
