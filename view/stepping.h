// stepping.h: the one termination rule of every loop that steps a parameter by
// repeated addition (meshes, patch grids, the tracer's scans, bounding boxes).
// A loop whose step is not positive, NaN or infinite makes no pass; a loop whose
// addition leaves the running value unchanged stops there. Where the rule does
// not fire, the loop runs exactly as its arithmetic says.
#ifndef SURFKIT_VIEW_STEPPING_H
#define SURFKIT_VIEW_STEPPING_H

#include <cmath>

#include "view/real.h"

namespace surfkit {

// A step that a loop may run with: positive and finite (false for NaN).
inline bool step_usable(Real step) { return step > 0 && step <= std::numeric_limits<Real>::max(); }

// Both ends of a range finite.
inline bool ends_finite(Real a, Real b) { return std::isfinite(a) && std::isfinite(b); }

// value := value + step; false, leaving value alone, when the sum equals value
// (a step too small to move it): the caller's loop must end.
inline bool advance(Real& value, Real step) {
  const Real next = value + step;
  if (next == value) return false;
  value = next;
  return true;
}

}  // namespace surfkit

#endif
