// STUB: to be written.
#include "render/patch_fill.h"
namespace surfkit {
PointBuffer point_buffer;
Word segments_cross(std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t) { return 0; }
Word untwist_quad(Word&, Word&, Word&, Word&, Word&, Word&, Word&, Word&) { return 0; }
void rasterize_edge(Word, Word, Word, Word) {}
void outline_triangle(Word, Word, Word, Word, Word, Word) {}
void fill_triangle(Word, Word, Word) {}
Word shade_pattern(Word) { return 0; }
void draw_quad_pattern(Word, Word, Word, Word, Word, Word, Word, Word, Word, Word, Word, Word) {}
void draw_quad_shaded(Word, Word, Word, Word, Word, Word, Word, Word, Word, Word, Word, Word) {}
}  // namespace surfkit
