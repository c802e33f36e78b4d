// codec.h: the byte layouts of the toolkit's files, written and read byte by byte.
//   word: 2 bytes, two's complement, least significant byte first.
//   Real: 10 bytes: the 64-bit significand with its explicit integer bit, least
//         significant byte first, then 16 bits (low byte first) holding the sign
//         in the top bit and the exponent biased by 16383 below it.
#ifndef SURFKIT_FILES_CODEC_H
#define SURFKIT_FILES_CODEC_H

#include <cstring>
#include <limits>

#include <surfkit/view/real.h>

namespace surfkit {

constexpr int word_bytes = 2;
constexpr int real_bytes = 10;

// On x86 a long double's first ten bytes in memory are the file layout itself,
// so a Real is stored and read by copying them: every encoding, a NaN's payload
// and the odd x87 encodings included, comes back bit for bit.
#if defined(__x86_64__) || defined(__i386__)
constexpr bool real_bytes_in_memory = true;
static_assert(std::numeric_limits<long double>::digits == 64 && sizeof(long double) >= real_bytes,
              "on x86 long double is the 80-bit x87 format");
#else
constexpr bool real_bytes_in_memory = false;
#endif

void encode_word(Word value, unsigned char* out);
Word decode_word(const unsigned char* in);

// The codec by arithmetic on the value, for machines whose long double has
// another layout. Exact for every finite value and the infinities; a NaN is
// stored as the quiet NaN of its sign. Any 10 bytes decode without fault: an
// unnormal (integer bit clear, exponent not 0) is read as the value its bits
// denote, a NaN as the quiet NaN of its sign.
void encode_real_by_value(Real value, unsigned char* out);
Real decode_real_by_value(const unsigned char* in);

inline void encode_real(Real value, unsigned char* out) {
  if constexpr (real_bytes_in_memory)
    std::memcpy(out, &value, real_bytes);
  else
    encode_real_by_value(value, out);
}

inline Real decode_real(const unsigned char* in) {
  if constexpr (real_bytes_in_memory) {
    Real value = 0;  // the bytes beyond the ten are padding
    std::memcpy(&value, in, real_bytes);
    return value;
  } else {
    return decode_real_by_value(in);
  }
}

}  // namespace surfkit

#endif
