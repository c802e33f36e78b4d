// codec.cpp: words and 10-byte Reals to and from bytes, by arithmetic on the value.
#include "files/codec.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace surfkit {

namespace {

constexpr int exponent_bias = 16383;
constexpr int exponent_all_ones = 0x7FFF;
constexpr std::uint64_t integer_bit = 0x8000000000000000ull;
constexpr std::uint64_t quiet_bit = 0x4000000000000000ull;
// A subnormal (biased exponent 0) is significand * 2^(1 - 16383 - 63).
constexpr int subnormal_scale = 1 - exponent_bias - 63;

void put_fields(std::uint64_t significand, unsigned sign_exponent, unsigned char* out) {
  for (int i = 0; i < 8; ++i) out[i] = static_cast<unsigned char>(significand >> (8 * i));
  out[8] = static_cast<unsigned char>(sign_exponent & 0xFF);
  out[9] = static_cast<unsigned char>(sign_exponent >> 8);
}

}  // namespace

void encode_word(Word value, unsigned char* out) {
  const auto bits = static_cast<std::uint16_t>(value);
  out[0] = static_cast<unsigned char>(bits & 0xFF);
  out[1] = static_cast<unsigned char>(bits >> 8);
}

Word decode_word(const unsigned char* in) {
  return static_cast<Word>(static_cast<std::uint16_t>(in[0] | (in[1] << 8)));
}

void encode_real(Real value, unsigned char* out) {
  const unsigned sign = std::signbit(value) ? 0x8000u : 0u;
  if (std::isnan(value)) return put_fields(integer_bit | quiet_bit, sign | exponent_all_ones, out);
  if (std::isinf(value)) return put_fields(integer_bit, sign | exponent_all_ones, out);
  if (value == 0) return put_fields(0, sign, out);
  const Real magnitude = std::fabs(value);  // exact: only the sign changes
  int e = 0;
  const Real fraction = std::frexp(magnitude, &e);  // magnitude = fraction * 2^e, fraction in [0.5, 1)
  const int biased = e + exponent_bias - 1;
  if (biased <= 0) {
    const auto significand = static_cast<std::uint64_t>(std::ldexp(magnitude, -subnormal_scale));
    return put_fields(significand, sign, out);
  }
  const auto significand = static_cast<std::uint64_t>(std::ldexp(fraction, 64));
  put_fields(significand, sign | static_cast<unsigned>(biased), out);
}

Real decode_real(const unsigned char* in) {
  std::uint64_t significand = 0;
  for (int i = 7; i >= 0; --i) significand = (significand << 8) | in[i];
  const unsigned sign_exponent = in[8] | (in[9] << 8);
  const bool negative = (sign_exponent & 0x8000u) != 0;
  const int biased = static_cast<int>(sign_exponent & 0x7FFFu);
  Real magnitude;
  if (biased == exponent_all_ones) {
    magnitude = (significand & ~integer_bit) == 0 ? std::numeric_limits<Real>::infinity()
                                                  : std::numeric_limits<Real>::quiet_NaN();
  } else if (biased == 0) {
    magnitude = std::ldexp(static_cast<Real>(significand), subnormal_scale);
  } else {
    magnitude = std::ldexp(static_cast<Real>(significand), biased - exponent_bias - 63);
  }
  return negative ? -magnitude : magnitude;
}

}  // namespace surfkit
