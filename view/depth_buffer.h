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

#include <vector>

#include <surfkit/platform/graphics.h>
#include <surfkit/view/real.h>
#include <surfkit/view/view_state.h>

namespace surfkit {

// One value a pixel, rows from the top, frame_width a row (as the frame buffer).
struct DepthBuffer {
  std::vector<double> depth;  // eye distance of the surface painted there; infinite where none
  std::vector<double> slack;  // how much farther a hidden drawing may be and still show, >= 0
  bool painted = false;       // a shaded picture has recorded into it since it was cleared
};

// Sizes buffer to the screen, every pixel hiding nothing.
void clear_depth_buffer(DepthBuffer& buffer);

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
  const int i = y * frame_width + x;
  return d <= buffer.depth[i] + buffer.slack[i];
}

// ---- Hidden drawing: the plain primitives, each pixel kept only where it shows ----
// plot_point_color where the point shows; a point that does not project to a
// finite pixel draws nothing.
void plot_point_hidden(const DepthBuffer& buffer, Real x, Real y, Real z, Word color);
// line() in the current colour, its pixels' eye distances running linearly from
// d1 at the first end to d2 at the second.
void line_hidden(const DepthBuffer& buffer, Word x1, Word y1, double d1, Word x2, Word y2, double d2);

}  // namespace surfkit

#endif
