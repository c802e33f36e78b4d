// word.h: the signed 16-bit word of the whole toolkit: screen coordinates,
// colours, dither patterns, small results and the words of its files.
#ifndef SURFKIT_PLATFORM_WORD_H
#define SURFKIT_PLATFORM_WORD_H

#include <cstdint>

namespace surfkit {

using Word = std::int16_t;

}  // namespace surfkit

#endif
