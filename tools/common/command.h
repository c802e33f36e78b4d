// command.h: what the surfkit command's subcommands share: exit statuses, the
// one-line messages, and how each subcommand joins the command line.
#ifndef SURFKIT_TOOLS_COMMAND_H
#define SURFKIT_TOOLS_COMMAND_H

#include <functional>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include <surfkit/scene/scene.h>

namespace surfkit_command {

constexpr int exit_done = 0;
constexpr int exit_failed = 1;  // a failure while running: a file could not be written, no window
constexpr int exit_usage = 2;   // a wrong command line or a faulty scene

// The command's description, heading its help.
extern const char* const surfkit_description;

// Prints "surfkit: MESSAGE" on standard error and returns status.
int complain(int status, const std::string& message);

// A subcommand: its part of the command line and what runs when it was chosen
// (after the whole line parsed).
struct Subcommand {
  CLI::App* app = nullptr;
  std::function<int()> run;
};

// One file each, so that one can be replaced without touching the others.
Subcommand add_render_command(CLI::App& surfkit);
Subcommand add_show_command(CLI::App& surfkit);
Subcommand add_check_command(CLI::App& surfkit);
Subcommand add_curve_command(CLI::App& surfkit);
Subcommand add_animate_command(CLI::App& surfkit);
Subcommand add_serve_command(CLI::App& surfkit, char** argv);  // argv: the whole command line
std::vector<Subcommand> add_image_commands(CLI::App& surfkit);  // png, show-image

// Parses the command line and runs the chosen subcommand: help on standard
// output, a usage error as one line; returns the exit status.
int run_command_line(CLI::App& surfkit, const std::vector<Subcommand>& subcommands, int argc, char** argv);

// Reads and compiles the scene at path, printing every error; exit_done, or
// exit_usage when the scene is faulty or cannot be read.
int load_scene_for_command(const std::string& path, const surfkit::SceneInput& input, surfkit::Scene& scene);

// Graphics mode on a cleared screen; a window only where allowed and possible.
void start_graphics(bool window_allowed);

// "WIDTHxHEIGHT", each from 16 to 8192, into width and height; false when not.
bool parse_figure_size(const std::string& text, int& width, int& height);

// The threads option's check: 0 (every CPU) or a count up to the toolkit's limit.
CLI::Validator thread_count();

// The options that lay values over a scene, alike in every subcommand that
// reads one: --set KEY=VALUE (repeatable) and --view FILE.
void add_set_option(CLI::App* app, std::vector<std::string>& sets);
void add_view_option(CLI::App* app, std::string& view);

}  // namespace surfkit_command

#endif
