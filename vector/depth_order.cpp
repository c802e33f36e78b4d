// depth_order.cpp: pairwise ordering with splitting, then a topological sort.
//
// 1. Crossings: every pair of polygons whose screen shapes overlap is compared
//    over the overlap; where their depths change order, the larger is split
//    along the smaller's plane, and its pieces are compared again.
// 2. Order: "behind" edges between the remaining overlapping pairs, sorted by
//    Kahn's algorithm, the farthest ready polygon first; where it stalls on a
//    cycle, a polygon of the cycle is split by the plane of the next.
// Candidate pairs come from a grid of screen cells over the polygons' boxes.
#include <surfkit/vector/depth_order.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <queue>
#include <unordered_map>
#include <utility>

namespace surfkit {

namespace {

// Edge origins as keys.
struct EdgeHash {
  std::size_t operator()(const DepthEdge& k) const {
    std::uint64_t h = 1469598103934665603ull;
    for (double d : {k.ax, k.ay, k.bx, k.by}) {
      std::uint64_t bits;
      std::memcpy(&bits, &d, sizeof bits);
      h = (h ^ bits) * 1099511628211ull;
    }
    return static_cast<std::size_t>(h);
  }
};
struct SameEdge {
  bool operator()(const DepthEdge& p, const DepthEdge& q) const {
    return p.ax == q.ax && p.ay == q.ay && p.bx == q.bx && p.by == q.by;
  }
};
DepthEdge reversed(const DepthEdge& e) { return {e.bx, e.by, e.ax, e.ay}; }

struct Plane {
  double a = 0, b = 0, c = 0;  // z = a x + b y + c
  double at(double x, double y) const { return a * x + b * y + c; }
};

struct Piece {
  DepthPolygon polygon;
  Plane plane;
  double min_x = 0, min_y = 0, max_x = 0, max_y = 0;
  double area = 0;
  double far_z = 0;  // largest z: the sort key among ready polygons
  bool live = true;
};

double signed_area(const std::vector<DepthPoint>& p) {
  double sum = 0;
  for (std::size_t i = 0, j = p.size() - 1; i < p.size(); j = i++) sum += p[j].x * p[i].y - p[i].x * p[j].y;
  return sum / 2;
}

// Fills plane, box and area; false for a polygon with no area on the screen.
bool prepare(Piece& piece) {
  std::vector<DepthPoint>& p = piece.polygon.points;
  if (p.size() < 3) return false;
  std::vector<DepthEdge>& origins = piece.polygon.origins;
  const std::size_t n = p.size();
  if (origins.size() != n) {
    origins.resize(n);
    for (std::size_t k = 0; k < n; ++k) origins[k] = {p[k].x, p[k].y, p[(k + 1) % n].x, p[(k + 1) % n].y};
  }
  double area = signed_area(p);
  if (area < 0) {
    // Reversed, edge k runs from old point n-1-k to old point n-2-k: old edge n-2-k backwards.
    std::reverse(p.begin(), p.end());
    std::vector<DepthEdge> turned(n);
    for (std::size_t k = 0; k < n; ++k) {
      const DepthEdge& e = origins[(2 * n - 2 - k) % n];
      turned[k] = {e.bx, e.by, e.ax, e.ay};
    }
    origins.swap(turned);
    area = -area;
  }
  if (!(area >= overlap_area_epsilon)) return false;
  // Newell's normal, taken about the first point for accuracy.
  double nx = 0, ny = 0, nz = 0;
  const DepthPoint o = p[0];
  for (std::size_t i = 0, j = p.size() - 1; i < p.size(); j = i++) {
    const double jy = p[j].y - o.y, iy = p[i].y - o.y, jz = p[j].z - o.z, iz = p[i].z - o.z;
    const double jx = p[j].x - o.x, ix = p[i].x - o.x;
    nx += (jy - iy) * (jz + iz);
    ny += (jz - iz) * (jx + ix);
    nz += (jx - ix) * (jy + iy);
  }
  if (nz == 0 || !std::isfinite(nx / nz) || !std::isfinite(ny / nz)) return false;
  piece.plane.a = -nx / nz;
  piece.plane.b = -ny / nz;
  piece.plane.c = o.z - piece.plane.a * o.x - piece.plane.b * o.y;
  piece.min_x = piece.max_x = o.x;
  piece.min_y = piece.max_y = o.y;
  piece.far_z = o.z;
  for (const DepthPoint& q : p) {
    piece.min_x = std::min(piece.min_x, q.x);
    piece.max_x = std::max(piece.max_x, q.x);
    piece.min_y = std::min(piece.min_y, q.y);
    piece.max_y = std::max(piece.max_y, q.y);
    piece.far_z = std::max(piece.far_z, q.z);
  }
  piece.area = area;
  return true;
}

struct Point2 {
  double x, y;
};

// The part of convex polygon `subject` inside convex counter-clockwise `clip`
// (Sutherland-Hodgman), into out.
void clip_convex(const std::vector<DepthPoint>& subject, const std::vector<DepthPoint>& clip,
                 std::vector<Point2>& out, std::vector<Point2>& scratch) {
  out.clear();
  for (const DepthPoint& p : subject) out.push_back({p.x, p.y});
  for (std::size_t e = 0, f = clip.size() - 1; e < clip.size() && !out.empty(); f = e++) {
    const Point2 a{clip[f].x, clip[f].y}, b{clip[e].x, clip[e].y};
    const double ex = b.x - a.x, ey = b.y - a.y;
    auto side = [&](const Point2& p) { return ex * (p.y - a.y) - ey * (p.x - a.x); };
    scratch.swap(out);
    out.clear();
    for (std::size_t i = 0, j = scratch.size() - 1; i < scratch.size(); j = i++) {
      const Point2 &s = scratch[j], &t = scratch[i];
      const double ss = side(s), st = side(t);
      if (st >= 0) {
        if (ss < 0) out.push_back({s.x + (t.x - s.x) * (ss / (ss - st)), s.y + (t.y - s.y) * (ss / (ss - st))});
        out.push_back(t);
      } else if (ss >= 0) {
        out.push_back({s.x + (t.x - s.x) * (ss / (ss - st)), s.y + (t.y - s.y) * (ss / (ss - st))});
      }
    }
  }
}

double area2(const std::vector<Point2>& p) {
  if (p.size() < 3) return 0;
  double sum = 0;
  for (std::size_t i = 0, j = p.size() - 1; i < p.size(); j = i++) sum += p[j].x * p[i].y - p[i].x * p[j].y;
  return std::fabs(sum / 2);
}

// Whether an edge of convex counter-clockwise a has every point of b on or
// outside its line: then their insides do not meet.
bool separated(const std::vector<DepthPoint>& a, const std::vector<DepthPoint>& b) {
  for (std::size_t e = 0, f = a.size() - 1; e < a.size(); f = e++) {
    const double ex = a[e].x - a[f].x, ey = a[e].y - a[f].y;
    const double slack = 1e-12 * (std::fabs(ex) + std::fabs(ey)) * (std::fabs(a[f].x) + std::fabs(a[f].y) + 1);
    bool outside = true;
    for (const DepthPoint& q : b)
      if (ex * (q.y - a[f].y) - ey * (q.x - a[f].x) > slack) {
        outside = false;
        break;
      }
    if (outside) return true;
  }
  return false;
}

enum class Relation { apart, first_behind, second_behind, crossing };

struct Relater {
  double z_epsilon = 0;
  std::vector<Point2> overlap, scratch;

  // Which of p and q is behind the other where they overlap on the screen.
  Relation relate(const Piece& p, const Piece& q) {
    if (p.max_x <= q.min_x || q.max_x <= p.min_x || p.max_y <= q.min_y || q.max_y <= p.min_y)
      return Relation::apart;
    if (separated(p.polygon.points, q.polygon.points) || separated(q.polygon.points, p.polygon.points))
      return Relation::apart;  // most pairs: neighbours that only share an edge
    clip_convex(p.polygon.points, q.polygon.points, overlap, scratch);
    if (area2(overlap) < overlap_area_epsilon) return Relation::apart;
    double lo = 0, hi = 0;
    for (std::size_t i = 0; i < overlap.size(); ++i) {
      const double d = p.plane.at(overlap[i].x, overlap[i].y) - q.plane.at(overlap[i].x, overlap[i].y);
      if (i == 0 || d < lo) lo = d;
      if (i == 0 || d > hi) hi = d;
    }
    const bool p_farther = hi > z_epsilon, q_farther = lo < -z_epsilon;
    if (p_farther && q_farther) return Relation::crossing;
    if (p_farther) return Relation::first_behind;
    if (q_farther) return Relation::second_behind;
    return Relation::first_behind;  // coplanar where they overlap: either order, the same every run
  }
};

// Splits polygon p by plane into the part behind it and the part in front;
// false (and nothing written) when one side would be empty.
bool split(const DepthPolygon& p, const Plane& plane, double z_epsilon, DepthPolygon& back, DepthPolygon& front) {
  const std::size_t n = p.points.size();
  std::vector<double> s(n);
  bool has_back = false, has_front = false;
  for (std::size_t i = 0; i < n; ++i) {
    s[i] = p.points[i].z - plane.at(p.points[i].x, p.points[i].y);
    if (s[i] > z_epsilon) has_back = true;
    if (s[i] < -z_epsilon) has_front = true;
  }
  if (!has_back || !has_front) return false;
  back.points.clear();
  front.points.clear();
  back.paint = front.paint = p.paint;
  // Each point with the edges of p it lies on (a corner two, a crossing one),
  // so that each edge of a piece can name the edge of p it is part of.
  struct On {
    int first, second;
  };
  std::vector<On> on_back, on_front;
  for (std::size_t i = 0, j = n - 1; i < n; j = i++) {
    const DepthPoint &a = p.points[j], &b = p.points[i];
    const double sa = s[j], sb = s[i];
    // An edge that passes through the plane gives both pieces its crossing point.
    if ((sa > z_epsilon && sb < -z_epsilon) || (sa < -z_epsilon && sb > z_epsilon)) {
      const double t = sa / (sa - sb);
      const DepthPoint m{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
      back.points.push_back(m);
      front.points.push_back(m);
      on_back.push_back({static_cast<int>(j), -1});
      on_front.push_back({static_cast<int>(j), -1});
    }
    if (sb >= -z_epsilon) back.points.push_back(b), on_back.push_back({static_cast<int>(j), static_cast<int>(i)});
    if (sb <= z_epsilon) front.points.push_back(b), on_front.push_back({static_cast<int>(j), static_cast<int>(i)});
  }
  auto name_edges = [&](DepthPolygon& piece, const std::vector<On>& on) {
    const std::size_t m = piece.points.size();
    piece.origins.resize(m);
    for (std::size_t k = 0; k < m; ++k) {
      const On &u = on[k], &v = on[(k + 1) % m];
      int shared = -1;
      for (int e : {u.first, u.second})
        if (e >= 0 && (e == v.first || e == v.second)) shared = e;
      const DepthPoint &from = piece.points[k], &to = piece.points[(k + 1) % m];
      // The cut itself is an edge of its own, the same two points in both pieces.
      piece.origins[k] = shared >= 0 ? p.origins[static_cast<std::size_t>(shared)]
                                     : DepthEdge{from.x, from.y, to.x, to.y};
    }
  };
  name_edges(back, on_back);
  name_edges(front, on_front);
  return true;
}

// Screen cells listing the pieces whose boxes touch them.
struct Grid {
  double x0 = 0, y0 = 0, cell = 1;
  int columns = 1, rows = 1;
  std::vector<std::vector<int>> cells;
  std::vector<int> stamp;  // per piece: the query that last listed it
  int query = 0;

  void start(const std::vector<Piece>& pieces) {
    double x1 = 0, y1 = 0, total = 0;
    bool first = true;
    for (const Piece& p : pieces) {
      if (!p.live) continue;
      if (first) {
        x0 = p.min_x, y0 = p.min_y, x1 = p.max_x, y1 = p.max_y;
        first = false;
      }
      x0 = std::min(x0, p.min_x), y0 = std::min(y0, p.min_y);
      x1 = std::max(x1, p.max_x), y1 = std::max(y1, p.max_y);
      total += (p.max_x - p.min_x) * (p.max_y - p.min_y);
    }
    const double mean = pieces.empty() ? 1 : total / static_cast<double>(pieces.size());
    cell = std::max(2.0, 2 * std::sqrt(mean));
    columns = std::clamp(static_cast<int>((x1 - x0) / cell) + 1, 1, 4096);
    rows = std::clamp(static_cast<int>((y1 - y0) / cell) + 1, 1, 4096);
    cell = std::max({cell, (x1 - x0) / columns * 1.000001, (y1 - y0) / rows * 1.000001});
    cells.assign(static_cast<std::size_t>(columns) * rows, {});
    stamp.clear();
    for (int i = 0; i < static_cast<int>(pieces.size()); ++i)
      if (pieces[i].live) add(pieces, i);
  }
  void span(double lo_x, double lo_y, double hi_x, double hi_y, int& c0, int& r0, int& c1, int& r1) const {
    c0 = std::clamp(static_cast<int>((lo_x - x0) / cell), 0, columns - 1);
    c1 = std::clamp(static_cast<int>((hi_x - x0) / cell), 0, columns - 1);
    r0 = std::clamp(static_cast<int>((lo_y - y0) / cell), 0, rows - 1);
    r1 = std::clamp(static_cast<int>((hi_y - y0) / cell), 0, rows - 1);
  }
  void add(const std::vector<Piece>& pieces, int i) {
    const Piece& p = pieces[i];
    if (stamp.size() < pieces.size()) stamp.resize(pieces.size(), 0);
    int c0, r0, c1, r1;
    span(p.min_x, p.min_y, p.max_x, p.max_y, c0, r0, c1, r1);
    for (int r = r0; r <= r1; ++r)
      for (int c = c0; c <= c1; ++c) cells[static_cast<std::size_t>(r) * columns + c].push_back(i);
  }
  // The live pieces other than `self` whose cells meet the box, into out.
  void near(const std::vector<Piece>& pieces, double lo_x, double lo_y, double hi_x, double hi_y, int self,
            std::vector<int>& out) {
    out.clear();
    if (stamp.size() < pieces.size()) stamp.resize(pieces.size(), 0);
    ++query;
    int c0, r0, c1, r1;
    span(lo_x, lo_y, hi_x, hi_y, c0, r0, c1, r1);
    for (int r = r0; r <= r1; ++r)
      for (int c = c0; c <= c1; ++c)
        for (int i : cells[static_cast<std::size_t>(r) * columns + c])
          if (i != self && pieces[i].live && stamp[i] != query) {
            stamp[i] = query;
            out.push_back(i);
          }
  }
};

// Seen stretches of a line shorter than this, in pixels, between two covered
// ones are left out.
constexpr double line_gap_px = 0.05;

double depth_epsilon(const std::vector<Piece>& pieces) {
  double scale = 0;
  for (const Piece& p : pieces)
    for (const DepthPoint& q : p.polygon.points) scale = std::max(scale, std::fabs(q.z));
  return std::max(scale, 1.0) * 1e-9;
}

// Replaces piece i by the two pieces of it on either side of plane; false when
// the plane does not cut it.
bool split_piece(std::vector<Piece>& pieces, Grid& grid, int i, const Plane& plane, double z_epsilon,
                 std::vector<int>& added) {
  Piece back, front;
  if (!split(pieces[i].polygon, plane, z_epsilon, back.polygon, front.polygon)) return false;
  pieces[i].live = false;
  added.clear();
  for (Piece* p : {&back, &front}) {
    if (!prepare(*p)) continue;  // a sliver with no area left to draw
    pieces.push_back(std::move(*p));
    added.push_back(static_cast<int>(pieces.size()) - 1);
    grid.add(pieces, added.back());
  }
  return true;
}

}  // namespace

void order_back_to_front(std::vector<DepthPolygon>& polygons, DepthOrderCounts* counts) {
  DepthOrderCounts count;
  count.input = static_cast<int>(polygons.size());
  std::vector<Piece> pieces;
  pieces.reserve(polygons.size() * 2);
  for (DepthPolygon& p : polygons) {
    Piece piece;
    piece.polygon = std::move(p);
    if (prepare(piece)) pieces.push_back(std::move(piece));
    else ++count.dropped;
  }
  polygons.clear();
  Relater relater;
  relater.z_epsilon = depth_epsilon(pieces);
  const double z_epsilon = relater.z_epsilon;
  Grid grid;
  grid.start(pieces);

  // 1. Crossings, until no overlapping pair changes order. Each piece, in the
  // order made, meets every live piece made before it; a crossing splits one,
  // whose pieces come later in the order and meet the rest then. The other
  // relations are kept for the sort.
  std::vector<int> near, added;
  std::vector<std::vector<std::pair<int, Relation>>> earlier(pieces.size());
  for (int i = 0; i < static_cast<int>(pieces.size()); ++i) {
    if (!pieces[i].live) continue;
    grid.near(pieces, pieces[i].min_x, pieces[i].min_y, pieces[i].max_x, pieces[i].max_y, i, near);
    for (int j : near) {
      if (j > i || !pieces[j].live) continue;
      const Relation r = relater.relate(pieces[i], pieces[j]);
      if (r == Relation::apart) continue;
      if (r != Relation::crossing) {
        earlier[i].emplace_back(j, r);
        continue;
      }
      // The larger is split by the smaller's plane: the crossing is one edge either way.
      const bool split_i = pieces[i].area >= pieces[j].area;
      const int victim = split_i ? i : j;
      const Plane plane = split_i ? pieces[j].plane : pieces[i].plane;
      if (!split_piece(pieces, grid, victim, plane, z_epsilon, added)) {
        earlier[i].emplace_back(j, Relation::first_behind);  // within the tolerance after all
        continue;
      }
      earlier.resize(pieces.size());
      ++count.crossing_splits;
      if (split_i) break;
    }
  }

  // 2. Behind-edges and the sort.
  const int limit_splits = 4 * static_cast<int>(pieces.size()) + 64;
  std::vector<std::vector<int>> in_front;  // in_front[i]: pieces that must be drawn after i
  std::vector<int> waiting;                // per piece: how many behind it are not drawn yet
  std::vector<char> drawn;
  auto add_edge = [&](int i, int j, Relation r) {  // r: how i stands to j
    if (r == Relation::first_behind) {
      in_front[i].push_back(j);
      ++waiting[j];
    } else if (r == Relation::second_behind || r == Relation::crossing) {
      in_front[j].push_back(i);
      ++waiting[i];
    }
  };
  auto link = [&](int i) {  // the edges of a new piece with the live pieces not drawn yet
    grid.near(pieces, pieces[i].min_x, pieces[i].min_y, pieces[i].max_x, pieces[i].max_y, i, near);
    for (int j : near)
      if (!drawn[j]) add_edge(i, j, relater.relate(pieces[i], pieces[j]));
  };
  in_front.assign(pieces.size(), {});
  waiting.assign(pieces.size(), 0);
  drawn.assign(pieces.size(), 0);
  for (int i = 0; i < static_cast<int>(pieces.size()); ++i) {
    if (!pieces[i].live) continue;
    for (const auto& [j, r] : earlier[i])
      if (pieces[j].live) add_edge(i, j, r);
  }
  earlier = {};
  // Ready pieces, farthest first; ties by index.
  auto farther = [&](int a, int b) {
    if (pieces[a].far_z != pieces[b].far_z) return pieces[a].far_z < pieces[b].far_z;
    return a > b;
  };
  // Any order the edges allow is right; of the ready pieces the next is one of
  // the last one's paint where there is one (runs of a paint share a path in a
  // file), else the farthest.
  std::priority_queue<int, std::vector<int>, decltype(farther)> farthest(farther);
  std::unordered_map<int, std::vector<int>> ready_of_paint;
  int last_paint = 0;
  bool any_drawn = false;
  struct Ready {
    decltype(farthest)& queue;
    std::unordered_map<int, std::vector<int>>& of_paint;
    const std::vector<Piece>& pieces;
    void push(int i) {
      queue.push(i);
      of_paint[pieces[i].polygon.paint].push_back(i);
    }
  } ready{farthest, ready_of_paint, pieces};
  auto usable = [&](int i) { return pieces[i].live && !drawn[i] && waiting[i] == 0; };
  // The next piece to draw, or -1 when none is ready.
  // Neighbours across an edge: drawn one after the other where the edges
  // allow, so that nothing comes between them to show through their seam.
  std::vector<std::vector<int>> neighbours(pieces.size());
  {
    std::unordered_map<DepthEdge, std::vector<int>, EdgeHash, SameEdge> by_origin;
    for (int i = 0; i < static_cast<int>(pieces.size()); ++i)
      if (pieces[i].live)
        for (const DepthEdge& e : pieces[i].polygon.origins) by_origin[e].push_back(i);
    for (int i = 0; i < static_cast<int>(pieces.size()); ++i)
      if (pieces[i].live)
        for (const DepthEdge& e : pieces[i].polygon.origins)
          if (auto found = by_origin.find(reversed(e)); found != by_origin.end())
            for (int j : found->second) neighbours[i].push_back(j);
  }
  int last_drawn = -1;
  // Of the ready pieces: a neighbour of the last of its paint, another of its
  // paint, another neighbour, else the farthest.
  auto pick = [&]() -> int {
    const std::vector<int> none;
    const std::vector<int>& near_last =
        last_drawn >= 0 && last_drawn < static_cast<int>(neighbours.size()) ? neighbours[last_drawn] : none;
    for (int j : near_last)
      if (usable(j) && pieces[j].polygon.paint == last_paint) return j;
    if (any_drawn) {
      auto found = ready_of_paint.find(last_paint);
      if (found != ready_of_paint.end()) {
        std::vector<int>& same = found->second;
        while (!same.empty()) {
          const int i = same.back();
          same.pop_back();
          if (usable(i)) return i;
        }
      }
    }
    for (int j : near_last)
      if (usable(j)) return j;
    while (!farthest.empty()) {
      const int i = farthest.top();
      farthest.pop();
      if (usable(i)) return i;
    }
    return -1;
  };
  int remaining = 0;
  for (int i = 0; i < static_cast<int>(pieces.size()); ++i)
    if (pieces[i].live) {
      ++remaining;
      if (waiting[i] == 0) ready.push(i);
    }
  std::vector<int> order;
  order.reserve(pieces.size());
  int splits = 0;
  std::vector<int> mark;
  while (remaining > 0) {
    for (int i = pick(); i >= 0; i = pick()) {
      last_paint = pieces[i].polygon.paint;
      last_drawn = i;
      any_drawn = true;
      drawn[i] = 1;
      --remaining;
      order.push_back(i);
      for (int j : in_front[i])
        if (pieces[j].live && !drawn[j] && --waiting[j] == 0) ready.push(j);
    }
    if (remaining == 0) break;
    // A cycle: walk behind-edges backwards from a waiting piece until one repeats.
    int start = -1;
    for (int i = 0; i < static_cast<int>(pieces.size()) && start < 0; ++i)
      if (pieces[i].live && !drawn[i]) start = i;
    std::vector<std::vector<int>> behind(pieces.size());
    for (int i = 0; i < static_cast<int>(pieces.size()); ++i)
      if (pieces[i].live && !drawn[i])
        for (int j : in_front[i])
          if (pieces[j].live && !drawn[j]) behind[j].push_back(i);
    mark.assign(pieces.size(), -1);
    std::vector<int> path;
    int at = start;
    while (mark[at] < 0) {
      mark[at] = static_cast<int>(path.size());
      path.push_back(at);
      at = behind[at].front();  // every waiting piece has one not drawn behind it
    }
    std::vector<int> cycle(path.begin() + mark[at], path.end());  // each behind the one before it... reversed
    bool resolved = false;
    if (splits < limit_splits) {
      // Split a member by the plane of another member until one cut takes.
      for (std::size_t a = 0; a < cycle.size() && !resolved; ++a)
        for (std::size_t b = 0; b < cycle.size() && !resolved; ++b) {
          if (a == b) continue;
          const int victim = cycle[a];
          const Plane plane = pieces[cycle[b]].plane;
          // Drop the victim's edges before it goes.
          for (int j : in_front[victim])
            if (pieces[j].live && !drawn[j]) --waiting[j];
          if (!split_piece(pieces, grid, victim, plane, z_epsilon, added)) {
            for (int j : in_front[victim])
              if (pieces[j].live && !drawn[j]) ++waiting[j];
            continue;
          }
          resolved = true;
          ++splits;
          ++count.cycle_splits;
          in_front.resize(pieces.size());
          waiting.resize(pieces.size(), 0);
          drawn.resize(pieces.size(), 0);
          --remaining;
          for (int n : added) {
            ++remaining;
            link(n);
          }
          for (int n : added)
            if (waiting[n] == 0) ready.push(n);
          for (int j : in_front[victim])
            if (pieces[j].live && !drawn[j] && waiting[j] == 0) ready.push(j);
        }
    }
    if (!resolved) {
      // No plane of the cycle cuts a member: draw its farthest member now.
      ++count.unresolved_cycles;
      int chosen = cycle.front();
      for (int i : cycle)
        if (farther(chosen, i)) chosen = i;
      for (int j : in_front[chosen])
        if (pieces[j].live && !drawn[j]) --waiting[j];
      waiting[chosen] = 0;
      drawn[chosen] = 1;
      last_paint = pieces[chosen].polygon.paint;
      last_drawn = chosen;
      any_drawn = true;
      --remaining;
      order.push_back(chosen);
      for (int j : in_front[chosen])
        if (pieces[j].live && !drawn[j] && waiting[j] == 0) ready.push(j);
    }
  }
  polygons.reserve(order.size());
  for (int i : order) polygons.push_back(std::move(pieces[i].polygon));
  count.output = static_cast<int>(polygons.size());
  if (counts) *counts = count;
}

void overdraw_shared_edges(std::vector<DepthPolygon>& ordered, double reach,
                           const std::function<bool(int paint)>& stays) {
  auto origin = [&](int i, std::size_t e) {
    const DepthPolygon& p = ordered[i];
    if (p.origins.size() == p.points.size()) return p.origins[e];
    const DepthPoint &a = p.points[e], &b = p.points[(e + 1) % p.points.size()];
    return DepthEdge{a.x, a.y, b.x, b.y};
  };
  // The first polygon on each origin.
  std::unordered_map<DepthEdge, int, EdgeHash, SameEdge> first;
  for (int i = 0; i < static_cast<int>(ordered.size()); ++i)
    for (std::size_t e = 0; e < ordered[i].points.size(); ++e) first.try_emplace(origin(i, e), i);
  // Whether edge e of polygon i may reach under the polygons across it: they all come later.
  auto covered = [&](int i, std::size_t e) {
    const auto found = first.find(reversed(origin(i, e)));
    return found != first.end() && found->second > i;
  };
  std::vector<std::vector<DepthPoint>> moved_points(ordered.size());
  std::vector<double> out;  // per edge: how far it moves out
  std::vector<DepthPoint> moved;
  for (int i = 0; i < static_cast<int>(ordered.size()); ++i) {
    if (stays && stays(ordered[i].paint)) continue;
    const std::vector<DepthPoint>& p = ordered[i].points;
    const std::size_t n = p.size();
    out.assign(n, 0);
    bool any = false;
    for (std::size_t e = 0; e < n; ++e)
      if (covered(i, e)) out[e] = reach, any = true;
    if (!any) continue;
    // Each vertex where its two edges' offset lines meet (positive area: the
    // outward normal of edge (dx, dy) is (dy, -dx)); where they meet far out
    // (a sharp corner, or a moved edge beside one that stays), a bevel: the
    // vertex moved along each edge's own normal, two points.
    moved.clear();
    for (std::size_t k = 0; k < n; ++k) {
      const std::size_t e0 = (k + n - 1) % n, e1 = k;
      const DepthPoint &a = p[e0], &v = p[k], &b = p[(k + 1) % n];
      double ux = v.x - a.x, uy = v.y - a.y, wx = b.x - v.x, wy = b.y - v.y;
      const double lu = std::hypot(ux, uy), lw = std::hypot(wx, wy);
      const double d0 = out[e0], d1 = out[e1];
      if (lu == 0 || lw == 0 || (d0 == 0 && d1 == 0)) {
        moved.push_back(v);
        continue;
      }
      ux /= lu, uy /= lu, wx /= lw, wy /= lw;
      const double n0x = uy, n0y = -ux, n1x = wy, n1y = -wx;
      // Solve m . n0 = d0, m . n1 = d1.
      const double det = n0x * n1y - n0y * n1x;
      if (std::fabs(det) > 1e-9) {
        const double mx = (d0 * n1y - d1 * n0y) / det, my = (n0x * d1 - n1x * d0) / det;
        if (std::hypot(mx, my) <= 2 * reach) {
          moved.push_back({v.x + mx, v.y + my, v.z});
          continue;
        }
      }
      moved.push_back({v.x + d0 * n0x, v.y + d0 * n0y, v.z});
      moved.push_back({v.x + d1 * n1x, v.y + d1 * n1y, v.z});
    }
    moved_points[i].swap(moved);
  }
  for (int i = 0; i < static_cast<int>(ordered.size()); ++i)
    if (!moved_points[i].empty()) {
      ordered[i].points.swap(moved_points[i]);
      ordered[i].origins.clear();  // a bevel adds points: the edges are no longer those named
    }
}


void visible_line_pieces(const std::vector<DepthPolygon>& polygons, const std::vector<std::vector<DepthPoint>>& lines,
                         double depth_tolerance, std::vector<std::vector<DepthPoint>>& pieces,
                         std::vector<int>& piece_line) {
  std::vector<Piece> prepared;
  prepared.reserve(polygons.size());
  for (const DepthPolygon& p : polygons) {
    Piece piece;
    piece.polygon = p;
    if (prepare(piece)) prepared.push_back(std::move(piece));
  }
  Grid grid;
  grid.start(prepared);
  std::vector<int> near;
  std::vector<std::pair<double, double>> hidden;
  std::vector<DepthPoint> current;
  auto at = [](const DepthPoint& a, const DepthPoint& b, double t) {
    return DepthPoint{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
  };
  int line_index = 0;
  auto polyline_length = [](const std::vector<DepthPoint>& p) {
    double sum = 0;
    for (std::size_t k = 1; k < p.size(); ++k) sum += std::hypot(p[k].x - p[k - 1].x, p[k].y - p[k - 1].y);
    return sum;
  };
  double whole_length = 0;  // of the line being cut: a dot (0) keeps its one piece
  auto finish = [&] {
    if (current.size() >= 2 && (whole_length < line_gap_px || polyline_length(current) >= line_gap_px)) {
      pieces.push_back(current);
      piece_line.push_back(line_index);
    }
    current.clear();
  };
  for (; line_index < static_cast<int>(lines.size()); ++line_index) {
  const std::vector<DepthPoint>& line = lines[line_index];
  whole_length = polyline_length(line);
  for (std::size_t k = 1; k < line.size(); ++k) {
    const DepthPoint a = line[k - 1], b = line[k];
    hidden.clear();
    grid.near(prepared, std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y), -1, near);
    for (int i : near) {
      const Piece& p = prepared[i];
      if (std::max(a.x, b.x) < p.min_x || std::min(a.x, b.x) > p.max_x || std::max(a.y, b.y) < p.min_y ||
          std::min(a.y, b.y) > p.max_y)
        continue;
      // Where the segment is inside the polygon (Cyrus-Beck on its edges)...
      double t0 = 0, t1 = 1;
      const std::vector<DepthPoint>& q = p.polygon.points;
      for (std::size_t e = 0, f = q.size() - 1; e < q.size() && t0 < t1; f = e++) {
        const double ex = q[e].x - q[f].x, ey = q[e].y - q[f].y;
        const double sa = ex * (a.y - q[f].y) - ey * (a.x - q[f].x);
        const double sb = ex * (b.y - q[f].y) - ey * (b.x - q[f].x);
        if (sa < 0 && sb < 0) t1 = -1;
        else if (sa < 0) t0 = std::max(t0, sa / (sa - sb));
        else if (sb < 0) t1 = std::min(t1, sa / (sa - sb));
      }
      if (!(t0 < t1)) continue;
      // ...and behind it by more than the tolerance (linear in t).
      const double da = a.z - p.plane.at(a.x, a.y) - depth_tolerance;
      const double db = b.z - p.plane.at(b.x, b.y) - depth_tolerance;
      if (da <= 0 && db <= 0) continue;
      if (da < 0) t0 = std::max(t0, da / (da - db));
      else if (db < 0) t1 = std::min(t1, da / (da - db));
      if (t0 < t1) hidden.emplace_back(t0, t1);
    }
    std::sort(hidden.begin(), hidden.end());
    // Gaps narrower than this between covered stretches (where the segment
    // passes from one polygon to its neighbour) are rounding, not sight.
    const double length = std::hypot(b.x - a.x, b.y - a.y);
    const double gap = length > 0 ? std::min(1.0, line_gap_px / length) : 0;
    double t = 0;
    if (current.empty()) current.push_back(a);
    for (const auto& [h0, h1] : hidden) {
      if (h1 <= t) continue;
      if (h0 > t + gap) {
        if (current.empty()) current.push_back(at(a, b, t));
        current.push_back(at(a, b, h0));
      }
      finish();
      t = std::max(t, h1);
    }
    if (t < 1) {
      if (current.empty()) current.push_back(at(a, b, t));
      current.push_back(b);
    }
  }
  finish();
  }
}

}  // namespace surfkit
