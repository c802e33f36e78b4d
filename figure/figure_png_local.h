// figure_png_local.h: private to figure/ and its benchmark: a figure's PNG
// encoded with a given zlib level and row filters, to weigh settings against
// the ones encode_figure_png uses.
#ifndef SURFKIT_FIGURE_FIGURE_PNG_LOCAL_H
#define SURFKIT_FIGURE_FIGURE_PNG_LOCAL_H

#include <vector>

#include <surfkit/figure/figure.h>

namespace surfkit {

struct PngSettings {
  int zlib_level = 1;
  bool adaptive_filters = false;  // libpng's choice of filter for each row; else none
};

// The settings encode_figure_png writes with.
constexpr PngSettings figure_png_settings{1, false};

Status encode_png_with(const RgbImage& image, const PngSettings& settings, std::vector<unsigned char>& png_bytes);

}  // namespace surfkit

#endif
