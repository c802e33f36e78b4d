// real.cpp: the double-precision math wrappers.
#include <surfkit/view/real.h>

#include <math.h>

namespace surfkit {

// Each function narrows its argument to double and widens the double result, so an argument of 1 +
// 2^-60 is taken as exactly 1.
Real real_sqrt(Real x) { return static_cast<Real>(::sqrt(static_cast<double>(x))); }
Real real_sin(Real x) { return static_cast<Real>(::sin(static_cast<double>(x))); }
Real real_cos(Real x) { return static_cast<Real>(::cos(static_cast<double>(x))); }
Real real_abs(Real x) { return static_cast<Real>(::fabs(static_cast<double>(x))); }

}  // namespace surfkit
