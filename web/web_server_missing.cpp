// web_server_missing.cpp: the server's calls in a build without cpp-httplib.
#include <surfkit/web/web_server.h>

namespace surfkit {

// Lets callers link unchanged: starting clears the handle and fails, the other calls return fixed
// values or do nothing, and the empty struct gives the deleter a complete type to delete.
struct WebServer {};

bool web_server_available() { return false; }

Status start_web_server(const Scene&, const WebServerOptions&, WebServerHandle& server) {
  server.reset();
  return Status::failure("serving pages is not built in (cpp-httplib was not found at build time)");
}

int web_server_port(const WebServer&) { return 0; }
std::string web_server_url(const WebServer&) { return ""; }
void stop_web_server(WebServer&) {}
void WebServerDeleter::operator()(WebServer* server) const { delete server; }

}  // namespace surfkit
