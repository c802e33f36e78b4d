// annotate_layout.h: where a figure's text goes: the title, the bounding box's
// tick numbers and axis labels, the colour bars; and the margins the 3-D
// picture leaves them. One layout serves the raster, SVG and PDF figures.
//
// The text is DejaVu Sans, loaded from its file (figure_font_path()) through
// FreeType, unhinted, so it is measured and drawn alike on every machine.
// Sizes follow the picture: the body text is 1/57 of the smaller side, at
// least figure_min_text_px; the layout shrinks it until the margins leave
// the 3-D picture at least half of each side. Nothing is placed outside the
// image, and no number or label overlaps the box's outline or another text.
#ifndef SURFKIT_FIGURE_ANNOTATE_LAYOUT_H
#define SURFKIT_FIGURE_ANNOTATE_LAYOUT_H

#include <functional>
#include <string>
#include <vector>

#include <surfkit/figure/figure_model.h>
#include <surfkit/figure/figure_view.h>

namespace surfkit {

// Below this size annotations are left out.
constexpr int annotate_min_width = 160, annotate_min_height = 120;
constexpr double figure_min_text_px = 6;

// The sizes and margins of one figure's annotations.
struct FigureLayout {
  bool annotated = false;  // false: nothing drawn, margins 0 (too small, nothing to say, or no cairo)
  FigureMargins margins;   // what the 3-D picture leaves free on each side
  double text_px = 0;      // body text size (numbers, labels), pixels
  double title_px = 0;     // the title's size (smaller than 1.25 text_px only where it is long)
  double title_block_px = 0;  // the band at the top the title takes, 0 without one
  double bars_px = 0;      // the band at the right the colour bars take, 0 without any
  double pad_px = 0;       // free space kept at the image's edges
  double tick_px = 0;      // tick length
  double gap_px = 0;       // space between a tick, its number and the label
  double line_px = 0;      // width of the box and tick lines
  int max_ticks = 6;       // the most ticks an axis is given
};

// The camera of the 3-D picture for given margins: figure_camera for the model's
// scene, view and size.
using FigureFit = std::function<Camera(const FigureMargins&)>;

// The layout of model's annotations. Reads model.width, height and
// annotations but not the corners: it is called before projecting, and with a
// fit it tries the margins on the cameras fit gives until every number and
// label is inside the image. Without a fit (null) the margins are a safe guess
// and the sizes the same as with it.
FigureLayout layout_figure(const FigureModel& model, const FigureFit& fit);

// A line of text as placed: its baseline start and the box it covers.
struct PlacedText {
  std::string text;  // UTF-8
  double size_px = 0;
  double x = 0, y = 0;                  // baseline start
  double left = 0, top = 0, right = 0, bottom = 0;  // ink box bound: advance width x (ascent + descent)
  bool own_color = false;  // true: in rgb (an axes layer's label), else the annotations' ink
  float rgb[3] = {0, 0, 0};
};

// A straight line of the annotations (the box's outline, ticks, a colour bar's frame).
struct PlacedLine {
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

// A colour bar: a column of cells from the map's low end (bottom) to its high end.
struct PlacedColorBar {
  std::string colormap;
  double left = 0, top = 0, right = 0, bottom = 0;
};

struct PlacedAnnotations {
  std::vector<PlacedText> texts;
  std::vector<PlacedLine> lines;
  std::vector<PlacedColorBar> bars;
};

// Everything layout places for model (its corners projected now). Fails only
// when the font cannot be read; an empty placement when !layout.annotated.
Status place_annotations(const FigureModel& model, const FigureLayout& layout, PlacedAnnotations& out);

// Tick values for [low, high]: multiples of a step of 1, 2 or 5 times a power
// of ten, at most max_ticks of them (at least 2 where the range allows),
// and the decimals that step needs.
void nice_ticks(double low, double high, int max_ticks, std::vector<double>& ticks, int& decimals);

// A tick value as written: decimals after the point, a minus sign for negatives,
// never "-0".
std::string format_tick(double value, int decimals);

// The font file the annotations are drawn in, and whether annotations can be drawn
// at all in this build (cairo and FreeType were found).
const char* figure_font_path();
bool annotations_available();

}  // namespace surfkit

#endif
