// triangle_rows.cpp: the rows of a triangle's outline worked out from its
// corners: each edge's extent on a row, and the sum of the fill's span lengths
// over a band of rows, without walking the edges.
#include <surfkit/render/patch_fill_local.h>

#include <algorithm>

namespace surfkit {

namespace {

using i64 = std::int64_t;

// Sum over i = 0 .. n-1 of floor((a*i + b) / m), for n >= 0, m > 0, a >= 0, b >= 0,
// in O(log m) steps (the Euclid-like reduction of floor sums).
i64 floor_sum(i64 n, i64 m, i64 a, i64 b) {
  i64 sum = 0;
  for (;;) {
    if (a >= m) {
      sum += (n - 1) * n / 2 * (a / m);
      a %= m;
    }
    if (b >= m) {
      sum += n * (b / m);
      b %= m;
    }
    const i64 y_max = a * n + b;
    if (y_max < m) return sum;
    n = y_max / m;
    b = y_max % m;
    std::swap(m, a);
  }
}

// ceil(p / q) for p >= 0, q > 0.
inline i64 ceil_div(i64 p, i64 q) { return (p + q - 1) / q; }

// Minor offset of step k.
inline i64 step_offset(const EdgeRows& e, i64 k) { return e.D == 0 ? 0 : (2 * i64{e.d} * k + e.D) / (2 * i64{e.D}); }

// Sum of step_offset over k = 0 .. t-1.
inline i64 step_offset_sum(const EdgeRows& e, i64 t) { return e.D == 0 ? 0 : floor_sum(t, 2 * i64{e.D}, 2 * i64{e.d}, e.D); }

// For a shallow edge: the first and last step on minor offset m (0 <= m <= d).
// Step k is on offset m when 2dk >= 2Dm - D and 2dk < 2D(m + 1) - D.
inline i64 first_step(const EdgeRows& e, i64 m) { return m == 0 ? 0 : ceil_div(e.D * (2 * m - 1), 2 * i64{e.d}); }
inline i64 last_step(const EdgeRows& e, i64 m) { return m == e.d ? e.D : ceil_div(e.D * (2 * m + 1), 2 * i64{e.d}) - 1; }

// Minor offset of a shallow edge's row y.
inline int row_offset(const EdgeRows& e, int y) { return (e.falling ? e.Y - y : y) - e.ys; }

// Sums of the least and of the greatest x over rows y0 .. y1 of the edge.
void edge_extent_sums(const EdgeRows& e, int y0, int y1, i64& lo_sum, i64& hi_sum) {
  const i64 rows = i64{y1} - y0 + 1;
  if (!e.shallow) {
    // One point a row, at step k = y - xs.
    const i64 k0 = i64{y0} - e.xs, k1 = i64{y1} - e.xs;
    const i64 offsets = step_offset_sum(e, k1 + 1) - step_offset_sum(e, k0);
    lo_sum = hi_sum = e.falling ? rows * (i64{e.X} - e.ys) - offsets : rows * e.ys + offsets;
    return;
  }
  i64 m0 = row_offset(e, y0), m1 = row_offset(e, y1);
  if (m0 > m1) std::swap(m0, m1);
  const i64 D = e.D, d = e.d;
  // first_step(m) = floor((2Dm - D + 2d - 1) / 2d) for m >= 1; offset 0 starts at step 0.
  i64 firsts = 0;
  const i64 f0 = std::max<i64>(m0, 1);
  if (f0 <= m1) firsts = floor_sum(m1 - f0 + 1, 2 * d, 2 * D, 2 * D * f0 - D + 2 * d - 1);
  // last_step(m) = floor((2Dm + D + 2d - 1) / 2d) - 1 for m < d; offset d ends at step D.
  i64 lasts = 0;
  const i64 l1 = std::min<i64>(m1, d - 1);
  if (m0 <= l1) lasts = floor_sum(l1 - m0 + 1, 2 * d, 2 * D, 2 * D * m0 + D + 2 * d - 1) - (l1 - m0 + 1);
  if (m1 == d) lasts += D;
  lo_sum = rows * e.xs + firsts;
  hi_sum = rows * e.xs + lasts;
}

// Rows a band is cut to before its spans are summed one by one.
constexpr int band_min_rows = 8;
// Gap between the two edges' points at both ends of a band that keeps them
// apart on every row of it: each edge's least and greatest x stay within one
// pixel of a straight line between its corner rows, so the gap is a straight
// line's within two.
constexpr int band_min_gap = 5;

i64 spans_row_by_row(const EdgeRows (&edges)[3], int y0, int y1) {
  i64 total = 0;
  for (int y = y0; y <= y1; ++y) {
    int left, right;
    triangle_row_span(edges, y, left, right);
    total += i64{right} - left + 1;
  }
  return total;
}

// Sum of span lengths over rows y0 .. y1 that edges a and b both cross and no
// corner row lies in: where a band keeps one edge wholly left of the other and
// the search bounds cut neither side or all of it, its sums come in closed form;
// other bands are halved.
i64 two_edge_spans(const EdgeRows (&edges)[3], const EdgeRows& a, const EdgeRows& b, int y0, int y1) {
  if (y1 - y0 + 1 <= band_min_rows) return spans_row_by_row(edges, y0, y1);
  int a_lo0, a_hi0, a_lo1, a_hi1, b_lo0, b_hi0, b_lo1, b_hi1;
  edge_row_extent(a, y0, a_lo0, a_hi0);
  edge_row_extent(a, y1, a_lo1, a_hi1);
  edge_row_extent(b, y0, b_lo0, b_hi0);
  edge_row_extent(b, y1, b_lo1, b_hi1);
  const EdgeRows* left_edge = nullptr;
  const EdgeRows* right_edge = nullptr;
  int left0 = 0, left1 = 0, right0 = 0, right1 = 0;  // the left edge's least x and the right edge's greatest, at both ends
  if (b_lo0 - a_hi0 >= band_min_gap && b_lo1 - a_hi1 >= band_min_gap) {
    left_edge = &a, right_edge = &b;
    left0 = a_lo0, left1 = a_lo1, right0 = b_hi0, right1 = b_hi1;
  } else if (a_lo0 - b_hi0 >= band_min_gap && a_lo1 - b_hi1 >= band_min_gap) {
    left_edge = &b, right_edge = &a;
    left0 = b_lo0, left1 = b_lo1, right0 = a_hi0, right1 = a_hi1;
  }
  // An edge's x is monotonic along it, so the bounds cut all of the band or none of it when they cut both ends alike.
  const int bound = fill_search_bound;
  const bool left_cut = left0 > bound && left1 > bound, left_whole = left0 <= bound && left1 <= bound;
  const bool right_cut = right0 < -bound && right1 < -bound, right_whole = right0 >= -bound && right1 >= -bound;
  if (!left_edge || !(left_cut || left_whole) || !(right_cut || right_whole)) {
    const int mid = y0 + (y1 - y0) / 2;
    return two_edge_spans(edges, a, b, y0, mid) + two_edge_spans(edges, a, b, mid + 1, y1);
  }
  const i64 rows = i64{y1} - y0 + 1;
  i64 lo_sum, hi_sum, left_sum, right_sum;
  edge_extent_sums(*left_edge, y0, y1, lo_sum, hi_sum);
  left_sum = left_cut ? rows * bound : lo_sum;
  edge_extent_sums(*right_edge, y0, y1, lo_sum, hi_sum);
  right_sum = right_cut ? -rows * bound : hi_sum;
  return right_sum - left_sum + rows;
}

}  // namespace

void edge_row_extent(const EdgeRows& e, int y, int& lo, int& hi) {
  if (!e.shallow) {
    const i64 b = e.ys + step_offset(e, i64{y} - e.xs);
    lo = hi = static_cast<int>(e.falling ? e.X - b : b);
    return;
  }
  const int m = row_offset(e, y);
  lo = static_cast<int>(e.xs + first_step(e, m));
  hi = static_cast<int>(e.xs + last_step(e, m));
}

void triangle_row_span(const EdgeRows (&edges)[3], int y, int& left, int& right) {
  left = fill_search_bound;
  right = -fill_search_bound;
  for (const EdgeRows& e : edges) {
    if (y < e.y_lo || y > e.y_hi) continue;
    int lo, hi;
    edge_row_extent(e, y, lo, hi);
    left = std::min(left, lo);
    right = std::max(right, hi);
  }
}

std::int64_t triangle_span_total(const EdgeRows (&edges)[3], int y0, int y1) {
  // Corner rows are summed one by one; between two of them exactly two edges cross every row.
  int corners[6];
  for (int i = 0; i < 3; ++i) corners[2 * i] = edges[i].y_lo, corners[2 * i + 1] = edges[i].y_hi;
  std::sort(corners, corners + 6);
  i64 total = 0;
  int next = y0;  // the first row not yet summed
  auto band = [&](int from, int to) {
    if (from > to) return;
    const EdgeRows* crossing[3];
    int count = 0;
    for (const EdgeRows& e : edges)
      if (e.y_lo <= from && e.y_hi >= to) crossing[count++] = &e;
    total += count == 2 ? two_edge_spans(edges, *crossing[0], *crossing[1], from, to)
                        : spans_row_by_row(edges, from, to);
  };
  for (int c : corners) {
    if (c < next || c > y1) continue;
    band(next, c - 1);
    total += spans_row_by_row(edges, c, c);
    next = c + 1;
  }
  band(next, y1);
  return total;
}

}  // namespace surfkit
