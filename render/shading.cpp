// STUB: to be written.
#include "render/shading.h"
namespace surfkit {
Word surface_normal(Real& nx, Real& ny, Real& nz, SurfaceFn, SurfaceFn, SurfaceFn, Real, Real) { nx = ny = nz = 0; return 0; }
Real shade_of_normal(Real, Real, Real) { return 0; }
Word shade_level(Real) { return 0; }
}  // namespace surfkit
