// surfkit_main.cpp: the surfkit command: scenes drawn from TOML files, and the
// image tool's actions. Quiet on success; each error one line on standard
// error, prefixed "surfkit: ". Exit status 0 done, 1 a failure while running,
// 2 a wrong command line or a faulty scene.
#include "tools/common/command.h"

using namespace surfkit_command;

int main(int argc, char** argv) {
  CLI::App surfkit(surfkit_description, "surfkit");
  surfkit.require_subcommand(1);
  std::vector<Subcommand> subcommands = {add_render_command(surfkit), add_show_command(surfkit),
                                         add_check_command(surfkit), add_curve_command(surfkit),
                                         add_animate_command(surfkit),
                                         add_serve_command(surfkit, argv)};
  for (Subcommand& s : add_image_commands(surfkit)) subcommands.push_back(std::move(s));
  return run_command_line(surfkit, subcommands, argc, argv);
}
