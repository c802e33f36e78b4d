// STUB: to be written.
#include "intersect/intersection.h"
namespace surfkit {
Real fixed_parameter = 0;
void draw_intersection(SurfaceFn, SurfaceFn, SurfaceFn, SurfaceFn, SurfaceFn, SurfaceFn, Real, Real, Real, Real, Real, Real, Real) {}
}  // namespace surfkit
