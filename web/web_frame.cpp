// web_frame.cpp: a page's view drawn by the figure renderer, and written out.
#include <surfkit/web/web_frame.h>

#include <cmath>
#include <cstdio>
#include <cstring>

#include <surfkit/figure/figure.h>
#include <surfkit/figure/figure_grid.h>
#include <surfkit/vector/vector_figure.h>

namespace surfkit {

namespace {

// 17 significant digits, always as a TOML float.
std::string number(double x) {
  char text[40];
  std::snprintf(text, sizeof text, "%.17g", x);
  if (std::strpbrk(text, ".eEn") == nullptr) std::strcat(text, ".0");
  return text;
}

// What zoom steps multiply: the scene's own scale, or where the scene's picture
// is fitted to its box, the fitted scale of its own view at this size (so that
// the first step changes the size by one step, and turning keeps it). In
// pixels per unit at a height of 480, as view.scale; a double, as the view file
// writes it. box: the scene's (figure_scene_box), or nullptr to find it.
double zoom_base(const Scene& scene, const Box* box, const WebViewRequest& request) {
  if (!scene.figure.fit) return static_cast<double>(scene.view.scale);
  FigureView own;
  const Camera fitted =
      figure_camera(scene, own, box ? *box : figure_scene_box(scene), request.width, request.height);
  return static_cast<double>(fitted.scale * 480 / request.height);
}

double zoomed_scale(const Scene& scene, const Box* box, const WebViewRequest& request) {
  return zoom_base(scene, box, request) * std::pow(web_zoom_step, request.zoom_steps);
}

FigureView figure_view(const Scene& scene, const Box* box, const WebViewRequest& request, int threads) {
  FigureView view;
  view.width = request.width;
  view.height = request.height;
  view.threads = threads;
  if (request.has_direction) {
    view.view.has_direction = true;
    view.view.direction = {request.direction[0], request.direction[1], request.direction[2]};
  }
  if (request.zoom_steps != 0) {
    view.view.has_scale = true;
    view.view.scale = zoomed_scale(scene, box, request);
  }
  return view;
}

}  // namespace

Status draw_web_frame(const Scene& scene, const WebViewRequest& request, int threads, std::vector<unsigned char>& png) {
  RgbImage image;
  if (Status drawn = render_figure(scene, figure_view(scene, nullptr, request, threads), image); !drawn) return drawn;
  return encode_figure_png(image, png);
}

Status draw_web_frame(const Scene& scene, const FigureWorld& world, const WebViewRequest& request, int threads,
                      std::vector<unsigned char>& png) {
  const Box box = figure_world_box(world);
  RgbImage image;
  if (Status drawn = render_figure(scene, figure_view(scene, &box, request, threads), world, image); !drawn)
    return drawn;
  return encode_figure_png(image, png);
}

Status draw_web_vector(const Scene& scene, const WebViewRequest& request, bool svg, std::vector<unsigned char>& bytes) {
  return render_vector_figure(scene, figure_view(scene, nullptr, request, 0), svg ? VectorFormat::svg : VectorFormat::pdf,
                              bytes);
}

std::string web_view_file_text(const Scene& scene, const WebViewRequest& request) {
  std::string text;
  if (request.width > 0) {
    const std::string size = std::to_string(request.width) + "x" + std::to_string(request.height);
    text += "# A view of the scene as surfkit serve's page showed it at " + size + ", drawn again by\n";
    text += "#   surfkit render SCENE --view THIS_FILE --size " + size;
    if (scene.output.renderer != SceneRenderer::figure) text += " --set output.renderer=figure";
    text += " -o view.png\n";
  }
  text += "[view]\n";
  if (request.has_direction)
    text += "direction = [" + number(request.direction[0]) + ", " + number(request.direction[1]) + ", " +
            number(request.direction[2]) + "]\n";
  if (request.zoom_steps != 0) text += "scale = " + number(zoomed_scale(scene, nullptr, request)) + "\n";
  return text;
}

}  // namespace surfkit
