// vector_figure.h: a figure as SVG or PDF, through cairo: every patch a filled
// polygon in its shade, drawn back to front and split along the line where two
// surfaces cross (or where three overlap in a cycle), so that the crossing is
// an exact polygon edge; curves as paths with only their visible parts; the
// annotations laid out as in the raster figure.
//
//   std::vector<unsigned char> pdf;
//   if (Status s = render_vector_figure(scene, view, VectorFormat::pdf, pdf); !s) ...
//
// Choices a reader of the files may want to know:
//   - No seams: a polygon that shares an edge with a polygon drawn after it
//     reaches vector_overdraw_px past that edge, under the later one; edges
//     with nothing drawn over them (outlines, crossings) stay exact.
//   - Neighbouring polygons of one colour drawn one after the other share a
//     path; [figure] vector_detail sets how finely shades are told apart.
//   - Text: a PDF holds it as text in DejaVu Sans (searchable); an SVG holds
//     cairo's glyph outlines (<symbol> and <use>), not <text>.
//   - Same bytes every run: the PDF's creation date is fixed (the Unix epoch)
//     and its producer names surfkit without a version; the SVG's surface ids
//     are numbered from 1 in each file, whatever cairo's counter says.
// Nothing here reads or writes process-wide state.
#ifndef SURFKIT_VECTOR_VECTOR_FIGURE_H
#define SURFKIT_VECTOR_VECTOR_FIGURE_H

#include <string>
#include <vector>

#include <surfkit/figure/figure_model.h>
#include <surfkit/figure/figure_view.h>
#include <surfkit/platform/status.h>

namespace surfkit {

enum class VectorFormat { svg, pdf };

// How far a polygon reaches under the one drawn after it across a shared edge, pixels.
constexpr double vector_overdraw_px = 0.75;

// Whether this build writes SVG and PDF (cairo was found).
bool vector_figures_available();

// The vector format a file name asks for by its extension (.svg or .pdf, any
// case); false for any other name.
bool vector_format_of_path(const std::string& path, VectorFormat& format);

// What a vector figure holds, for benchmarks and tests.
struct VectorCounts {
  int triangles = 0;        // the model's
  int polygons = 0;         // drawn, after merging and splitting
  int crossing_splits = 0;
  int cycle_splits = 0;
  int paths = 0;            // fills written (a run of one colour is one)
  int line_pieces = 0;      // visible pieces of the model's lines
};

// The file of model. detail (> 0, 1 by default, [figure] vector_detail): the
// levels a colour channel's shades are told apart by are 64 * detail (at most
// 256); below 1 fewer paths and a smaller file, above it finer shading.
Status write_vector_figure(const FigureModel& model, VectorFormat format, double detail,
                           std::vector<unsigned char>& bytes, VectorCounts* counts = nullptr);

// build_figure_model, then write_vector_figure with the scene's vector_detail.
Status render_vector_figure(const Scene& scene, const FigureView& view, VectorFormat format,
                            std::vector<unsigned char>& bytes);

// render_vector_figure in the format path's extension names, written to path
// as the toolkit writes files (a safe save; "-" for standard output).
Status save_vector_figure(const Scene& scene, const FigureView& view, const std::string& path);

}  // namespace surfkit

#endif
