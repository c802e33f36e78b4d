// surfkit_main.cpp: the surfkit command: scenes drawn from TOML files, and the
// image tool's actions. Quiet on success; each error one line on standard
// error, prefixed "surfkit: ". Exit status 0 done, 1 a failure while running,
// 2 a wrong command line or a faulty scene.
#include "tools/common/command.h"

using namespace surfkit_command;

int main(int argc, char** argv) {
  CLI::App surfkit("surfkit: draws parametric surfaces described in TOML scene files.\n"
                   "Exit status: 0 done, 1 a failure while running, 2 a wrong command line or a faulty scene.",
                   "surfkit");
  surfkit.require_subcommand(1);
  std::vector<Subcommand> subcommands = {add_render_command(surfkit), add_show_command(surfkit),
                                         add_check_command(surfkit), add_curve_command(surfkit),
                                         add_animate_command(surfkit),
                                         add_serve_command(surfkit)};
  for (Subcommand& s : add_image_commands(surfkit)) subcommands.push_back(std::move(s));
  try {
    surfkit.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    std::fputs(surfkit.help().c_str(), stdout);
    return exit_done;
  } catch (const CLI::CallForAllHelp&) {
    std::fputs(surfkit.help("", CLI::AppFormatMode::All).c_str(), stdout);
    return exit_done;
  } catch (const CLI::ParseError& e) {
    const std::vector<CLI::App*> chosen = surfkit.get_subcommands();
    const std::string where = chosen.empty() ? "surfkit" : "surfkit " + chosen.front()->get_name();
    return complain(exit_usage, std::string(e.what()) + " (try '" + where + " --help')");
  }
  for (const Subcommand& s : subcommands)
    if (surfkit.got_subcommand(s.app)) return s.run();
  return exit_usage;
}
