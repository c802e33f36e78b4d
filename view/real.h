// real.h: the toolkit's number types and the arithmetic rules every routine shares.
#ifndef SURFKIT_VIEW_REAL_H
#define SURFKIT_VIEW_REAL_H

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>

#include <surfkit/platform/word.h>

namespace surfkit {

// All geometry is computed in the 80-bit x87 extended format; the files store it too.
// A decimal constant is the double value of its decimal held as a Real: Real(1e-6),
// never 1e-6L, which is a different number.
using Real = long double;
static_assert(LDBL_MANT_DIG == 64 && std::numeric_limits<Real>::is_iec559,
              "Real must be the 80-bit IEEE 754 extended format");

// A component function of a parametric surface, called with (u, v).
using SurfaceFn = Real (*)(Real u, Real v);

// How one surface's patches are painted; always handed over in this order.
struct SurfaceStyle {
  Word front_edge;     // outline colour of a front-facing patch
  Word back_edge;      // outline colour of a back-facing patch
  Word front_ink;      // front fill colour where the pattern bit is 1
  Word front_paper;    // front fill colour where the pattern bit is 0
  Word back_ink;       // as front_ink, for back faces
  Word back_paper;     // as front_paper, for back faces
  Word front_pattern;  // low 8 bits: dither of front faces; negative in surface 1 selects shaded mode
  Word back_pattern;   // low 8 bits: dither of back faces
};

// The double d, hidden from the optimiser: it must assume any value, so a call
// on it is never folded at compile time (where a constant argument could give
// other bits than the run-time library) nor merged with another call.
inline double opaque_double(double d) {
#if defined(__x86_64__)
  asm volatile("" : "+x"(d));
#else
  asm volatile("" : "+m"(d));
#endif
  return d;
}

// Square root, sine, cosine and absolute value go through the double
// functions: the argument is rounded to double, the result widened back.
inline Real real_sqrt(Real x) { return static_cast<Real>(std::sqrt(opaque_double(static_cast<double>(x)))); }
inline Real real_sin(Real x) { return static_cast<Real>(std::sin(opaque_double(static_cast<double>(x)))); }
inline Real real_cos(Real x) { return static_cast<Real>(std::cos(opaque_double(static_cast<double>(x)))); }
inline Real real_abs(Real x) { return static_cast<Real>(std::fabs(opaque_double(static_cast<double>(x)))); }

// The truncation of a Real to 64 bits toward zero, for callers that need the
// full integer. NaN, infinities and values beyond the 64-bit range give
// INT64_MIN, the x87 "integer indefinite" 0x8000000000000000.
inline std::int64_t to_int64(Real x) {
  // Exactly the values whose truncation fits: (-2^63 - 1, 2^63). NaN fails both tests.
  constexpr Real lower = -9223372036854775809.0L;
  constexpr Real upper = 9223372036854775808.0L;
  if (!(x > lower && x < upper)) return INT64_MIN;
#if defined(__x86_64__) || defined(__i386__)
  // fisttp (SSE3) stores truncated whatever the rounding mode; the cast would
  // switch the x87 control word to truncation and back around fistp.
  if (__builtin_cpu_supports("sse3")) {
    std::int64_t n;
    asm("fisttpll %0" : "=m"(n) : "t"(x) : "st");
    return n;
  }
#endif
  return static_cast<std::int64_t>(x);
}

// The one conversion of a Real to a word: truncate toward zero to 64 bits and
// keep the low 16 bits as signed; out-of-range values, NaN and the infinities
// give 0, the low bits of the integer indefinite.
inline Word to_word(Real x) {
  return static_cast<Word>(static_cast<std::uint16_t>(static_cast<std::uint64_t>(to_int64(x)) & 0xFFFFu));
}

}  // namespace surfkit

#endif
