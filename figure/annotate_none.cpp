// annotate_none.cpp: the annotations in a build without cairo: none, and no failure.
#include <surfkit/figure/annotate.h>

namespace surfkit {

const char* figure_font_path() { return SURFKIT_FIGURE_FONT; }
bool annotations_available() { return false; }
FigureLayout layout_figure(const FigureModel&, const FigureFit&) { return {}; }
Status place_annotations(const FigureModel&, const FigureLayout&, PlacedAnnotations& out) {
  out = {};
  return {};
}
Status draw_annotations(cairo_t*, const FigureModel&, const FigureLayout&) {
  return Status::failure("annotations: this build has no cairo");
}
Status annotate_figure(const FigureModel&, RgbImage&) { return {}; }

}  // namespace surfkit
