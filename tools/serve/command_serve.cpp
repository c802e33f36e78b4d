// command_serve.cpp: surfkit serve SCENE.toml: the scene as a web page that
// turns, zooms and saves its view (web/web_server.h). The web server and the
// libraries it needs (cpp-httplib, OpenSSL, brotli) would cost every command
// milliseconds at start, so they live in a program of their own, surfkit-serve
// beside this one: surfkit checks the command line and becomes that program.
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "tools/common/command.h"
#include "tools/serve/serve_options.h"

namespace surfkit_command {

CLI::App* add_serve_options(CLI::App& surfkit, ServeOptions& options) {
  CLI::App* app = surfkit.add_subcommand(
      "serve",
      "Serve a scene as a web page: drag to turn it, wheel to zoom, Home to restore, buttons save the view. "
      "Prints the address to open (with its token) and serves until interrupted");
  app->add_option("scene", options.scene, "The scene file (TOML)")->required();
  app->add_option("--port", options.port, "The port (default 0: a free one)")->check(CLI::Range(0, 65535));
  app->add_option("--host", options.host, "The address to listen on (default 127.0.0.1: this machine only)");
  add_set_option(app, options.sets);
  add_view_option(app, options.view);
  app->add_option("--threads", options.threads, "Threads a picture is drawn on (default 0: every CPU)")
      ->check(thread_count());
  return app;
}

Subcommand add_serve_command(CLI::App& surfkit, char** argv) {
  auto options = std::make_shared<ServeOptions>();
  CLI::App* app = add_serve_options(surfkit, *options);
  return {app, [options, argv] {  // options lives as long as the parse that fills it
            // The server program is given the very command line this one was, and
            // parses it the same way; the process (and its id) stays the same.
            std::error_code failed;
            const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", failed);
            const std::filesystem::path server = self.parent_path() / serve_program_name;
            if (!failed) execv(server.c_str(), argv);
            const int reason = failed ? failed.value() : errno;
            return complain(exit_failed, "serve needs its server program " + server.string() + ": " +
                                             std::strerror(reason));
          }};
}

}  // namespace surfkit_command
