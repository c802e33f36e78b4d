// codec.h: the byte layouts of the toolkit's files, written and read byte by byte.
//   word: 2 bytes, two's complement, least significant byte first.
//   Real: 10 bytes: the 64-bit significand with its explicit integer bit, least
//         significant byte first, then 16 bits (low byte first) holding the sign
//         in the top bit and the exponent biased by 16383 below it.
#ifndef SURFKIT_FILES_CODEC_H
#define SURFKIT_FILES_CODEC_H

#include <surfkit/view/real.h>

namespace surfkit {

constexpr int word_bytes = 2;
constexpr int real_bytes = 10;

void encode_word(Word value, unsigned char* out);
Word decode_word(const unsigned char* in);

// Exact for every finite value and the infinities; a NaN is stored as the quiet
// NaN of its sign. Any 10 bytes decode without fault: an unnormal (integer bit
// clear, exponent not 0) is read as the value its bits denote.
void encode_real(Real value, unsigned char* out);
Real decode_real(const unsigned char* in);

}  // namespace surfkit

#endif
