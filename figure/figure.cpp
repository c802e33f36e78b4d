// figure.cpp: render_figure: the model, its raster, then the annotations.
#include <surfkit/figure/figure.h>

#include <surfkit/figure/annotate.h>

namespace surfkit {

// Builds a FigureModel, rasterizes it, then draws the annotations over the finished pixels, each
// stage starting only if the one before succeeded. Both render_figure overloads pass their model
// to render_figure_model, so they differ only in whether the model is built over a world the
// caller supplies.
Status render_figure(const Scene& scene, const FigureView& view, RgbImage& out) {
  FigureModel model;
  if (Status s = build_figure_model(scene, view, model); !s) return s;
  return render_figure_model(model, view.threads, out, view.stop);
}

Status render_figure(const Scene& scene, const FigureView& view, const FigureWorld& world, RgbImage& out) {
  FigureModel model;
  if (Status s = build_figure_model(scene, view, world, model); !s) return s;
  return render_figure_model(model, view.threads, out, view.stop);
}

Status render_figure_model(const FigureModel& model, int threads, RgbImage& out, std::stop_token stop) {
  if (Status s = rasterize_figure(model, threads, out, stop); !s) return s;
  // A stop can arrive after the raster has already returned success, so it is checked again before
  // annotating.
  if (stop.stop_requested()) return figure_stopped();
  return annotate_figure(model, out);
}

Status figure_stopped() { return Status::failure("the figure was given up before it was drawn"); }

}  // namespace surfkit
