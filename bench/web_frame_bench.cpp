// web_frame_bench: a dragged frame of surfkit serve's page at 1280 x 720, three
// ways: the figure renderer alone (render_figure, the scene's world built for
// each frame), the server's own drawing of it (render over the world it built
// once, and PNG), and the whole round trip: the page's GET /frame on the
// loopback to the last byte of the answer. Each view is turned a little further
// than the one before, as a drag asks for them.
//   ./build/bench/web_frame_bench [--benchmark_min_time=3s]
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include <surfkit/figure/figure.h>
#include <surfkit/web/web_frame.h>
#include <surfkit/web/web_server.h>

namespace {

constexpr int width = 1280, height = 720;
const std::string scene_path = std::string(SURFKIT_SOURCE_DIR) + "/examples/scenes/sphere.toml";

surfkit::Scene load() {
  surfkit::Scene scene;
  std::vector<std::string> errors;
  if (!surfkit::load_scene_file(scene_path, {}, scene, errors)) std::fprintf(stderr, "%s\n", errors.front().c_str());
  return scene;
}

// The n-th view of a drag: half a degree further round each time.
surfkit::WebViewRequest dragged(long n) {
  surfkit::WebViewRequest r;
  r.width = width;
  r.height = height;
  r.has_direction = true;
  const double az = (20 + 0.5 * static_cast<double>(n % 720)) * 3.14159265358979323846 / 180;
  r.direction[0] = 3 * std::cos(az);
  r.direction[1] = 3 * std::sin(az);
  r.direction[2] = 1.2;
  return r;
}

void BM_RenderFigure(benchmark::State& state) {
  const surfkit::Scene scene = load();
  long n = 0;
  for (auto _ : state) {
    const surfkit::WebViewRequest r = dragged(n++);
    surfkit::FigureView view;
    view.width = width;
    view.height = height;
    view.view.has_direction = true;
    view.view.direction = {r.direction[0], r.direction[1], r.direction[2]};
    surfkit::RgbImage image;
    if (!surfkit::render_figure(scene, view, image)) state.SkipWithError("render_figure failed");
    benchmark::DoNotOptimize(image.rgb.data());
  }
}

void BM_DrawWebFrame(benchmark::State& state) {
  const surfkit::Scene scene = load();
  const surfkit::FigureWorld world = surfkit::build_figure_world(scene, 0);
  long n = 0;
  for (auto _ : state) {
    std::vector<unsigned char> png;
    if (!surfkit::draw_web_frame(scene, world, dragged(n++), 0, png)) state.SkipWithError("draw_web_frame failed");
    benchmark::DoNotOptimize(png.data());
  }
}

// GET target on a fresh connection (as the page's requests may come), read to the end.
bool fetch(int port, const std::string& target, std::string& answer) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return close(fd), false;
  const std::string request = "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
  if (send(fd, request.data(), request.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(request.size()))
    return close(fd), false;
  answer.clear();
  char buffer[1 << 16];
  for (ssize_t got; (got = recv(fd, buffer, sizeof buffer, 0)) > 0;) answer.append(buffer, static_cast<std::size_t>(got));
  close(fd);
  return answer.compare(0, 12, "HTTP/1.1 200") == 0;
}

void BM_ServedFrame(benchmark::State& state) {
  const surfkit::Scene scene = load();
  surfkit::WebServerHandle server;
  if (!surfkit::start_web_server(scene, {}, server)) return state.SkipWithError("no server");
  const std::string url = surfkit::web_server_url(*server);
  const std::string token = url.substr(url.size() - 32);
  const int port = surfkit::web_server_port(*server);
  long n = 0;
  std::string answer;
  for (auto _ : state) {
    const surfkit::WebViewRequest r = dragged(n++);
    char target[256];
    std::snprintf(target, sizeof target, "/frame?token=%s&w=%d&h=%d&dir=%.17g,%.17g,%.17g", token.c_str(), width,
                  height, r.direction[0], r.direction[1], r.direction[2]);
    if (!fetch(port, target, answer)) state.SkipWithError("the frame was not answered with 200");
  }
  state.counters["png_bytes"] = static_cast<double>(answer.size());
}

}  // namespace

BENCHMARK(BM_RenderFigure)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DrawWebFrame)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ServedFrame)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();
