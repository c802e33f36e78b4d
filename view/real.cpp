// real.cpp: the double-precision math wrappers and the Real-to-word conversion.
#include "view/real.h"

#include <math.h>

namespace surfkit {

Real real_sqrt(Real x) { return static_cast<Real>(::sqrt(static_cast<double>(x))); }
Real real_sin(Real x) { return static_cast<Real>(::sin(static_cast<double>(x))); }
Real real_cos(Real x) { return static_cast<Real>(::cos(static_cast<double>(x))); }
Real real_abs(Real x) { return static_cast<Real>(::fabs(static_cast<double>(x))); }

std::int64_t to_int64(Real x) {
  // Exactly the values whose truncation fits: (-2^63 - 1, 2^63). NaN fails both tests.
  constexpr Real lower = -9223372036854775809.0L;
  constexpr Real upper = 9223372036854775808.0L;
  if (!(x > lower && x < upper)) return INT64_MIN;
  return static_cast<std::int64_t>(x);
}

Word to_word(Real x) {
  const auto low = static_cast<std::uint16_t>(static_cast<std::uint64_t>(to_int64(x)) & 0xFFFFu);
  return static_cast<Word>(low);
}

}  // namespace surfkit
