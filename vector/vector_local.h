// vector_local.h: private to vector/: the steps of write_vector_figure, for its tests.
#ifndef SURFKIT_VECTOR_VECTOR_LOCAL_H
#define SURFKIT_VECTOR_VECTOR_LOCAL_H

#include <vector>

#include <surfkit/figure/figure_model.h>
#include <surfkit/vector/depth_order.h>

namespace surfkit {

// One fill of the file: an sRGB colour and its opacity.
struct VectorPaint {
  float rgb[3] = {0, 0, 0};
  float opacity = 1;
};

// The model's triangles as polygons in depth_order's coordinates, each with the
// index of its paint (the mean of its vertices' colours, in 64 * detail levels
// a channel). Fully transparent triangles are left out.
void vector_polygons(const FigureModel& model, double detail, std::vector<DepthPolygon>& polygons,
                     std::vector<VectorPaint>& paints);

// cairo's producer string in a PDF (its name and version) replaced by
// "surfkit" and spaces, the byte count and so every offset unchanged.
void fix_pdf_producer(std::vector<unsigned char>& pdf);

// The surface ids cairo numbers across the process ("surface7") numbered
// from 1 in the order they first appear in the SVG.
void number_svg_surfaces(std::vector<unsigned char>& svg);

}  // namespace surfkit

#endif
