// codec.cpp: words to and from bytes, and the codec of 10-byte Reals by arithmetic
// on the value (the one machines without the x87 layout in memory use).
#include <surfkit/files/codec.h>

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

// Powers of two for decoding normal encodings without ldexp: 2^(biased - 16446)
// = coarse[biased >> 8] * fine[biased & 255], both factors normal and the product
// exact (down to 2^-16445, the smallest subnormal, at biased 1).
struct PowerTables {
  Real coarse[128];  // 2^(256 i - 16191)
  Real fine[256];    // 2^(j - 255)
};

constexpr PowerTables make_power_tables() {
  PowerTables t{};
  Real p = 1;
  for (int k = 0; k < 255; ++k) p /= 2;
  for (int j = 0; j < 256; ++j, p *= 2) t.fine[j] = p;
  Real c = 1;
  for (int k = 0; k < 16191; ++k) c /= 2;
  for (int i = 0; i < 128; ++i) {
    t.coarse[i] = c;
    if (i < 127)
      for (int k = 0; k < 256; ++k) c *= 2;
  }
  return t;
}

constexpr PowerTables power_tables = make_power_tables();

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

void encode_real_by_value(Real value, unsigned char* out) {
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

Real decode_real_by_value(const unsigned char* in) {
  // Written as one expression so that the compiler makes it a single load on a
  // little-endian machine (a shifting loop stays eight loads).
  const std::uint64_t significand =
      std::uint64_t{in[0]} | std::uint64_t{in[1]} << 8 | std::uint64_t{in[2]} << 16 | std::uint64_t{in[3]} << 24 |
      std::uint64_t{in[4]} << 32 | std::uint64_t{in[5]} << 40 | std::uint64_t{in[6]} << 48 |
      std::uint64_t{in[7]} << 56;
  const unsigned sign_exponent = in[8] | (in[9] << 8);
  const bool negative = (sign_exponent & 0x8000u) != 0;
  const int biased = static_cast<int>(sign_exponent & 0x7FFFu);
  Real magnitude;
  if ((significand & integer_bit) != 0 && biased != 0 && biased != exponent_all_ones) {
    // A normal encoding: both factors are exact and the product is the normal
    // number the bits denote, so no rounding happens (the common case, by far).
    const Real power = power_tables.coarse[biased >> 8] * power_tables.fine[biased & 0xFF];
    magnitude = static_cast<Real>(significand) * power;
  } else if (biased == exponent_all_ones) {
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
