// STUB: glyphs to be drawn.
#include "platform/font8x8.h"
namespace surfkit {
const std::uint8_t font8x8[font_last_char - font_first_char + 1][font_glyph_size] = {};
}  // namespace surfkit
