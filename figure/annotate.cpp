// annotate.cpp: the placed annotations drawn with cairo.
#include <surfkit/figure/annotate.h>

#include <cairo.h>

#include <cstdint>

#include <surfkit/figure/color_map.h>
#include <surfkit/figure/annotate_font.h>
#include <surfkit/figure/cairo_library.h>  // last: it routes the cairo calls

namespace surfkit {

namespace {

// Stops of a colour bar's gradient: enough that no map bends between them visibly.
constexpr int bar_stops = 64;

}  // namespace

// Places everything first, then paints bars, lines and texts in that order, so frames and tick
// marks lie over the colour ramps and text lies on top. When nothing was placed it returns before
// opening the font or touching cr.
Status draw_annotations(cairo_t* cr, const FigureModel& model, const FigureLayout& layout) {
  PlacedAnnotations placed;
  if (Status s = place_annotations(model, layout, placed); !s) return s;
  if (placed.texts.empty() && placed.lines.empty() && placed.bars.empty()) return {};
  FigureFont font;
  if (Status s = font.open(); !s) return s;
  // Dark ink on a light background, light ink on a dark one.
  const float* bg = model.background;
  // The weights add up to 1: a white background gives 1 and ink 0.12, a black one gives 0 and ink
  // 0.92. Exactly 0.5 counts as light.
  const double luma = 0.2126 * bg[0] + 0.7152 * bg[1] + 0.0722 * bg[2];
  const double ink = luma < 0.5 ? 0.92 : 0.12;
  // Paired with the restore at the end, so the caller gets back its own source, line style and
  // font.
  cairo_save(cr);
  for (const PlacedColorBar& bar : placed.bars) {
    // The gradient runs upwards, from offset 0 at the bar's bottom to 1 at its top, matching
    // place_bars, which puts the smallest value at the bottom.
    cairo_pattern_t* ramp = cairo_pattern_create_linear(0, bar.bottom, 0, bar.top);
    for (int i = 0; i < bar_stops; ++i) {
      // Dividing by 63 puts the first stop at exactly 0 and the last at exactly 1.
      const double t = static_cast<double>(i) / (bar_stops - 1);
      float rgb[3];
      color_map(bar.colormap, t, rgb);
      cairo_pattern_add_color_stop_rgb(ramp, t, rgb[0], rgb[1], rgb[2]);
    }
    cairo_rectangle(cr, bar.left, bar.top, bar.right - bar.left, bar.bottom - bar.top);
    cairo_set_source(cr, ramp);
    cairo_fill(cr);
    // cairo_set_source took its own reference, so this gives up only the one held here.
    cairo_pattern_destroy(ramp);
  }
  cairo_set_source_rgb(cr, ink, ink, ink);
  cairo_set_line_width(cr, layout.line_px);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  for (const PlacedLine& l : placed.lines) {
    cairo_move_to(cr, l.x0, l.y0);
    cairo_line_to(cr, l.x1, l.y1);
  }
  // All segments form one path, so where they overlap at corners the ink is laid down once.
  cairo_stroke(cr);
  for (const PlacedText& t : placed.texts) {
    // Set for each text, since the one before may have left its own colour behind.
    if (t.own_color) cairo_set_source_rgb(cr, t.rgb[0], t.rgb[1], t.rgb[2]);
    else cairo_set_source_rgb(cr, ink, ink, ink);
    use_figure_font(cr, font, t.size_px);
    // The point is the left end of the baseline, not the top of the text's box.
    cairo_move_to(cr, t.x, t.y);
    cairo_show_text(cr, t.text.c_str());
  }
  cairo_restore(cr);
  return {};
}

Status annotate_figure(const FigureModel& model, RgbImage& image) {
  // Without a fit function layout_figure returns the sizes and its first margins, skipping the
  // rounds that try them.
  const FigureLayout layout = layout_figure(model, nullptr);
  if (!layout.annotated) return {};
  if (!cairo_library()) return cairo_library_status();
  if (image.width != model.width || image.height != model.height)
    return Status::failure("annotate_figure: the image is not the model's size");
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, image.width, image.height);
  // cairo reports failure through the surface's status rather than a null pointer, and even a
  // failed surface is passed to destroy.
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    return Status::failure("annotate_figure: no memory for the cairo surface");
  }
  // RGB bytes in and out of cairo's native-endian 0x00RRGGBB words.
  unsigned char* data = cairo_image_surface_get_data(surface);
  // The stride is in bytes and may exceed four times the width, so rows are found through it.
  const int stride = cairo_image_surface_get_stride(surface);
  for (int y = 0; y < image.height; ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
    const std::uint8_t* in = &image.rgb[static_cast<std::size_t>(y) * image.width * 3];
    // For example, the bytes 255, 128, 0 become 0x00FF8000.
    for (int x = 0; x < image.width; ++x, in += 3)
      row[x] = std::uint32_t(in[0]) << 16 | std::uint32_t(in[1]) << 8 | in[2];
  }
  // The pixels were written behind cairo's back, so it has to be told before it draws.
  cairo_surface_mark_dirty(surface);
  cairo_t* cr = cairo_create(surface);
  // The status is kept rather than returned at once, so that the context and surface are still
  // released.
  Status drawn = draw_annotations(cr, model, layout);
  cairo_destroy(cr);
  // Finishes any pending drawing before the pixels are read directly.
  cairo_surface_flush(surface);
  // After a failed drawing the loop does not run and image keeps its original pixels.
  for (int y = 0; y < image.height && drawn; ++y) {
    const auto* row = reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
    std::uint8_t* out = &image.rgb[static_cast<std::size_t>(y) * image.width * 3];
    for (int x = 0; x < image.width; ++x, out += 3) {
      out[0] = row[x] >> 16 & 0xff;
      out[1] = row[x] >> 8 & 0xff;
      out[2] = row[x] & 0xff;
    }
  }
  cairo_surface_destroy(surface);
  return drawn;
}

}  // namespace surfkit
