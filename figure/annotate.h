// annotate.h: the annotations drawn: over the raster figure, or into any cairo
// context (the SVG and PDF figures), from one placement (annotate_layout.h).
#ifndef SURFKIT_FIGURE_ANNOTATE_H
#define SURFKIT_FIGURE_ANNOTATE_H

#include <surfkit/figure/annotate_layout.h>
#include <surfkit/figure/figure.h>
#include <surfkit/platform/status.h>

typedef struct _cairo cairo_t;  // cairo.h's context, for callers that draw with cairo

namespace surfkit {

// Draws model's annotations with layout (layout_figure's, for this model) into
// cr, whose user space is the figure's pixels. Text is drawn as text, so a PDF
// holds it searchable. Fails only when the font cannot be read.
Status draw_annotations(cairo_t* cr, const FigureModel& model, const FigureLayout& layout);

// Lays out and draws model's annotations over image (model's size), through a
// cairo image surface. Succeeds doing nothing where annotations are left out
// or cairo is missing from the build.
Status annotate_figure(const FigureModel& model, RgbImage& image);

}  // namespace surfkit

#endif
