// figure.h: the figure renderer: a scene drawn as a true-colour raster of any
// size, lit, with hidden surfaces removed at every depth sample, antialiased,
// and encoded as PNG.
//
//   FigureView view;                      // zeros: the scene's size and samples, every CPU
//   RgbImage image;
//   if (Status s = render_figure(scene, view, image); !s) ...s.message()...
//   std::vector<unsigned char> png;
//   encode_figure_png(image, png);
//
// Nothing here reads or writes process-wide state: frames and requests may be
// drawn at once on any threads. The bytes depend only on the scene and the
// view, never on the thread count, the run or the machine.
#ifndef SURFKIT_FIGURE_FIGURE_H
#define SURFKIT_FIGURE_FIGURE_H

#include <cstdint>
#include <stop_token>
#include <string>
#include <vector>

#include <surfkit/figure/figure_model.h>
#include <surfkit/figure/figure_view.h>
#include <surfkit/platform/status.h>

namespace surfkit {

// 8-bit sRGB pixels, 3 bytes each, row by row from the top.
struct RgbImage {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgb;
};

// The figure of scene, annotations included where built in.
Status render_figure(const Scene& scene, const FigureView& view, RgbImage& out);
// The same picture over a world built from scene (figure_world.h).
Status render_figure(const Scene& scene, const FigureView& view, const FigureWorld& world, RgbImage& out);

// The picture of a built model: its raster, then its annotations.
Status render_figure_model(const FigureModel& model, int threads, RgbImage& out, std::stop_token stop = {});

// The 3-D picture of a model alone (no annotations), on threads workers
// (0: every CPU). A stop asked for ends it between tiles, out then unfinished.
Status rasterize_figure(const FigureModel& model, int threads, RgbImage& out, std::stop_token stop = {});

// What a drawing given up through its stop token returns.
Status figure_stopped();

// An 8-bit RGB PNG, with no time, text or version in it.
Status encode_figure_png(const RgbImage& image, std::vector<unsigned char>& png);

// encode_figure_png, written to path as the toolkit writes files ("-" for
// standard output; a regular file by a safe save).
Status save_figure_png(const RgbImage& image, const std::string& path);

// A figure file's bytes (PNG, SVG, PDF) written to path the same way.
Status save_figure_bytes(const std::vector<unsigned char>& bytes, const std::string& path);

}  // namespace surfkit

#endif
