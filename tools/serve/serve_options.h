// serve_options.h: surfkit serve's command line, shared by the surfkit command
// (which checks it and hands it on) and surfkit-serve (which serves).
#ifndef SURFKIT_TOOLS_SERVE_OPTIONS_H
#define SURFKIT_TOOLS_SERVE_OPTIONS_H

#include <string>
#include <vector>

#include <CLI/CLI.hpp>

namespace surfkit_command {

// The server program's file name, looked for beside the surfkit command.
inline constexpr const char* serve_program_name = "surfkit-serve";

struct ServeOptions {
  std::string scene;
  std::vector<std::string> sets;
  std::string view;
  int threads = 0;
  int port = 0;
  std::string host = "127.0.0.1";
};

// The serve subcommand and its options, filled into options when parsed.
CLI::App* add_serve_options(CLI::App& surfkit, ServeOptions& options);

}  // namespace surfkit_command

#endif
