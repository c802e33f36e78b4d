// web_server.cpp: the page's server on cpp-httplib: the token checked before
// anything else, then a few fixed routes; nothing is read from or written to
// a file while serving.
#include <surfkit/web/web_server.h>

#include <pthread.h>
#include <sys/socket.h>
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>

#include <httplib.h>

#include <surfkit/vector/vector_figure.h>
#include <surfkit/web/frame_gate.h>
#include <surfkit/web/web_frame.h>
#include <surfkit/web/web_page.h>
#include <surfkit/web/web_request.h>
#include <surfkit/web/web_token.h>

namespace surfkit {

struct WebServer {
  WebServer(const Scene& s, const WebServerOptions& o)
      : scene(s), options(o), gate(o.running_frames, o.waiting_frames) {}
  Scene scene;
  FigureWorld world;  // of scene, built once: every frame of the page is drawn over it
  WebServerOptions options;
  std::string token, url, name;
  int port = 0;
  FrameGate gate;
  httplib::Server http;
  std::thread listener;
  std::atomic<bool> listen_ended{false};
  std::once_flag stopped;
};

namespace {

// Small requests only: the page sends no body, and its query fits in a line.
constexpr std::size_t max_body_bytes = 1024;
// A browser holds connections open; a short keep-alive lets a stop finish soon.
constexpr time_t keep_alive_seconds = 1;
// Threads answering connections: besides the frames' own, a few for the page's files.
constexpr int spare_connection_threads = 8;

// The scene's file name without folder and suffix, in characters that need no
// quoting in a header: the saved files' names.
std::string save_name(const std::string& scene_name) {
  std::string name = scene_name.substr(scene_name.find_last_of('/') + 1);
  name = name.substr(0, name.rfind(".toml"));
  std::string safe;
  for (char c : name)
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.')
      safe += c;
  return safe.empty() || safe[0] == '.' ? "scene" : safe;
}

std::string json_string(const std::string& text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c == 0x7f) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
      out += escaped;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

std::string json_number(double x) {
  char text[40];
  std::snprintf(text, sizeof text, "%.17g", x);
  return text;
}

void refuse(httplib::Response& response, int status, const std::string& why) {
  response.status = status;
  response.set_content(why + "\n", "text/plain; charset=utf-8");
}

// The scene's own view for the page to turn from (and its name, for the title).
std::string info_json(const WebServer& server) {
  const Vec3& d = server.scene.view.direction;
  return "{\"name\": " + json_string(server.name) + ", \"direction\": [" + json_number(static_cast<double>(d.x)) +
         ", " + json_number(static_cast<double>(d.y)) + ", " + json_number(static_cast<double>(d.z)) + "]}\n";
}

enum class Picture { frame, png, svg, pdf };

// A view drawn: a frame of the page (which a later view of the page may
// supersede while it waits) or a saved PNG, SVG or PDF.
void answer_picture(WebServer& server, const httplib::Request& http_request, httplib::Response& response,
                    Picture kind) {
  WebViewRequest request;
  if (std::string problem = read_web_view_request(http_request.params, request); !problem.empty())
    return refuse(response, 400, problem);
  const bool vector = kind == Picture::svg || kind == Picture::pdf;
  if (vector && !vector_figures_available())
    return refuse(response, 501, "this surfkit was built without vector figures (SVG, PDF): cairo was not found");
  if (kind != Picture::frame) request.client.clear();
  FrameTicket ticket(server.gate, request.client, request.seq);
  switch (ticket.result()) {
    case GateResult::enter: break;
    case GateResult::superseded: response.status = 204; return;
    case GateResult::busy:
      response.set_header("Retry-After", "1");
      return refuse(response, 503, "too many pictures are waiting to be drawn; ask again");
    case GateResult::closing: return refuse(response, 503, "the server is stopping");
  }
  std::vector<unsigned char> bytes;
  const Status drawn = vector ? draw_web_vector(server.scene, request, kind == Picture::svg, bytes)
                              : draw_web_frame(server.scene, server.world, request, server.options.threads, bytes);
  if (!drawn) return refuse(response, 500, drawn.message());
  static constexpr const char* suffix[] = {"png", "png", "svg", "pdf"};
  static constexpr const char* type[] = {"image/png", "image/png", "image/svg+xml", "application/pdf"};
  const int k = static_cast<int>(kind);
  response.set_header("X-Surfkit-Seq", std::to_string(request.seq));
  if (kind != Picture::frame)
    response.set_header("Content-Disposition",
                        "attachment; filename=\"" + server.name + "-view." + suffix[k] + "\"");
  response.set_content(reinterpret_cast<const char*>(bytes.data()), bytes.size(), type[k]);
}

void answer_view_file(WebServer& server, const httplib::Request& http_request, httplib::Response& response) {
  WebViewRequest request;
  if (std::string problem = read_web_view_request(http_request.params, request); !problem.empty())
    return refuse(response, 400, problem);
  response.set_header("Content-Disposition", "attachment; filename=\"" + server.name + "-view.toml\"");
  response.set_content(web_view_file_text(server.scene, request), "application/toml; charset=utf-8");
}

std::string status_words(int status) {
  switch (status) {
    case 400: return "bad request";
    case 404: return "not found: the page, its files, info, frame and save.* are all there is";
    case 413: return "the request is too large";
    case 414: return "the address is too long";
    default: return "refused";
  }
}

void add_routes(WebServer& server) {
  httplib::Server& http = server.http;
  http.set_default_headers({{"Cache-Control", "no-store"},
                            {"X-Content-Type-Options", "nosniff"},
                            {"Referrer-Policy", "no-referrer"}});
  // Before any route: only GET and HEAD, and only with the token.
  http.set_pre_routing_handler([&server](const httplib::Request& request, httplib::Response& response) {
    if (request.method != "GET" && request.method != "HEAD") {
      response.set_header("Allow", "GET, HEAD");
      refuse(response, 405, "only GET and HEAD are answered");
      return httplib::Server::HandlerResponse::Handled;
    }
    const auto tokens = request.params.count("token");
    if (tokens != 1 || !web_token_matches(request.get_param_value("token"), server.token)) {
      refuse(response, 403, "forbidden: open the address the server printed, with its token");
      return httplib::Server::HandlerResponse::Handled;
    }
    return httplib::Server::HandlerResponse::Unhandled;
  });
  http.Get("/", [&server](const httplib::Request&, httplib::Response& response) {
    response.set_header("Content-Security-Policy",
                        "default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self' blob: data:; "
                        "connect-src 'self' blob:; base-uri 'none'; form-action 'none'");
    response.set_content(web_page_html(server.token), "text/html; charset=utf-8");
  });
  http.Get("/page.js", [](const httplib::Request&, httplib::Response& response) {
    const std::string_view script = web_page_script();
    response.set_content(script.data(), script.size(), "text/javascript; charset=utf-8");
  });
  http.Get("/page.css", [](const httplib::Request&, httplib::Response& response) {
    const std::string_view style = web_page_style();
    response.set_content(style.data(), style.size(), "text/css; charset=utf-8");
  });
  http.Get("/info", [&server](const httplib::Request&, httplib::Response& response) {
    response.set_content(info_json(server), "application/json");
  });
  http.Get("/frame", [&server](const httplib::Request& request, httplib::Response& response) {
    answer_picture(server, request, response, Picture::frame);
  });
  http.Get("/save.png", [&server](const httplib::Request& request, httplib::Response& response) {
    answer_picture(server, request, response, Picture::png);
  });
  http.Get("/save.svg", [&server](const httplib::Request& request, httplib::Response& response) {
    answer_picture(server, request, response, Picture::svg);
  });
  http.Get("/save.pdf", [&server](const httplib::Request& request, httplib::Response& response) {
    answer_picture(server, request, response, Picture::pdf);
  });
  http.Get("/save.toml", [&server](const httplib::Request& request, httplib::Response& response) {
    answer_view_file(server, request, response);
  });
  // A status without a body of its own (404 for an unknown path, 413 for a body
  // too large) is told in a line.
  http.set_error_handler([](const httplib::Request&, httplib::Response& response) {
    if (response.body.empty() && response.status >= 400)
      refuse(response, response.status, status_words(response.status));
  });
  http.set_exception_handler([](const httplib::Request&, httplib::Response& response, std::exception_ptr) {
    refuse(response, 500, "the request failed inside the server");
  });
}

std::string url_host(const std::string& host) {
  return host.find(':') != std::string::npos ? "[" + host + "]" : host;
}

}  // namespace

bool web_server_available() { return true; }

Status start_web_server(const Scene& scene, const WebServerOptions& options, WebServerHandle& out) {
  out.reset();
  WebServerHandle server(new WebServer(scene, options));
  if (Status made = new_web_token(server->token); !made) return made;
  server->name = save_name(scene.name);
  server->world = build_figure_world(server->scene, options.threads);
  httplib::Server& http = server->http;
  const int connection_threads = std::max(options.running_frames, 1) + std::max(options.waiting_frames, 0) +
                                 spare_connection_threads;
  http.new_task_queue = [connection_threads] { return new httplib::ThreadPool(connection_threads); };
  http.set_payload_max_length(max_body_bytes);
  // The library's default shares the port (SO_REUSEPORT) with any other server
  // of the user's: a second one would get half the connections instead of a
  // refusal. Only a port in TIME_WAIT is reused.
  http.set_socket_options([](socket_t socket) {
    const int yes = 1;
    setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  });
  http.set_keep_alive_timeout(keep_alive_seconds);
  add_routes(*server);

  errno = 0;
  const int port = options.port == 0 ? http.bind_to_any_port(options.host)
                                     : (http.bind_to_port(options.host, options.port) ? options.port : -1);
  if (port < 0) {
    const std::string why = errno != 0 ? std::strerror(errno) : "the address is not usable";
    return Status::failure("cannot listen on " + url_host(options.host) + ":" + std::to_string(options.port) +
                           ": " + why);
  }
  server->port = port;
  server->url = "http://" + url_host(options.host) + ":" + std::to_string(port) + "/?token=" + server->token;

  // The listener and the connection threads it starts block every signal: a
  // SIGINT or SIGTERM goes to the program's own threads.
  sigset_t every, before;
  sigfillset(&every);
  pthread_sigmask(SIG_SETMASK, &every, &before);
  WebServer* running = server.get();
  server->listener = std::thread([running] {
    running->http.listen_after_bind();
    running->listen_ended = true;
  });
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  // A stop before the loop runs would be lost: wait for it to start.
  while (!http.is_running() && !server->listen_ended) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  if (!http.is_running()) return Status::failure("the server on " + server->url.substr(0, server->url.find('?')) +
                                                 " stopped at once");
  out = std::move(server);
  return {};
}

int web_server_port(const WebServer& server) { return server.port; }

std::string web_server_url(const WebServer& server) { return server.url; }

void stop_web_server(WebServer& server) {
  std::call_once(server.stopped, [&server] {
    server.gate.close();
    server.http.stop();
    if (server.listener.joinable()) server.listener.join();
  });
}

void WebServerDeleter::operator()(WebServer* server) const {
  if (!server) return;
  stop_web_server(*server);
  delete server;
}

}  // namespace surfkit
