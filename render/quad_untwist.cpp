// quad_untwist.cpp: the crossing test and the bow-tie repair of a patch's corners.
#include <cstdint>
#include <utility>

#include <surfkit/render/patch_fill.h>

namespace surfkit {

// Differences and products in 64 bits: for 16-bit corners a difference is below
// 2^17 and a product below 2^34, so nothing overflows. Wider corners are the caller's.
Word segments_cross(std::int32_t px, std::int32_t py, std::int32_t qx, std::int32_t qy, std::int32_t rx,
                    std::int32_t ry, std::int32_t sx, std::int32_t sy) {
  using W = std::int64_t;
  const W den = (W(qx) - px) * (W(ry) - sy) - (W(rx) - sx) * (W(qy) - py);
  if (den == 0) return 0;  // parallel or collinear
  const Real s = Real((W(rx) - px) * (W(ry) - sy) - (W(rx) - sx) * (W(ry) - py)) / Real(den);  // along P->Q
  const Real t = Real((W(qx) - px) * (W(ry) - py) - (W(rx) - px) * (W(qy) - py)) / Real(den);  // along R->S
  return (0 < s && s < 1 && 0 < t && t < 1) ? 1 : 0;
}

Word untwist_quad(Word& x0, Word& y0, Word& x1, Word& y1, Word& x2, Word& y2, Word& x3, Word& y3) {
  if (segments_cross(x0, y0, x1, y1, x2, y2, x3, y3)) {  // P0-P1 crosses P2-P3
    std::swap(x0, x3);
    std::swap(y0, y3);
    return 14;
  }
  if (segments_cross(x0, y0, x3, y3, x2, y2, x1, y1)) {  // P3-P0 crosses P1-P2
    std::swap(x0, x1);
    std::swap(y0, y1);
    return 12;
  }
  return 0;
}

}  // namespace surfkit
