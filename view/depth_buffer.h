// depth_buffer.h: how far from the eye each pixel's shaded surface was painted,
// so that later drawings can be hidden where a surface covers them.
//
// A shaded renderer given a DepthBuffer (render/renderers.h: render_surfaces)
// records at every pixel it paints the eye distance of the patch there,
// interpolated across the patch's triangles from its corners, and the patch's
// slack: half its shorter side. A hidden drawing then sets a pixel only where
//   its own eye distance <= the recorded distance + the slack,
// so a curve lying on the surface shows (the flat patch strays from the true
// surface by far less than half a side) and one behind it does not. Pixels no
// shaded picture painted hide nothing.
#ifndef SURFKIT_VIEW_DEPTH_BUFFER_H
#define SURFKIT_VIEW_DEPTH_BUFFER_H

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <new>
#include <vector>

#include <surfkit/platform/graphics.h>
#include <surfkit/view/real.h>
#include <surfkit/view/view_state.h>

namespace surfkit {

// frame_height copies of v.
constexpr std::array<short, frame_height> depth_rows_of(short v) {
  std::array<short, frame_height> rows{};
  for (short& r : rows) r = v;
  return rows;
}

// Memory from calloc, whose value-initialised elements are left as the zeros
// it gave: fresh pages need no clearing, and a page never written is never faulted in.
template <class T>
struct ZeroedAllocator {
  using value_type = T;
  ZeroedAllocator() = default;
  template <class U>
  ZeroedAllocator(const ZeroedAllocator<U>&) {}
  T* allocate(std::size_t n) {
    if (void* p = std::calloc(n, sizeof(T))) return static_cast<T*>(p);
    throw std::bad_alloc();
  }
  void deallocate(T* p, std::size_t) { std::free(p); }
  template <class U>
  void construct(U*) {}  // zero already: only ever on memory fresh from allocate (see clear_depth_buffer)
  template <class U, class... A>
  void construct(U* p, A&&... a) { ::new (static_cast<void*>(p)) U(static_cast<A&&>(a)...); }
  friend bool operator==(const ZeroedAllocator&, const ZeroedAllocator&) { return true; }
};

// A reach as stored: its bits XOR those of +infinity, so that zero bits hold infinity.
using ReachBits = std::uint64_t;
constexpr ReachBits infinity_bits = std::bit_cast<ReachBits>(std::numeric_limits<double>::infinity());
inline ReachBits reach_bits(double reach) { return std::bit_cast<ReachBits>(reach) ^ infinity_bits; }
inline double reach_of(ReachBits bits) { return std::bit_cast<double>(bits ^ infinity_bits); }

// The reach array runs tile by tile, each 64 pixels wide and 8 rows high (4 KiB,
// one page), rows of tiles from the top: a picture over part of the screen writes
// only its own tiles' pages.
constexpr int reach_tile_width = 64, reach_tile_height = 8;
static_assert(frame_width % reach_tile_width == 0 && frame_height % reach_tile_height == 0);
// Where pixel (x, y)'s reach is kept; a row's pixels within one tile are adjacent.
inline std::size_t reach_index(int x, int y) {
  constexpr unsigned tile = reach_tile_width * reach_tile_height, tiles_across = frame_width / reach_tile_width;
  const unsigned ux = static_cast<unsigned>(x), uy = static_cast<unsigned>(y);  // on the screen: not negative
  return (uy / reach_tile_height * tiles_across + ux / reach_tile_width) * tile + uy % reach_tile_height * reach_tile_width +
         ux % reach_tile_width;
}

// One value a pixel; depth rows from the top, frame_width a row (as the frame buffer).
struct DepthBuffer {
  // The farthest a hidden drawing may be and still show: the eye distance of the
  // surface painted there plus its slack (the sum the test would form); infinite
  // where none. Stored as reach_bits, at reach_index.
  std::vector<ReachBits, ZeroedAllocator<ReachBits>> reach;
  std::vector<double> depth;  // eye distance of the surface painted there; infinite where none
  bool keep_depth = true;     // depth is recorded: false only when no shaded picture is tested against it
  bool painted = false;       // a shaded picture has recorded into it since it was cleared
  // Each row's leftmost and rightmost recorded pixel (left > right: none): a
  // pixel outside them holds infinity and no slack. Rows are written only by
  // the thread painting them.
  std::array<short, frame_height> row_left = depth_rows_of(frame_width), row_right = depth_rows_of(-1);
  // Every recorded pixel lies in left..right, top..bottom (folded from the rows
  // by mark_depth_painted; left > right: none).
  int left = 0, top = 0, right = -1, bottom = -1;
};

// Sizes buffer to the screen (depth too when keep_depth), every pixel hiding nothing.
void clear_depth_buffer(DepthBuffer& buffer);
// Once a shaded picture has recorded into buffer: painted, and its box folded from the rows.
void mark_depth_painted(DepthBuffer& buffer);

// Pixel (x, y), on the screen, gets depth d and slack s.
inline void record_depth(DepthBuffer& buffer, int x, int y, double d, double s) {
  buffer.reach[reach_index(x, y)] = reach_bits(d + s);
  if (buffer.keep_depth) buffer.depth[static_cast<std::size_t>(y) * frame_width + static_cast<std::size_t>(x)] = d;
  if (x < buffer.row_left[static_cast<std::size_t>(y)]) buffer.row_left[static_cast<std::size_t>(y)] = static_cast<short>(x);
  if (x > buffer.row_right[static_cast<std::size_t>(y)]) buffer.row_right[static_cast<std::size_t>(y)] = static_cast<short>(x);
}

// Distance of the world point from the eye (view_state's, set up first), the
// sum formed as the patch file's depth forms it.
inline Real eye_distance_to(Real x, Real y, Real z) {
  const Vec3& e = view_state.eye_point;
  return real_sqrt(((x - e.x) * (x - e.x) + (y - e.y) * (y - e.y)) + (z - e.z) * (z - e.z));
}

// Whether a drawing at eye distance d shows at pixel (x, y); off the screen, or
// with the buffer empty, always.
inline bool depth_shows(const DepthBuffer& buffer, int x, int y, double d) {
  if (!buffer.painted || x < 0 || y < 0 || x >= frame_width || y >= frame_height) return true;
  const std::size_t row = static_cast<std::size_t>(y);
  // Unrecorded: infinity, which every distance but NaN lies within.
  if (x < buffer.row_left[row] || x > buffer.row_right[row]) return !(d != d);
  return d <= reach_of(buffer.reach[reach_index(x, y)]);
}

// ---- Hidden drawing: the plain primitives, each pixel kept only where it shows ----
// plot_point_color where the point shows; a point that does not project to a
// finite pixel draws nothing.
void plot_point_hidden(const DepthBuffer& buffer, Real x, Real y, Real z, Word color);
// line() in the current colour, its pixels' eye distances running linearly from
// d1 at the first end to d2 at the second.
void line_hidden_walk(const DepthBuffer& buffer, Word x1, Word y1, double d1, Word x2, Word y2, double d2);
inline void line_hidden(const DepthBuffer& buffer, Word x1, Word y1, double d1, Word x2, Word y2, double d2) {
  // Finite distances lie within the unrecorded pixels' infinity: a line whose
  // box misses every recorded pixel is hidden nowhere, and drawn as before any was.
  const bool misses = (x1 > x2 ? x1 : x2) < buffer.left || (x1 < x2 ? x1 : x2) > buffer.right ||
                      (y1 > y2 ? y1 : y2) < buffer.top || (y1 < y2 ? y1 : y2) > buffer.bottom;
  if (!buffer.painted || (misses && std::isfinite(d1) && std::isfinite(d2)))
    line(x1, y1, x2, y2);
  else
    line_hidden_walk(buffer, x1, y1, d1, x2, y2, d2);
}

}  // namespace surfkit

#endif
