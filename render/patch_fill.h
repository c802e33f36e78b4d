// patch_fill.h: one patch painted as two dithered triangles and an outline.
#ifndef SURFKIT_RENDER_PATCH_FILL_H
#define SURFKIT_RENDER_PATCH_FILL_H

#include <cstdint>

#include <surfkit/view/depth_buffer.h>
#include <surfkit/view/projection.h>
#include <surfkit/view/real.h>

namespace surfkit {

// ---- Depth: an optional target the fill writes when it is given -------------
// Where a patch's pixels record their depth, and what they must not lie behind.
struct DepthTarget {
  DepthBuffer* record;    // every pixel painted gets its depth and the patch's slack
  const double* earlier;  // null, or depths (as record's) a pixel is not painted behind
};
struct FillDepth;  // a triangle's depth across the screen (the fill's own)
// The patch's corners' depths in ring order, and its slack.
struct QuadDepth {
  DepthTarget target;
  double corner[4];
  double slack;
};

// 1 when segment P-Q and segment R-S cross at a point inside both (strictly), else 0.
Word segments_cross(std::int32_t px, std::int32_t py, std::int32_t qx, std::int32_t qy, std::int32_t rx,
                    std::int32_t ry, std::int32_t sx, std::int32_t sy);
// Exchanges two corners of a self-crossing ring: 14 (P0 with P3), 12 (P0 with P1) or 0.
Word untwist_quad(Word& x0, Word& y0, Word& x1, Word& y1, Word& x2, Word& y2, Word& x3, Word& y3);
// Appends the points of the segment, both ends included, to the fill's outline buffer.
void rasterize_edge(Word xa, Word ya, Word xb, Word yb);
// Empties the outline buffer and rasterises the edges P0-P1, P1-P2, P0-P2.
void outline_triangle(Word x0, Word y0, Word x1, Word y1, Word x2, Word y2);
// Fills the triangle whose outline the buffer holds; dither bit 1 first.
// With depth, only pixels not behind depth->target.earlier, each recorded.
void fill_triangle(Word ink, Word paper, Word pattern, const FillDepth* depth = nullptr);
// The pattern that draw_quad_shaded uses for a shade level (signed lookup).
Word shade_pattern(Word shade_level);
// Triangles P0 P1 P2 and P0 P2 P3 filled, then the outline in edge_color (left
// current). With depth, every pixel as fill_triangle's, the outline's too.
void draw_quad_pattern(Word x0, Word y0, Word x1, Word y1, Word x2, Word y2, Word x3, Word y3, Word edge_color,
                       Word ink, Word paper, Word pattern, const QuadDepth* depth = nullptr);
void draw_quad_shaded(Word x0, Word y0, Word x1, Word y1, Word x2, Word y2, Word x3, Word y3, Word edge_color,
                      Word ink, Word paper, Word shade_level, const QuadDepth* depth = nullptr);

}  // namespace surfkit

#endif
