// stepping.h: the one termination rule of every loop that steps a parameter by
// repeated addition (meshes, patch grids, the tracer's scans, bounding boxes).
// A loop whose step is not positive, NaN or infinite, or too small to move its
// start value, makes no pass (step_moves); a loop whose addition stops moving
// the running value later on ends there (advance). Where the rule does not fire,
// the loop runs exactly as its arithmetic says. A NaN or infinite range end is
// the caller's to refuse (ends_finite).
#ifndef SURFKIT_VIEW_STEPPING_H
#define SURFKIT_VIEW_STEPPING_H

#include <cmath>
#include <limits>

#include <surfkit/view/real.h>

namespace surfkit {

// A step that a loop may run with: positive and finite (false for NaN).
inline bool step_usable(Real step) { return step > 0 && step <= std::numeric_limits<Real>::max(); }

// A loop from start by step may make passes: the step usable and start + step
// different from start. When false the loop makes none.
inline bool step_moves(Real start, Real step) { return step_usable(step) && start + step != start; }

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
