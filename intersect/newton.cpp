// STUB: to be written.
#include "intersect/newton.h"
namespace surfkit {
Word newton_solve(ResidualFn, ResidualFn, ResidualFn, Vector3&, Real, Word, Vector3&) { return -1; }
}  // namespace surfkit
