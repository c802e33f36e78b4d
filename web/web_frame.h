// web_frame.h: a page's view of the scene drawn, and written as a view file.
#ifndef SURFKIT_WEB_WEB_FRAME_H
#define SURFKIT_WEB_WEB_FRAME_H

#include <string>
#include <vector>

#include <surfkit/figure/figure_world.h>
#include <surfkit/platform/status.h>
#include <surfkit/scene/scene.h>
#include <surfkit/web/web_request.h>

namespace surfkit {

// The picture of the view request asks for, as PNG bytes; threads as a
// figure's (0: every CPU). Safe to call on several threads at once.
Status draw_web_frame(const Scene& scene, const WebViewRequest& request, int threads, std::vector<unsigned char>& png);
// The same bytes over the scene's world (build_figure_world), built once for
// every view of the page: each frame is then its projection, lighting and raster.
Status draw_web_frame(const Scene& scene, const FigureWorld& world, const WebViewRequest& request, int threads,
                      std::vector<unsigned char>& png);

// The same view as a vector figure: svg true for SVG, else PDF. Fails saying
// so in a build without vector figures (vector_figures_available()).
Status draw_web_vector(const Scene& scene, const WebViewRequest& request, bool svg, std::vector<unsigned char>& bytes);

// A view file for request: its [view] table, every number with 17 significant
// digits, which `surfkit render SCENE --view FILE` draws as the page did.
std::string web_view_file_text(const Scene& scene, const WebViewRequest& request);

}  // namespace surfkit

#endif
