// font8x8.h: private to platform/: the 8x8 text font of outtextxy.
#ifndef SURFKIT_PLATFORM_FONT8X8_H
#define SURFKIT_PLATFORM_FONT8X8_H

#include <cstdint>

namespace surfkit {

// Glyphs of the printable ASCII characters 32 (' ') to 126 ('~'), in that order.
// Each glyph is 8 rows from the top; in a row, bit 7 is the leftmost pixel.
constexpr int font_first_char = 32;
constexpr int font_last_char = 126;
constexpr int font_glyph_size = 8;
extern const std::uint8_t font8x8[font_last_char - font_first_char + 1][font_glyph_size];

}  // namespace surfkit

#endif
