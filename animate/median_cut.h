// median_cut.h: private to animate/: one palette for many true-colour frames.
#ifndef SURFKIT_ANIMATE_MEDIAN_CUT_H
#define SURFKIT_ANIMATE_MEDIAN_CUT_H

#include <array>
#include <cstdint>
#include <vector>

namespace surfkit {

// Cells of colours with this many bits a channel: coarse enough to count
// quickly, fine enough that a smooth shading keeps its steps small.
constexpr int histogram_bits = 6;
constexpr int histogram_side = 1 << histogram_bits;

// Pixel counts and channel sums of the cells, index (r' * side + g') * side + b',
// r' = r >> (8 - bits) and so on.
struct ColorHistogram {
  std::vector<std::uint64_t> counts = std::vector<std::uint64_t>(histogram_side * histogram_side * histogram_side, 0);
  std::vector<std::uint64_t> sums = std::vector<std::uint64_t>(3 * counts.size(), 0);
  void add(const std::uint8_t* rgb, std::size_t pixels);
};

using Rgb = std::array<std::uint8_t, 3>;

// At most `colors` entries (1 .. 256): boxes of the histogram split at the
// median of their longest side, the most populous box first, each entry its
// box's pixels' mean colour. Deterministic: integers only.
std::vector<Rgb> median_cut_palette(const ColorHistogram& histogram, int colors);

// The nearest palette entry to colours, cached on 6 bits a channel.
class PaletteMapper {
 public:
  explicit PaletteMapper(const std::vector<Rgb>& palette);
  std::uint8_t nearest(int r, int g, int b);
  const std::vector<Rgb>& palette() const { return palette_; }

 private:
  std::vector<Rgb> palette_;
  std::vector<std::int16_t> cache_;  // -1: not yet known
};

// Maps width x height RGB pixels to palette indices; with dither, Floyd-Steinberg
// error diffusion in integers, left to right on every row.
void map_to_palette(const std::uint8_t* rgb, int width, int height, bool dither, PaletteMapper& mapper,
                    std::vector<std::uint8_t>& out);

}  // namespace surfkit

#endif
