// depth_buffer.cpp: the depth record's reset and the hidden drawing primitives.
#include <surfkit/view/depth_buffer.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include <surfkit/platform/line_walk.h>
#include <surfkit/view/projection.h>

namespace surfkit {

void clear_depth_buffer(DepthBuffer& buffer) {
  const std::size_t pixels = std::size_t{frame_width} * frame_height;
  // Released (not emptied: its elements are never written when made), then fresh
  // from calloc: all infinity without a write.
  buffer.reach = decltype(buffer.reach)();
  buffer.reach.resize(pixels);
  if (buffer.keep_depth)
    buffer.depth.assign(pixels, std::numeric_limits<double>::infinity());
  else
    buffer.depth = {};
  buffer.painted = false;
  buffer.row_left.fill(frame_width);
  buffer.row_right.fill(-1);
  buffer.left = buffer.top = 0;
  buffer.right = buffer.bottom = -1;
}

void mark_depth_painted(DepthBuffer& buffer) {
  buffer.painted = true;
  int left = frame_width, top = frame_height, right = -1, bottom = -1;
  for (int y = 0; y < frame_height; ++y) {
    const int l = buffer.row_left[static_cast<std::size_t>(y)], r = buffer.row_right[static_cast<std::size_t>(y)];
    if (l > r) continue;
    left = std::min(left, l);
    right = std::max(right, r);
    top = std::min(top, y);
    bottom = y;
  }
  buffer.left = left, buffer.top = top, buffer.right = right, buffer.bottom = bottom;
}

void plot_point_hidden(const DepthBuffer& buffer, Real x, Real y, Real z, Word color) {
  Word sx, sy;
  if (!world_to_screen_finite(x, y, z, sx, sy)) return;
  if (depth_shows(buffer, sx, sy, static_cast<double>(eye_distance_to(x, y, z)))) putpixel(sx, sy, color);
}

void line_hidden_walk(const DepthBuffer& buffer, Word x1, Word y1, double d1, Word x2, Word y2, double d2) {
  // As line(): a line wholly beyond one screen edge sets no pixel.
  if ((x1 < 0 && x2 < 0) || (y1 < 0 && y2 < 0) || (x1 >= frame_width && x2 >= frame_width) ||
      (y1 >= frame_height && y2 >= frame_height))
    return;
  const Word color = getcolor();
  walk_line(x1, y1, x2, y2, [&](int x, int y, int i, int n) {
    const double d = n == 0 ? (d1 < d2 ? d1 : d2) : d1 + (d2 - d1) * (static_cast<double>(i) / n);
    if (depth_shows(buffer, x, y, d)) putpixel(static_cast<Word>(x), static_cast<Word>(y), color);
  });
}

}  // namespace surfkit
