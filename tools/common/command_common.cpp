// command_common.cpp: messages, scene loading and graphics start-up for the
// surfkit command's subcommands.
#include <cstdio>

#include <surfkit/platform/graphics.h>
#include "tools/common/command.h"

namespace surfkit_command {

// Holds what the subcommands share, from parsing the command line to the exit status.
// run_command_line parses first, which fills the options each subcommand registered, and then
// calls the chosen subcommand's callable. Those callables use the helpers here to load scenes,
// start graphics and report errors.
const char* const surfkit_description =
    "surfkit: draws parametric surfaces described in TOML scene files.\n"
    "Exit status: 0 done, 1 a failure while running, 2 a wrong command line or a faulty scene.";

int complain(int status, const std::string& message) {
  std::fprintf(stderr, "surfkit: %s\n", message.c_str());
  return status;
}

int run_command_line(CLI::App& surfkit, const std::vector<Subcommand>& subcommands, int argc, char** argv) {
  try {
    // CLI11 reports help requests as exceptions too, derived from ParseError. The two help
    // handlers must therefore come before the general one, or --help would end as a usage error.
    surfkit.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    std::fputs(surfkit.help().c_str(), stdout);
    return exit_done;
  } catch (const CLI::CallForAllHelp&) {
    std::fputs(surfkit.help("", CLI::AppFormatMode::All).c_str(), stdout);
    return exit_done;
  } catch (const CLI::ParseError& e) {
    // Names the subcommand already recognised, so that "surfkit curve" without its scene suggests
    // 'surfkit curve --help' rather than the general help.
    const std::vector<CLI::App*> chosen = surfkit.get_subcommands();
    const std::string where = chosen.empty() ? "surfkit" : "surfkit " + chosen.front()->get_name();
    return complain(exit_usage, std::string(e.what()) + " (try '" + where + " --help')");
  }
  for (const Subcommand& s : subcommands)
    if (surfkit.got_subcommand(s.app)) return s.run();
  return exit_usage;
}

int load_scene_for_command(const std::string& path, const surfkit::SceneInput& input, surfkit::Scene& scene) {
  std::vector<std::string> errors;
  if (surfkit::load_scene_file(path, input, scene, errors)) return exit_done;
  for (const std::string& e : errors) complain(exit_usage, e);
  return exit_usage;
}

void start_graphics(bool window_allowed) {
  surfkit::set_window_allowed(window_allowed);
  int driver = surfkit::detect_driver, mode = 0;
  surfkit::initgraph(&driver, &mode, "");
}

bool parse_figure_size(const std::string& text, int& width, int& height) {
  const std::size_t x = text.find('x');
  // Both sides need one to four characters: "640x480" has its x at 3 and three characters after
  // it. The digit test below also rejects signs, spaces and a second x, so stoi can neither throw
  // nor overflow.
  if (x == std::string::npos || x == 0 || x + 1 >= text.size() || x > 4 || text.size() - x - 1 > 4) return false;
  for (std::size_t k = 0; k < text.size(); ++k)
    if (k != x && (text[k] < '0' || text[k] > '9')) return false;
  width = std::stoi(text.substr(0, x));
  height = std::stoi(text.substr(x + 1));
  // Both outputs are already written when the range test fails, so a caller must go by the result
  // and not by the numbers.
  return width >= surfkit::figure_side_min && width <= surfkit::figure_side_limit &&
         height >= surfkit::figure_side_min && height <= surfkit::figure_side_limit;
}

CLI::Validator thread_count() {
  return CLI::Range(0, surfkit::render_thread_limit).description("0 (every CPU the process may use) or a count");
}

void add_set_option(CLI::App* app, std::vector<std::string>& sets) {
  app->add_option("--set", sets, "Override a value by its TOML key path, as in view.scale=30 (repeatable)")
      ->expected(1)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
}

void add_view_option(CLI::App* app, std::string& view) {
  app->add_option("--view", view, "Lay the [view] table of this file over the scene's");
}

}  // namespace surfkit_command
