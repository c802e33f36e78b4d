// median_cut.cpp: a palette for a whole animation by median cut, and the
// mapping of frames onto it.
#include <surfkit/animate/median_cut.h>

#include <algorithm>

namespace surfkit {

// Reduces many RGB pixels to one palette and maps frames onto it. Pixels are first summed into a
// coarse histogram of colour cells; median_cut_palette then works on that histogram alone,
// splitting boxes of cells and averaging each one into an entry. A PaletteMapper built from the
// result answers nearest-colour queries from a cache, and map_to_palette runs a frame through it,
// with or without error diffusion. The histogram has to hold every frame's pixels before the
// palette is cut, since later additions do not change a palette already made.
void ColorHistogram::add(const std::uint8_t* rgb, std::size_t pixels) {
  constexpr int shift = 8 - histogram_bits;
  for (std::size_t i = 0; i < pixels; ++i, rgb += 3) {
    // With 6 bits a channel, (255, 128, 3) falls in cell (63, 32, 0), index (63 * 64 + 32) * 64 +
    // 0 = 260096.
    const std::size_t c = static_cast<std::size_t>(
        ((rgb[0] >> shift) * histogram_side + (rgb[1] >> shift)) * histogram_side + (rgb[2] >> shift));
    ++counts[c];
    // The sums take the full 8-bit values, so a box's mean is finer than the cell grid.
    sums[3 * c] += rgb[0], sums[3 * c + 1] += rgb[1], sums[3 * c + 2] += rgb[2];
  }
}

namespace {

struct Box {
  int low[3], high[3];  // inclusive, in cells
  std::uint64_t count = 0;
};

int cell(int r, int g, int b) { return (r * histogram_side + g) * histogram_side + b; }

// The box tightened to the cells it holds, and its count.
void shrink(const ColorHistogram& h, Box& box) {
  int low[3] = {histogram_side - 1, histogram_side - 1, histogram_side - 1}, high[3] = {0, 0, 0};
  box.count = 0;
  for (int r = box.low[0]; r <= box.high[0]; ++r)
    for (int g = box.low[1]; g <= box.high[1]; ++g)
      for (int b = box.low[2]; b <= box.high[2]; ++b) {
        const std::uint64_t n = h.counts[static_cast<std::size_t>(cell(r, g, b))];
        if (n == 0) continue;
        box.count += n;
        const int c[3] = {r, g, b};
        for (int k = 0; k < 3; ++k) low[k] = std::min(low[k], c[k]), high[k] = std::max(high[k], c[k]);
      }
  // An empty box keeps its bounds, as low and high still hold their inverted starting values.
  if (box.count == 0) return;
  for (int k = 0; k < 3; ++k) box.low[k] = low[k], box.high[k] = high[k];
}

// Counts of box's cells along axis, one a plane.
std::vector<std::uint64_t> planes(const ColorHistogram& h, const Box& box, int axis) {
  // Indexed by absolute plane number, not by offset from the box's low side.
  std::vector<std::uint64_t> out(histogram_side, 0);
  for (int r = box.low[0]; r <= box.high[0]; ++r)
    for (int g = box.low[1]; g <= box.high[1]; ++g)
      for (int b = box.low[2]; b <= box.high[2]; ++b) {
        const int c[3] = {r, g, b};
        out[static_cast<std::size_t>(c[axis])] += h.counts[static_cast<std::size_t>(cell(r, g, b))];
      }
  return out;
}

// Needs box.count above zero and up to date, as it is the divisor; half of it is added to round to
// nearest: sum 7 over 2 pixels gives 4.
Rgb mean_color(const ColorHistogram& h, const Box& box) {
  std::uint64_t sum[3] = {0, 0, 0};
  for (int r = box.low[0]; r <= box.high[0]; ++r)
    for (int g = box.low[1]; g <= box.high[1]; ++g)
      for (int b = box.low[2]; b <= box.high[2]; ++b) {
        const std::size_t c = static_cast<std::size_t>(cell(r, g, b));
        for (std::size_t k = 0; k < 3; ++k) sum[k] += h.sums[3 * c + k];
      }
  Rgb out{};
  for (int k = 0; k < 3; ++k)
    out[static_cast<std::size_t>(k)] =
        static_cast<std::uint8_t>(std::min<std::uint64_t>(255, (sum[k] + box.count / 2) / box.count));
  return out;
}

}  // namespace

std::vector<Rgb> median_cut_palette(const ColorHistogram& h, int colors) {
  std::vector<Box> boxes(1);
  boxes[0] = {{0, 0, 0}, {histogram_side - 1, histogram_side - 1, histogram_side - 1}, 0};
  shrink(h, boxes[0]);
  // Without pixels there is no mean to take, so the palette is a single black.
  if (boxes[0].count == 0) return {Rgb{0, 0, 0}};
  while (static_cast<int>(boxes.size()) < colors) {
    // The most populous box that can still be split (the first of equals).
    int chosen = -1;
    for (std::size_t i = 0; i < boxes.size(); ++i) {
      const Box& b = boxes[i];
      const bool splittable = b.low[0] < b.high[0] || b.low[1] < b.high[1] || b.low[2] < b.high[2];
      if (splittable && (chosen < 0 || b.count > boxes[static_cast<std::size_t>(chosen)].count))
        chosen = static_cast<int>(i);
    }
    // Every box is down to one cell, so the palette has fewer entries than asked for.
    if (chosen < 0) break;
    Box& box = boxes[static_cast<std::size_t>(chosen)];
    int axis = 0;
    for (int k = 1; k < 3; ++k)
      if (box.high[k] - box.low[k] > box.high[axis] - box.low[axis]) axis = k;
    const std::vector<std::uint64_t> counts = planes(h, box, axis);
    // The first plane where half the count is reached, kept below the top so both halves hold cells.
    std::uint64_t seen = 0;
    int cut = box.low[axis];
    // Plane counts 5, 0, 1, 4 cut after the first, as 2 * 5 reaches 10; shrink then moves the
    // upper half past the empty plane. The box is tight, so its lowest and highest planes both
    // hold pixels and neither half is empty.
    for (int p = box.low[axis]; p < box.high[axis]; ++p) {
      seen += counts[static_cast<std::size_t>(p)];
      cut = p;
      if (2 * seen >= box.count) break;
    }
    Box upper = box;
    box.high[axis] = cut;
    upper.low[axis] = cut + 1;
    shrink(h, box);
    shrink(h, upper);
    // Comes last because growing the vector may invalidate the reference box.
    boxes.push_back(upper);
  }
  std::vector<Rgb> palette;
  for (const Box& b : boxes) palette.push_back(mean_color(h, b));
  return palette;
}

// 1 << 18 slots, one for each key of three 6-bit channels.
PaletteMapper::PaletteMapper(const std::vector<Rgb>& palette) : palette_(palette), cache_(1 << 18, -1) {}

// Channels must be 0 to 255, or the key leaves the cache. Measuring from the cell's centre (201
// becomes 202) makes the answer independent of which colour of the cell came first.
std::uint8_t PaletteMapper::nearest(int r, int g, int b) {
  const int key = (r >> 2) << 12 | (g >> 2) << 6 | b >> 2;
  std::int16_t& known = cache_[static_cast<std::size_t>(key)];
  if (known >= 0) return static_cast<std::uint8_t>(known);
  // The nearest to the cell's centre, the first of equals.
  const int cr = (r & ~3) + 2, cg = (g & ~3) + 2, cb = (b & ~3) + 2;
  int best = 0;
  long best_distance = -1;
  for (std::size_t i = 0; i < palette_.size(); ++i) {
    const long dr = palette_[i][0] - cr, dg = palette_[i][1] - cg, db = palette_[i][2] - cb;
    const long d = dr * dr + dg * dg + db * db;
    if (best_distance < 0 || d < best_distance) best = static_cast<int>(i), best_distance = d;
  }
  known = static_cast<std::int16_t>(best);
  return static_cast<std::uint8_t>(best);
}

void map_to_palette(const std::uint8_t* rgb, int width, int height, bool dither, PaletteMapper& mapper,
                    std::vector<std::uint8_t>& out) {
  const std::size_t w = static_cast<std::size_t>(width);
  out.resize(w * static_cast<std::size_t>(height));
  if (!dither) {
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = mapper.nearest(rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2]);
    return;
  }
  // Errors in sixteenths, this row's and the next's, with a pixel of margin each side.
  std::vector<int> here(3 * (w + 2), 0), next(3 * (w + 2), 0);
  for (int y = 0; y < height; ++y) {
    // After the swap this row still holds errors already used.
    std::fill(next.begin(), next.end(), 0);
    for (std::size_t x = 0; x < w; ++x) {
      const std::size_t i = static_cast<std::size_t>(y) * w + x;
      int c[3];
      for (int k = 0; k < 3; ++k)
        c[k] = std::clamp(
            rgb[3 * i + static_cast<std::size_t>(k)] + here[3 * (x + 1) + static_cast<std::size_t>(k)] / 16, 0, 255);
      const std::uint8_t index = mapper.nearest(c[0], c[1], c[2]);
      out[i] = index;
      const Rgb& p = mapper.palette()[index];
      for (std::size_t k = 0; k < 3; ++k) {
        // Taken from the clamped colour, so error beyond 0 to 255 is dropped rather than carried
        // on.
        const int e = c[k] - p[k];
        // Slot x + 1 belongs to pixel x, so x + 2 is its right neighbour; the weights 7, 3, 5 and
        // 1 add up to the 16 divided out on reading.
        here[3 * (x + 2) + k] += 7 * e;
        next[3 * x + k] += 3 * e;
        next[3 * (x + 1) + k] += 5 * e;
        next[3 * (x + 2) + k] += e;
      }
    }
    std::swap(here, next);
  }
}

}  // namespace surfkit
