// web_server.h: one scene served as a web page that turns, zooms and saves its
// view, every frame drawn by the figure renderer at the page's size.
//
//   WebServerOptions options;                       // 127.0.0.1, a free port
//   WebServerHandle server;
//   if (Status s = start_web_server(scene, options, server); !s) ...s.message()...
//   std::puts(web_server_url(*server).c_str());     // http://127.0.0.1:P/?token=T
//   ...
//   server.reset();                                 // stops it, waiting for frames being drawn
//
// Every request must carry the server's token (?token=T, 32 hex digits from
// the system's random source) or is answered 403. The server opens no file the
// client names and writes none; it answers a bad request with a 4xx and goes
// on. The server runs on threads of its own, which block every signal.
#ifndef SURFKIT_WEB_WEB_SERVER_H
#define SURFKIT_WEB_WEB_SERVER_H

#include <memory>
#include <string>

#include <surfkit/platform/status.h>
#include <surfkit/scene/scene.h>

namespace surfkit {

struct WebServerOptions {
  std::string host = "127.0.0.1";  // the address bound; another opens the page to the network
  int port = 0;                    // 0: a free port chosen by the system
  int running_frames = 2;          // frames drawn at once (each on every CPU)
  int waiting_frames = 64;         // frames that may wait for a turn; more get 503
  int threads = 0;                 // threads a frame is drawn on; 0: every CPU
};

struct WebServer;  // the running server; deleting it stops it

struct WebServerDeleter {
  void operator()(WebServer* server) const;
};
using WebServerHandle = std::unique_ptr<WebServer, WebServerDeleter>;

// Whether this build of the library serves pages (it needs cpp-httplib at build
// time); without it start_web_server fails saying so.
bool web_server_available();

// Copies scene, binds and starts serving; the server is in server on success.
Status start_web_server(const Scene& scene, const WebServerOptions& options, WebServerHandle& server);

int web_server_port(const WebServer& server);
// "http://HOST:PORT/?token=T", the page to open.
std::string web_server_url(const WebServer& server);

// Stops answering, lets the frames being drawn finish and joins the threads;
// the deleter does the same. Safe to call more than once.
void stop_web_server(WebServer& server);

}  // namespace surfkit

#endif
