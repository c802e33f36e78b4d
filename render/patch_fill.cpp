// patch_fill.cpp: one patch painted as two dithered triangles, then outlined.
#include <surfkit/render/patch_fill.h>

#include <surfkit/platform/graphics.h>
#include <surfkit/render/patch_fill_local.h>

namespace surfkit {

namespace {

// Pattern of shade levels 1 to 16; 0 or less takes 1, 17 or more 255. The count
// of ink bits never falls as the level rises.
constexpr Word shade_patterns[16] = {17, 5, 3, 73, 21, 7, 85, 153, 99, 51, 27, 15, 213, 109, 219, 231};

}  // namespace

Word shade_pattern(Word shade_level) {
  if (shade_level <= 0) return 1;
  if (shade_level >= 17) return 255;
  return shade_patterns[shade_level - 1];
}

// Split along P0-P2: the second triangle repaints that diagonal and its counter
// starts afresh; the outline goes over the fill.
void draw_quad(FillContext& c, Word x0, Word y0, Word x1, Word y1, Word x2, Word y2, Word x3, Word y3,
               Word edge_color, Word ink, Word paper, Word pattern, const QuadDepth* depth) {
  if (depth) {
    draw_quad_depth(c, x0, y0, x1, y1, x2, y2, x3, y3, edge_color, ink, paper, pattern, *depth);
    return;
  }
  outline_triangle(c, x0, y0, x1, y1, x2, y2);
  fill_triangle(c, ink, paper, pattern, nullptr);
  outline_triangle(c, x0, y0, x2, y2, x3, y3);
  fill_triangle(c, ink, paper, pattern, nullptr);
  if (c.shared) {
    line_in(c.rows, x0, y0, x1, y1, edge_color);
    line_in(c.rows, x1, y1, x2, y2, edge_color);
    line_in(c.rows, x2, y2, x3, y3, edge_color);
    line_in(c.rows, x3, y3, x0, y0, edge_color);
    return;
  }
  setcolor(edge_color);
  line(x0, y0, x1, y1);
  line(x1, y1, x2, y2);
  line(x2, y2, x3, y3);
  line(x3, y3, x0, y0);
}

void draw_quad_pattern(Word x0, Word y0, Word x1, Word y1, Word x2, Word y2, Word x3, Word y3, Word edge_color,
                       Word ink, Word paper, Word pattern, const QuadDepth* depth) {
  draw_quad(screen_fill(), x0, y0, x1, y1, x2, y2, x3, y3, edge_color, ink, paper, pattern, depth);
}

void draw_quad_shaded(Word x0, Word y0, Word x1, Word y1, Word x2, Word y2, Word x3, Word y3, Word edge_color,
                      Word ink, Word paper, Word shade_level, const QuadDepth* depth) {
  draw_quad_pattern(x0, y0, x1, y1, x2, y2, x3, y3, edge_color, ink, paper, shade_pattern(shade_level), depth);
}

}  // namespace surfkit
