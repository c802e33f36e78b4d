// STUB: to be written.
#include "render/renderers.h"
namespace surfkit {
Word render_two_surfaces(SurfaceFn, SurfaceFn, SurfaceFn, Real, Real, Real, Real, SurfaceStyle, SurfaceFn, SurfaceFn,
                         SurfaceFn, Real, Real, Real, Real, SurfaceStyle, const char*, Word) { return -1; }
Word render_surface(SurfaceFn, SurfaceFn, SurfaceFn, Real, Real, Real, Real, Box&, SurfaceStyle, const char*, Word) { return -1; }
}  // namespace surfkit
