// annotate_font.h: private to figure/: the figure font as a cairo font face,
// loaded from its file through FreeType for each use (no process-wide state),
// and text measured at a size with the options every figure uses.
#ifndef SURFKIT_FIGURE_ANNOTATE_FONT_H
#define SURFKIT_FIGURE_ANNOTATE_FONT_H

#include <string>

#include <cairo.h>

#include <surfkit/platform/status.h>

namespace surfkit {

// The font face of figure_font_path(); face() is null after a failed open.
class FigureFont {
 public:
  FigureFont() = default;
  FigureFont(const FigureFont&) = delete;
  FigureFont& operator=(const FigureFont&) = delete;
  ~FigureFont();
  Status open();
  cairo_font_face_t* face() const { return face_; }

  // Advance width and the line's ascent and descent of text at size_px.
  void measure(const std::string& text, double size_px, double& width, double& ascent, double& descent) const;

 private:
  cairo_font_face_t* face_ = nullptr;
};

// Unhinted outlines, grey antialiasing, metrics not rounded: the same shapes
// and advances on every machine whatever fontconfig would choose.
void set_figure_font_options(cairo_font_options_t* options);

// Selects the figure font at size_px into cr.
void use_figure_font(cairo_t* cr, const FigureFont& font, double size_px);

}  // namespace surfkit

#endif
