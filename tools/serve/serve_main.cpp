// serve_main.cpp: surfkit-serve, the program `surfkit serve` becomes: it takes
// the surfkit command line (surfkit serve SCENE.toml ...), serves the scene
// (web/web_server.h), prints the page's address on standard output, flushed at
// once, and serves until SIGINT or SIGTERM. Only this program links the web
// server's libraries.
#include <signal.h>

#include <cstdio>

#include <surfkit/web/web_server.h>
#include "tools/common/command.h"
#include "tools/serve/serve_options.h"

using namespace surfkit_command;

namespace {

int serve(const ServeOptions& options) {
  surfkit::Scene scene;
  if (const int status = load_scene_for_command(options.scene, {options.sets, options.view}, scene)) return status;
  // Blocked before any thread starts, so that every thread inherits the mask and
  // the signals wait here for sigwait.
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGINT);
  sigaddset(&stop, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stop, nullptr);
  signal(SIGPIPE, SIG_IGN);  // a reader of the address that went away ends nothing

  surfkit::WebServerOptions serve;
  serve.host = options.host;
  serve.port = options.port;
  serve.threads = options.threads;
  surfkit::WebServerHandle server;
  if (surfkit::Status started = surfkit::start_web_server(scene, serve, server); !started)
    return complain(exit_failed, started.message());
  std::printf("%s\n", surfkit::web_server_url(*server).c_str());
  std::fflush(stdout);
  int got = 0;
  sigwait(&stop, &got);
  server.reset();
  return exit_done;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App surfkit(surfkit_description, "surfkit");
  surfkit.require_subcommand(1);
  ServeOptions options;
  CLI::App* app = add_serve_options(surfkit, options);
  return run_command_line(surfkit, {{app, [&options] { return serve(options); }}}, argc, argv);
}
