// figure_raster.cpp: a figure model into pixels. The picture is cut into tiles
// drawn in parallel, each with its own sample buffer: every triangle is
// rasterised into a depth buffer of `samples` points a pixel, with vertices
// snapped to 1/256 pixel and integer edge functions under one fill rule, so
// a sample on an edge two triangles share belongs to exactly one of them.
// Each pixel is shaded once per triangle it shows, the samples averaged in
// linear light; lines and dots are then laid over, antialiased, and hidden
// where a surface's samples lie nearer. Every value depends on the pixel's
// place alone, never on the tile or thread that drew it.
#include <surfkit/figure/figure.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <barrier>
#include <bit>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

#include <surfkit/figure/color_map.h>
#include <surfkit/platform/workers.h>

namespace surfkit {

namespace {

constexpr int tile_size = 32;
constexpr int sub_bits = 8;
constexpr std::int64_t sub_unit = 1 << sub_bits;  // sub-pixel steps a pixel
// Vertices farther than this from the picture (in pixels) are not rasterised:
// edge functions then stay well inside 64 bits.
constexpr double coordinate_limit = 131072;
// How far (a share of the box's diagonal) a line may lie behind a surface and
// still show: a curve on a surface lies off its flat patches by their sag.
constexpr double line_depth_slack = 0.005;
constexpr float empty_depth = -1;
constexpr int srgb_table_size = 16384;
// Pixels a stroke's reach is widened by before the exact test.
constexpr double stroke_band_margin = 0.01;
// Set-up chunks at most: each keeps a bin start for every tile.
constexpr int set_up_chunk_limit = 32;

struct SamplePattern {
  int count = 0;
  // 1 / count where count is a power of two (then multiplying by it divides
  // exactly, as a division would), else 0.
  double inverse = 0;
  int ox[figure_samples_limit] = {}, oy[figure_samples_limit] = {};  // sub-pixel offsets in [0, sub_unit)
};

// A rank-1 lattice: sample s at ((s + 1/2) / n, (s * g mod n + 1/2) / n), g the
// generator (coprime to n) whose points lie farthest apart, wrapping around.
SamplePattern sample_pattern(int n) {
  SamplePattern p;
  p.count = n;
  if ((n & (n - 1)) == 0) p.inverse = 1.0 / n;
  int best_g = 1;
  long best = -1;
  for (int g = 1; g < n; ++g) {
    int a = n, b = g;
    while (b) a %= b, std::swap(a, b);
    if (a != 1) continue;
    long nearest = -1;
    for (int s = 1; s < n; ++s) {
      const long dx = std::min(s, n - s), dy0 = (static_cast<long>(s) * g) % n, dy = std::min(dy0, n - dy0);
      const long d = dx * dx + dy * dy;
      if (nearest < 0 || d < nearest) nearest = d;
    }
    if (nearest > best) best = nearest, best_g = g;
  }
  for (int s = 0; s < n; ++s) {
    p.ox[s] = static_cast<int>(((2 * s + 1) * sub_unit) / (2 * n));
    p.oy[s] = static_cast<int>(((2 * ((static_cast<long>(s) * best_g) % n) + 1) * sub_unit) / (2 * n));
  }
  return p;
}

struct Triangle {
  std::int64_t a[3], b[3], c[3];  // edge e: E(X, Y) = a X + b Y + c, >= 0 inside
  bool inclusive[3];              // whether E = 0 counts as inside
  double area2;                   // twice the area, sub-pixel units squared
  double w0, wx, wy;              // nearness at pixel point (x, y): w0 + wx x + wy y
  float lin[3][3];                // vertex colours, linear light
  int x0, x1, y0, y1;             // pixels touched, inclusive, inside the picture
  int cover;                      // samples of a pixel it may cover (opacity)
  int surface;
};

// A line or a dot: its segments in one list, drawn as one stroke.
struct Stroke {
  float lin[3];
  double half_width;
  double alpha_width;  // lines thinner than a pixel are drawn 1 px wide, fainter
  bool hidden;
};
struct Segment {
  int stroke;
  double x0, y0, w0, x1, y1, w1;  // ends in pixels and their nearness
};

// One chunk's bin lists: the indices it put in each tile, tile by tile, in
// index order. Chunks taken in order give each tile its list in index order,
// whatever the number of chunks.
struct ChunkBins {
  std::vector<std::pair<int, int>> pairs;  // tile, index, while binning
  std::vector<int> start;                  // tile t's items: [start[t], start[t + 1])
  std::vector<int> items;
};

struct Frame {
  int width = 0, height = 0, tiles_x = 0, tiles_y = 0;
  SamplePattern pattern;
  float background[3];
  // Indexed as the model's triangles and as the lines' segments in order,
  // points last; entries not drawn are left unset and binned nowhere. Not
  // zeroed, so that the threads setting them up touch their memory first.
  std::unique_ptr<Triangle[]> triangles;
  std::vector<Stroke> strokes;
  std::unique_ptr<Segment[]> segments;
  std::size_t segment_count = 0;
  std::vector<int> line_segments;  // first segment of each line, then of the points
  std::vector<ChunkBins> triangle_bins, segment_bins;
  double w_min = 0, nearness_k = 1;
  double line_slack = 0;  // nearness
  const std::uint8_t* srgb = nullptr;  // srgb_table()
};

double nearness_scale(double w_min, double w_max) { return w_max > w_min ? 0.9 / (w_max - w_min) : 1; }

// Nearness 1/depth is affine in the picture for flat triangles; mapped to
// [0.05, 0.95] over the model's range it keeps float's precision.
double nearness(const Frame& f, double depth) { return 0.05 + (1 / depth - f.w_min) * f.nearness_k; }

// Floor and ceiling of values well inside int's range (coordinates are held
// within coordinate_limit): a conversion, without a call into libm.
int floor_int(double v) {
  const int i = static_cast<int>(v);
  return i - (v < i);
}
int ceil_int(double v) {
  const int i = static_cast<int>(v);
  return i + (v > i);
}

void bin(const Frame& f, ChunkBins& bins, int index, double x0, double y0, double x1, double y1) {
  const int tx0 = std::max(0, floor_int(x0) / tile_size);
  const int ty0 = std::max(0, floor_int(y0) / tile_size);
  const int tx1 = std::min(f.tiles_x - 1, floor_int(x1) / tile_size);
  const int ty1 = std::min(f.tiles_y - 1, floor_int(y1) / tile_size);
  for (int ty = ty0; ty <= ty1; ++ty)
    for (int tx = tx0; tx <= tx1; ++tx) bins.pairs.emplace_back(ty * f.tiles_x + tx, index);
}

// A stable counting sort of the chunk's pairs by tile.
void finish_bins(const Frame& f, ChunkBins& bins) {
  const std::size_t tiles = static_cast<std::size_t>(f.tiles_x) * static_cast<std::size_t>(f.tiles_y);
  bins.start.assign(tiles + 1, 0);
  for (const auto& [tile, index] : bins.pairs) ++bins.start[static_cast<std::size_t>(tile) + 1];
  for (std::size_t t = 0; t < tiles; ++t) bins.start[t + 1] += bins.start[t];
  std::vector<int> fill(bins.start.begin(), bins.start.end() - 1);
  bins.items.resize(bins.pairs.size());
  for (const auto& [tile, index] : bins.pairs)
    bins.items[static_cast<std::size_t>(fill[static_cast<std::size_t>(tile)]++)] = index;
  bins.pairs = {};
}

// The smallest and largest nearness-to-be 1/depth of the usable vertices.
struct DepthFold {
  double w_min = 0, w_max = 0;
  bool any = false;
  void add(const FigureVertex& v) {
    if (!(v.depth > 0)) return;
    const double w = 1 / v.depth;
    if (!any) w_min = w_max = w, any = true;
    w_min = std::min(w_min, w), w_max = std::max(w_max, w);
  }
  void add(const DepthFold& o) {
    if (!o.any) return;
    if (!any) w_min = o.w_min, w_max = o.w_max, any = true;
    w_min = std::min(w_min, o.w_min), w_max = std::max(w_max, o.w_max);
  }
};

// 8-bit sRGB of linear light k / srgb_table_size: the same for every frame,
// made once and never changed.
const std::array<std::uint8_t, srgb_table_size + 1>& srgb_table() {
  static const std::array<std::uint8_t, srgb_table_size + 1> table = [] {
    std::array<std::uint8_t, srgb_table_size + 1> t;
    for (std::size_t k = 0; k < t.size(); ++k)
      t[k] = static_cast<std::uint8_t>(std::lround(255.0 * linear_to_srgb(static_cast<float>(k) / srgb_table_size)));
    return t;
  }();
  return table;
}

// What needs no vertex: sizes, sample pattern, colours, strokes, segment numbering.
void set_up_frame(const FigureModel& model, Frame& f, int chunks) {
  f.width = model.width;
  f.height = model.height;
  f.tiles_x = (f.width + tile_size - 1) / tile_size;
  f.tiles_y = (f.height + tile_size - 1) / tile_size;
  f.pattern = sample_pattern(std::clamp(model.samples, 1, figure_samples_limit));
  for (int c = 0; c < 3; ++c) f.background[c] = srgb_to_linear(model.background[c]);
  auto add_stroke = [&](const float rgb[3], double width, bool hidden) {
    Stroke s;
    for (int c = 0; c < 3; ++c) s.lin[c] = srgb_to_linear(rgb[c]);
    s.half_width = std::max(width, 1.0) / 2;
    s.alpha_width = std::min(std::max(width, 0.0), 1.0);
    s.hidden = hidden;
    f.strokes.push_back(s);
  };
  f.line_segments.reserve(model.lines.size() + 1);
  int segments = 0;
  for (const FigureLine& l : model.lines) {
    add_stroke(l.rgb, l.width_px, l.hidden);
    f.line_segments.push_back(segments);
    if (l.points.size() > 1) segments += static_cast<int>(l.points.size() - 1);
  }
  f.line_segments.push_back(segments);
  for (const FigurePoint& p : model.points) add_stroke(p.rgb, 2 * p.radius_px, p.hidden);
  f.srgb = srgb_table().data();
  f.triangles.reset(new Triangle[model.triangles.size()]);
  f.segment_count = static_cast<std::size_t>(segments) + model.points.size();
  f.segments.reset(new Segment[f.segment_count]);
  f.triangle_bins.resize(static_cast<std::size_t>(chunks));
  f.segment_bins.resize(static_cast<std::size_t>(chunks));
}

// Chunk `chunk` of `chunks` of the range [0, n).
std::pair<std::size_t, std::size_t> chunk_range(std::size_t n, int chunk, int chunks) {
  const std::size_t c = static_cast<std::size_t>(chunk), m = static_cast<std::size_t>(chunks);
  return {n * c / m, n * (c + 1) / m};
}

DepthFold fold_chunk(const FigureModel& model, int chunk, int chunks) {
  DepthFold fold;
  const auto [t0, t1] = chunk_range(model.triangles.size(), chunk, chunks);
  for (std::size_t i = t0; i < t1; ++i)
    for (const FigureVertex& v : model.triangles[i].v) fold.add(v);
  const auto [l0, l1] = chunk_range(model.lines.size(), chunk, chunks);
  for (std::size_t i = l0; i < l1; ++i)
    for (const FigureVertex& v : model.lines[i].points) fold.add(v);
  const auto [p0, p1] = chunk_range(model.points.size(), chunk, chunks);
  for (std::size_t i = p0; i < p1; ++i) fold.add(model.points[i].at);
  return fold;
}

void set_up_depths(const FigureModel& model, Frame& f, const DepthFold& fold) {
  const double k = nearness_scale(fold.w_min, fold.w_max);
  f.w_min = fold.w_min;
  f.nearness_k = k;
  const Box& b = model.annotations.bounds;
  const double diag = std::sqrt(static_cast<double>((b.x_max - b.x_min) * (b.x_max - b.x_min) +
                                                    (b.y_max - b.y_min) * (b.y_max - b.y_min) +
                                                    (b.z_max - b.z_min) * (b.z_max - b.z_min)));
  const double mid = fold.any ? 2 / (fold.w_min + fold.w_max) : 1;
  f.line_slack = line_depth_slack * diag / (mid * mid) * k;
}

// srgb_to_linear of the channels seen lately: a vertex's colour comes again in
// each triangle around it.
class LinearCache {
 public:
  LinearCache() {
    std::fill(std::begin(key_), std::end(key_), empty);
    std::fill(std::begin(value_), std::end(value_), srgb_to_linear(std::bit_cast<float>(empty)));
  }
  float operator()(float c) {
    const std::uint32_t bits = std::bit_cast<std::uint32_t>(c);
    const std::size_t slot = (bits * 2654435761u) >> (32 - slot_bits);
    if (key_[slot] != bits) key_[slot] = bits, value_[slot] = srgb_to_linear(c);
    return value_[slot];
  }

 private:
  static constexpr int slot_bits = 12;
  static constexpr std::uint32_t empty = 0xffffffff;  // a NaN, whose value the slots start with
  std::uint32_t key_[1 << slot_bits];
  float value_[1 << slot_bits];
};

// Whether t is drawn; if so r is its set-up.
bool set_up_triangle(const Frame& f, const FigureTriangle& t, Triangle& r, LinearCache& linear) {
  std::int64_t x[3], y[3];
  for (int i = 0; i < 3; ++i) {
    const FigureVertex& v = t.v[i];
    if (!(std::fabs(v.x) < coordinate_limit && std::fabs(v.y) < coordinate_limit && v.depth > 0)) return false;
  }
  int order[3] = {0, 1, 2};
  for (int i = 0; i < 3; ++i) {
    x[i] = std::llround(t.v[i].x * sub_unit);
    y[i] = std::llround(t.v[i].y * sub_unit);
  }
  std::int64_t area = (x[1] - x[0]) * (y[2] - y[0]) - (y[1] - y[0]) * (x[2] - x[0]);
  if (area == 0) return false;
  if (area < 0) {
    std::swap(order[1], order[2]);
    std::swap(x[1], x[2]);
    std::swap(y[1], y[2]);
    area = -area;
  }
  r.area2 = static_cast<double>(area);
  for (int e = 0; e < 3; ++e) {
    const int p = e, q = (e + 1) % 3;
    r.a[e] = -(y[q] - y[p]);
    r.b[e] = x[q] - x[p];
    r.c[e] = -(r.a[e] * x[p] + r.b[e] * y[p]);
    r.inclusive[e] = r.a[e] > 0 || (r.a[e] == 0 && r.b[e] > 0);
  }
  // Nearness plane through the snapped vertices, in pixels.
  double px[3], py[3], pw[3];
  for (int i = 0; i < 3; ++i) {
    px[i] = static_cast<double>(x[i]) / sub_unit;
    py[i] = static_cast<double>(y[i]) / sub_unit;
    pw[i] = nearness(f, t.v[order[i]].depth);
    for (int c = 0; c < 3; ++c) r.lin[i][c] = linear(t.v[order[i]].rgb[c]);
  }
  const double d = (px[1] - px[0]) * (py[2] - py[0]) - (py[1] - py[0]) * (px[2] - px[0]);
  r.wx = ((pw[1] - pw[0]) * (py[2] - py[0]) - (py[1] - py[0]) * (pw[2] - pw[0])) / d;
  r.wy = ((px[1] - px[0]) * (pw[2] - pw[0]) - (pw[1] - pw[0]) * (px[2] - px[0])) / d;
  r.w0 = pw[0] - r.wx * px[0] - r.wy * py[0];
  const std::int64_t xmin = std::min({x[0], x[1], x[2]}), xmax = std::max({x[0], x[1], x[2]});
  const std::int64_t ymin = std::min({y[0], y[1], y[2]}), ymax = std::max({y[0], y[1], y[2]});
  r.x0 = static_cast<int>(std::max<std::int64_t>(0, xmin >> sub_bits));
  r.y0 = static_cast<int>(std::max<std::int64_t>(0, ymin >> sub_bits));
  r.x1 = static_cast<int>(std::min<std::int64_t>(f.width - 1, xmax >> sub_bits));
  r.y1 = static_cast<int>(std::min<std::int64_t>(f.height - 1, ymax >> sub_bits));
  if (r.x0 > r.x1 || r.y0 > r.y1) return false;
  r.cover = static_cast<int>(std::lround(std::clamp(t.opacity, 0.0f, 1.0f) * f.pattern.count));
  if (r.cover == 0) return false;
  r.surface = t.surface;
  return true;
}

void set_up_triangle_chunk(const FigureModel& model, Frame& f, int chunk, int chunks) {
  ChunkBins& bins = f.triangle_bins[static_cast<std::size_t>(chunk)];
  const auto [t0, t1] = chunk_range(model.triangles.size(), chunk, chunks);
  LinearCache linear;
  for (std::size_t i = t0; i < t1; ++i) {
    Triangle& r = f.triangles[i];
    if (set_up_triangle(f, model.triangles[i], r, linear))
      bin(f, bins, static_cast<int>(i), r.x0, r.y0, r.x1 + 0.5, r.y1 + 0.5);
  }
  finish_bins(f, bins);
}

void set_up_segment(Frame& f, ChunkBins& bins, int index, int stroke, const FigureVertex& p, const FigureVertex& q) {
  if (!(std::fabs(p.x) < coordinate_limit && std::fabs(p.y) < coordinate_limit && std::fabs(q.x) < coordinate_limit &&
        std::fabs(q.y) < coordinate_limit && p.depth > 0 && q.depth > 0))
    return;
  const double reach = f.strokes[static_cast<std::size_t>(stroke)].half_width + 1;
  f.segments[static_cast<std::size_t>(index)] = {stroke, p.x, p.y, nearness(f, p.depth), q.x, q.y, nearness(f, q.depth)};
  bin(f, bins, index, std::min(p.x, q.x) - reach, std::min(p.y, q.y) - reach, std::max(p.x, q.x) + reach,
      std::max(p.y, q.y) + reach);
}

void set_up_segment_chunk(const FigureModel& model, Frame& f, int chunk, int chunks) {
  ChunkBins& bins = f.segment_bins[static_cast<std::size_t>(chunk)];
  const int line_total = f.line_segments.back();
  const auto [s0, s1] = chunk_range(f.segment_count, chunk, chunks);
  int index = static_cast<int>(s0);
  // The line holding segment s0: the last whose first segment is at most s0.
  std::size_t line = static_cast<std::size_t>(
      std::upper_bound(f.line_segments.begin(), f.line_segments.end() - 1, index) - f.line_segments.begin());
  line = line > 0 ? line - 1 : 0;
  for (; index < static_cast<int>(s1) && index < line_total; ++index) {
    while (index >= f.line_segments[line + 1]) ++line;
    const FigureLine& l = model.lines[line];
    const std::size_t k = static_cast<std::size_t>(index - f.line_segments[line]);
    set_up_segment(f, bins, index, static_cast<int>(line), l.points[k], l.points[k + 1]);
  }
  for (; index < static_cast<int>(s1); ++index) {
    const std::size_t p = static_cast<std::size_t>(index - line_total);
    set_up_segment(f, bins, index, static_cast<int>(model.lines.size() + p), model.points[p].at, model.points[p].at);
  }
  finish_bins(f, bins);
}

// Tile `tile`'s indices over all chunks, in index order.
void gather(const std::vector<ChunkBins>& chunks, int tile, std::vector<int>& list) {
  list.clear();
  const std::size_t t = static_cast<std::size_t>(tile);
  for (const ChunkBins& c : chunks)
    list.insert(list.end(), c.items.begin() + c.start[t], c.items.begin() + c.start[t + 1]);
}

// One thread's buffers for one tile at a time.
struct TileWork {
  std::vector<float> depth;    // tile pixels x samples
  std::vector<int> owner;      // triangle of each sample, -1 for none
  std::vector<float> color;    // linear, 3 a pixel
  std::vector<float> coverage; // one stroke's alpha a pixel
  std::vector<int> triangles, segments;  // the tile's lists
};

// Floor and ceiling of p / q for q > 0.
std::int64_t floor_div(std::int64_t p, std::int64_t q) { return p >= 0 ? p / q : -((-p + q - 1) / q); }
std::int64_t ceil_div(std::int64_t p, std::int64_t q) { return -floor_div(-p, q); }

// Narrows [lo, hi] to the pixels px with step * px + at >= 0.
void clip_span(std::int64_t step, std::int64_t at, int& lo, int& hi) {
  if (step > 0) {
    lo = static_cast<int>(std::max<std::int64_t>(lo, ceil_div(-at, step)));
  } else if (step < 0) {
    hi = static_cast<int>(std::min<std::int64_t>(hi, floor_div(at, -step)));
  } else if (at < 0) {
    hi = lo - 1;
  }
}

void draw_triangles(const Frame& f, int tx0, int ty0, int tw, int th, const std::vector<int>& list, TileWork& w) {
  const int n = f.pattern.count;
  std::int64_t offset[3][figure_samples_limit];
  double depth_offset[figure_samples_limit];
  for (int index : list) {
    const Triangle& t = f.triangles[static_cast<std::size_t>(index)];
    const int x0 = std::max(t.x0, tx0), x1 = std::min(t.x1, tx0 + tw - 1);
    const int y0 = std::max(t.y0, ty0), y1 = std::min(t.y1, ty0 + th - 1);
    if (x0 > x1 || y0 > y1) continue;
    std::int64_t lo[3], hi[3];
    for (int e = 0; e < 3; ++e) {
      lo[e] = hi[e] = t.a[e] * f.pattern.ox[0] + t.b[e] * f.pattern.oy[0];
      for (int s = 0; s < n; ++s) {
        offset[e][s] = t.a[e] * f.pattern.ox[s] + t.b[e] * f.pattern.oy[s] - (t.inclusive[e] ? 0 : 1);
        lo[e] = std::min(lo[e], offset[e][s]);
        hi[e] = std::max(hi[e], offset[e][s]);
      }
    }
    // sub_unit is a power of two: its reciprocal scales exactly as dividing would.
    for (int s = 0; s < n; ++s)
      depth_offset[s] = (t.wx * f.pattern.ox[s] + t.wy * f.pattern.oy[s]) * (1 / static_cast<double>(sub_unit));
    const bool opaque = t.cover >= n;
    for (int py = y0; py <= y1; ++py) {
      // The row's pixels some sample may lie inside, and within them those
      // all samples lie inside, from the edges at the row (exact integers).
      std::int64_t row[3];
      int px0 = x0, px1 = x1;
      for (int e = 0; e < 3; ++e) {
        row[e] = t.b[e] * (py * sub_unit) + t.c[e];
        clip_span(t.a[e] * sub_unit, row[e] + hi[e], px0, px1);
      }
      if (px0 > px1) continue;
      int in0 = px0, in1 = px1;
      for (int e = 0; e < 3; ++e) clip_span(t.a[e] * sub_unit, row[e] + lo[e], in0, in1);
      const std::size_t row_base = static_cast<std::size_t>(py - ty0) * tile_size;
      for (int px = px0; px <= px1; ++px) {
        const double w_pixel = t.w0 + t.wx * px + t.wy * py;
        const std::size_t base = (row_base + (px - tx0)) * n;
        // Which samples the opacity lets it cover: a turn of the pattern by
        // pixel and surface, so layered surfaces show through each other.
        const int turn = opaque ? 0 : static_cast<int>((static_cast<unsigned>(px) * 7u + static_cast<unsigned>(py) * 11u +
                                                        static_cast<unsigned>(t.surface) * 5u) % static_cast<unsigned>(n));
        auto deposit = [&](int s) {
          const float depth = static_cast<float>(w_pixel + depth_offset[s]);
          if (depth > w.depth[base + s]) {
            w.depth[base + s] = depth;
            w.owner[base + s] = index;
          }
        };
        auto fill = [&](auto inside) {
          if (opaque) {
            for (int s = 0; s < n; ++s)
              if (inside(s)) deposit(s);
          } else {
            for (int s = 0; s < n; ++s)
              if (inside(s) && (s + turn) % n < t.cover) deposit(s);
          }
        };
        if (px >= in0 && px <= in1) {
          fill([](int) { return true; });
          continue;
        }
        // Only the edges that cross the pixel's samples are tested: mostly one.
        std::int64_t edge[3];
        const std::int64_t* off[3];
        int cut = 0;
        for (int e = 0; e < 3; ++e) {
          const std::int64_t value = t.a[e] * (px * sub_unit) + row[e];
          if (value + lo[e] < 0) edge[cut] = value, off[cut++] = offset[e];
        }
        if (cut == 0)  // outside the all-in span means some edge cuts: kept so edge[] is never read unset
          fill([](int) { return true; });
        else if (cut == 1)
          fill([&](int s) { return edge[0] + off[0][s] >= 0; });
        else if (cut == 2)
          fill([&](int s) { return edge[0] + off[0][s] >= 0 && edge[1] + off[1][s] >= 0; });
        else
          fill([&](int s) { return edge[0] + off[0][s] >= 0 && edge[1] + off[1][s] >= 0 && edge[2] + off[2][s] >= 0; });
      }
    }
  }
}

// x / the samples a pixel.
double per_sample(const Frame& f, double x) {
  return f.pattern.inverse > 0 ? x * f.pattern.inverse : x / f.pattern.count;
}

void resolve(const Frame& f, int tx0, int ty0, int tw, int th, TileWork& w) {
  const int n = f.pattern.count;
  int ids[figure_samples_limit], counts[figure_samples_limit];
  for (int y = 0; y < th; ++y)
    for (int x = 0; x < tw; ++x) {
      const std::size_t pixel = static_cast<std::size_t>(y) * tile_size + x;
      const std::size_t base = pixel * n;
      int distinct = 0, empty = 0;
      // Most pixels lie wholly inside one triangle, or outside all.
      const int first = w.owner[base];
      int same = 1;
      while (same < n && w.owner[base + same] == first) ++same;
      if (same == n && first < 0) {
        for (int c = 0; c < 3; ++c) w.color[pixel * 3 + c] = f.background[c];
        continue;
      }
      if (same == n) ids[0] = first, counts[0] = n, distinct = 1;
      for (int s = same == n ? n : 0; s < n; ++s) {
        const int id = w.owner[base + s];
        if (id < 0) {
          ++empty;
          continue;
        }
        int k = 0;
        while (k < distinct && ids[k] != id) ++k;
        if (k == distinct) ids[distinct] = id, counts[distinct] = 0, ++distinct;
        ++counts[k];
      }
      double sum[3] = {f.background[0] * static_cast<double>(empty), f.background[1] * static_cast<double>(empty),
                       f.background[2] * static_cast<double>(empty)};
      const std::int64_t X = static_cast<std::int64_t>(tx0 + x) * sub_unit + sub_unit / 2;
      const std::int64_t Y = static_cast<std::int64_t>(ty0 + y) * sub_unit + sub_unit / 2;
      for (int k = 0; k < distinct; ++k) {
        const Triangle& t = f.triangles[static_cast<std::size_t>(ids[k])];
        // Weights at the pixel's centre, held inside the triangle.
        double bary[3];
        double total = 0;
        for (int e = 0; e < 3; ++e) {
          const double value = static_cast<double>(t.a[e] * X + t.b[e] * Y + t.c[e]) / t.area2;
          bary[(e + 2) % 3] = std::clamp(value, 0.0, 1.0);
        }
        total = bary[0] + bary[1] + bary[2];
        if (!(total > 0)) bary[0] = bary[1] = bary[2] = 1, total = 3;
        for (int c = 0; c < 3; ++c)
          sum[c] += counts[k] * (bary[0] * t.lin[0][c] + bary[1] * t.lin[1][c] + bary[2] * t.lin[2][c]) / total;
      }
      for (int c = 0; c < 3; ++c) w.color[pixel * 3 + c] = static_cast<float>(per_sample(f, sum[c]));
    }
}

// The share of a pixel's samples behind nearness w (or empty).
double visible_share(const Frame& f, const TileWork& work, std::size_t pixel, double w) {
  const int n = f.pattern.count;
  const std::size_t base = pixel * n;
  int shown = 0;
  const float limit = static_cast<float>(w + f.line_slack);
  for (int s = 0; s < n; ++s) shown += work.depth[base + s] <= limit;
  return per_sample(f, shown);
}

void draw_strokes(const Frame& f, int tx0, int ty0, int tw, int th, const std::vector<int>& list, TileWork& w) {
  std::size_t k = 0;
  while (k < list.size()) {
    const int stroke_index = f.segments[static_cast<std::size_t>(list[k])].stroke;
    const Stroke& stroke = f.strokes[static_cast<std::size_t>(stroke_index)];
    int bx0 = tw, by0 = th, bx1 = -1, by1 = -1;
    for (; k < list.size() && f.segments[static_cast<std::size_t>(list[k])].stroke == stroke_index; ++k) {
      const Segment& s = f.segments[static_cast<std::size_t>(list[k])];
      // A pixel shows the stroke where its centre lies nearer the segment
      // than half the width and half a pixel. The pixels whose centres lie
      // within that reach of the segment's box, then of its line and ends (by
      // a test without a division or root), widened by far more than the
      // rounding of either, take the exact test.
      const double reach = stroke.half_width + 0.5 + stroke_band_margin;
      const int x0 = std::max(0, ceil_int(std::min(s.x0, s.x1) - reach - 0.5) - tx0);
      const int y0 = std::max(0, ceil_int(std::min(s.y0, s.y1) - reach - 0.5) - ty0);
      const int x1 = std::min(tw - 1, floor_int(std::max(s.x0, s.x1) + reach - 0.5) - tx0);
      const int y1 = std::min(th - 1, floor_int(std::max(s.y0, s.y1) + reach - 0.5) - ty0);
      const double dx = s.x1 - s.x0, dy = s.y1 - s.y0, len2 = dx * dx + dy * dy;
      const double band = reach * std::sqrt(len2), band2 = band * band;
      for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
          const double cx = tx0 + x + 0.5, cy = ty0 + y + 0.5;
          const double ax = cx - s.x0, ay = cy - s.y0, along = ax * dx + ay * dy, across = ax * dy - ay * dx;
          // Outside the band, or past either end by more than the reach.
          if (across * across > band2 || along < -band || along > len2 + band) continue;
          double t = len2 > 0 ? along / len2 : 0;
          t = std::clamp(t, 0.0, 1.0);
          const double ex = s.x0 + t * dx - cx, ey = s.y0 + t * dy - cy;
          const double d = std::sqrt(ex * ex + ey * ey);
          double alpha = std::clamp(stroke.half_width + 0.5 - d, 0.0, 1.0) * stroke.alpha_width;
          if (alpha <= 0) continue;
          const std::size_t pixel = static_cast<std::size_t>(y) * tile_size + x;
          float& cov = w.coverage[pixel];
          // Hidden in part, it shows no more than alpha: where the pixel has
          // that much of the stroke already, its samples need no look.
          if (stroke.hidden && alpha > cov) alpha *= visible_share(f, w, pixel, s.w0 + t * (s.w1 - s.w0));
          if (alpha > cov) cov = static_cast<float>(alpha);
          bx0 = std::min(bx0, x), by0 = std::min(by0, y), bx1 = std::max(bx1, x), by1 = std::max(by1, y);
        }
    }
    for (int y = by0; y <= by1; ++y)
      for (int x = bx0; x <= bx1; ++x) {
        const std::size_t pixel = static_cast<std::size_t>(y) * tile_size + x;
        const float a = w.coverage[pixel];
        if (a <= 0) continue;
        for (int c = 0; c < 3; ++c) w.color[pixel * 3 + c] = w.color[pixel * 3 + c] * (1 - a) + stroke.lin[c] * a;
        w.coverage[pixel] = 0;
      }
  }
}

void draw_tile(const Frame& f, int tile, TileWork& w, RgbImage& out) {
  const int tx0 = (tile % f.tiles_x) * tile_size, ty0 = (tile / f.tiles_x) * tile_size;
  const int tw = std::min(tile_size, f.width - tx0), th = std::min(tile_size, f.height - ty0);
  gather(f.triangle_bins, tile, w.triangles);
  gather(f.segment_bins, tile, w.segments);
  const std::vector<int>& triangles = w.triangles;
  if (triangles.empty()) {
    // Nothing but background: its samples need no clearing unless a stroke reads them.
    if (!w.segments.empty()) std::fill(w.depth.begin(), w.depth.end(), empty_depth);
    for (std::size_t p = 0; p < static_cast<std::size_t>(tile_size) * tile_size; ++p)
      for (int c = 0; c < 3; ++c) w.color[p * 3 + c] = f.background[c];
  } else {
    std::fill(w.depth.begin(), w.depth.end(), empty_depth);
    std::fill(w.owner.begin(), w.owner.end(), -1);
    draw_triangles(f, tx0, ty0, tw, th, triangles, w);
    resolve(f, tx0, ty0, tw, th, w);
  }
  draw_strokes(f, tx0, ty0, tw, th, w.segments, w);
  for (int y = 0; y < th; ++y) {
    std::uint8_t* row = out.rgb.data() + (static_cast<std::size_t>(ty0 + y) * f.width + tx0) * 3;
    for (int x = 0; x < tw; ++x)
      for (int c = 0; c < 3; ++c) {
        const float v = std::clamp(w.color[(static_cast<std::size_t>(y) * tile_size + x) * 3 + c], 0.0f, 1.0f);
        // v is in [0, 1]: an int holds the index, and converts from float quicker than size_t.
        row[x * 3 + c] = f.srgb[static_cast<int>(v * srgb_table_size + 0.5f)];
      }
  }
}

}  // namespace

Status rasterize_figure(const FigureModel& model, int threads, RgbImage& out, std::stop_token stop) {
  if (model.width < 1 || model.height < 1 || model.width > figure_side_limit || model.height > figure_side_limit)
    return Status::failure("a figure's size must be from 1 to 8192 pixels a side");
  if (stop.stop_requested()) return figure_stopped();
  const int tiles = ((model.width + tile_size - 1) / tile_size) * ((model.height + tile_size - 1) / tile_size);
  int count = threads > 0 ? threads : hardware_threads();
  count = std::clamp(count, 1, std::min(tiles, render_thread_limit));
  // The set-up runs on the same threads, in chunks whose results are joined
  // in chunk order: the same frame for any number of chunks.
  const int chunks = std::min(count, set_up_chunk_limit);
  Frame f;
  set_up_frame(model, f, chunks);
  std::vector<DepthFold> folds(static_cast<std::size_t>(chunks));
  std::barrier folded(count, [&]() noexcept {
    DepthFold all;
    for (const DepthFold& d : folds) all.add(d);
    set_up_depths(model, f, all);
  });
  std::barrier set_up_done(count);
  std::atomic<int> next_fold{0}, next_set_up{0}, next{0};
  auto run = [&] {
    for (int k = next_fold++; k < chunks; k = next_fold++)
      folds[static_cast<std::size_t>(k)] = fold_chunk(model, k, chunks);
    folded.arrive_and_wait();
    for (int k = next_set_up++; k <= 2 * chunks; k = next_set_up++) {
      if (k == 0) {
        out.width = f.width;
        out.height = f.height;
        out.rgb.assign(static_cast<std::size_t>(f.width) * static_cast<std::size_t>(f.height) * 3, 0);
      } else if (k <= chunks) {
        set_up_segment_chunk(model, f, k - 1, chunks);
      } else {
        set_up_triangle_chunk(model, f, k - 1 - chunks, chunks);
      }
    }
    set_up_done.arrive_and_wait();
    TileWork w;
    const std::size_t pixels = static_cast<std::size_t>(tile_size) * tile_size;
    w.depth.resize(pixels * static_cast<std::size_t>(f.pattern.count));
    w.owner.resize(pixels * static_cast<std::size_t>(f.pattern.count));
    w.color.resize(pixels * 3);
    w.coverage.assign(pixels, 0);
    for (int tile = next++; tile < tiles && !stop.stop_requested(); tile = next++) draw_tile(f, tile, w, out);
  };
  std::vector<std::thread> helpers;
  for (int k = 1; k < count; ++k) helpers.emplace_back(run);
  run();
  for (std::thread& t : helpers) t.join();
  return stop.stop_requested() ? figure_stopped() : Status{};
}

}  // namespace surfkit
