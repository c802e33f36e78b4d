// command_serve.cpp: surfkit serve SCENE.toml: the scene as a web page that
// turns, zooms and saves its view (web/web_server.h). Prints the page's address
// on standard output, flushed at once, and serves until SIGINT or SIGTERM.
#include <signal.h>

#include <cstdio>

#include <surfkit/web/web_server.h>
#include "tools/common/command.h"

namespace surfkit_command {

Subcommand add_serve_command(CLI::App& surfkit) {
  struct Options {
    std::string scene;
    std::vector<std::string> sets;
    std::string view;
    int threads = 0;
    int port = 0;
    std::string host = "127.0.0.1";
  };
  auto options = std::make_shared<Options>();
  CLI::App* app = surfkit.add_subcommand(
      "serve",
      "Serve a scene as a web page: drag to turn it, wheel to zoom, Home to restore, buttons save the view. "
      "Prints the address to open (with its token) and serves until interrupted");
  app->add_option("scene", options->scene, "The scene file (TOML)")->required();
  app->add_option("--port", options->port, "The port (default 0: a free one)")->check(CLI::Range(0, 65535));
  app->add_option("--host", options->host, "The address to listen on (default 127.0.0.1: this machine only)");
  add_set_option(app, options->sets);
  add_view_option(app, options->view);
  app->add_option("--threads", options->threads, "Threads a picture is drawn on (default 0: every CPU)")
      ->check(thread_count());
  return {app, [options] {
            surfkit::Scene scene;
            if (const int status = load_scene_for_command(options->scene, {options->sets, options->view}, scene))
              return status;
            // Blocked before any thread starts, so that every thread inherits the
            // mask and the signals wait here for sigwait.
            sigset_t stop;
            sigemptyset(&stop);
            sigaddset(&stop, SIGINT);
            sigaddset(&stop, SIGTERM);
            pthread_sigmask(SIG_BLOCK, &stop, nullptr);
            signal(SIGPIPE, SIG_IGN);  // a reader of the address that went away ends nothing

            surfkit::WebServerOptions serve;
            serve.host = options->host;
            serve.port = options->port;
            serve.threads = options->threads;
            surfkit::WebServerHandle server;
            if (surfkit::Status started = surfkit::start_web_server(scene, serve, server); !started)
              return complain(exit_failed, started.message());
            std::printf("%s\n", surfkit::web_server_url(*server).c_str());
            std::fflush(stdout);
            int got = 0;
            sigwait(&stop, &got);
            server.reset();
            return exit_done;
          }};
}

}  // namespace surfkit_command
