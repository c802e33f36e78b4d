// branch_search.cpp: the curve where two surfaces meet, every branch of it:
// seeds where the meshes cross, each traced both ways by the tracer's solver,
// the pieces joined where their ends meet.
#include <surfkit/intersect/branch_search.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <thread>
#include <unordered_map>

#include <surfkit/intersect/intersection.h>
#include <surfkit/intersect/newton_steps.h>
#include <surfkit/platform/graphics.h>
#include <surfkit/platform/workers.h>
#include <surfkit/view/projection.h>

namespace surfkit {

namespace {

// The search's points in parameter space: u1, v1, u2, v2.
using Params = std::array<Real, 4>;

// A step halved this many times without success ends its piece there.
constexpr int max_halvings = 6;
// Consecutive tangents further apart than this cosine make the step too long.
constexpr Real min_turn_cosine = Real(0.8);
// The most threads one search starts for its seeds, its caller's included.
constexpr int search_thread_limit = 8;
// The most points one search keeps, over all its branches.
constexpr long search_point_limit = 1000000;

Vec3 functions_point(const void* context, Real u, Real v) {
  const auto* f = static_cast<const SurfaceFunctions*>(context);
  return {f->x(u, v), f->y(u, v), f->z(u, v)};
}

inline Vec3 minus(const Vec3& p, const Vec3& q) { return {p.x - q.x, p.y - q.y, p.z - q.z}; }
inline Vec3 scaled(const Vec3& p, Real s) { return {p.x * s, p.y * s, p.z * s}; }
inline Vec3 cross(const Vec3& p, const Vec3& q) {
  return {p.y * q.z - p.z * q.y, p.z * q.x - p.x * q.z, p.x * q.y - p.y * q.x};
}
inline Real length(const Vec3& p) { return real_sqrt(dot(p, p)); }
inline bool finite(const Vec3& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }
inline Real determinant(const Vec3& p, const Vec3& q, const Vec3& r) { return dot(p, cross(q, r)); }

Real max_norm(const Params& p, const Params& q) {
  Real m = 0;
  for (int i = 0; i < 4; ++i) m = std::max(m, real_abs(p[i] - q[i]));
  return m;
}

// Both surfaces and their rectangles, low end first.
struct Pair {
  CurveSurface a, b;
  Real lo[4], hi[4];  // bounds of u1, v1, u2, v2

  Vec3 on_a(Real u, Real v) const { return a.point(a.context, u, v); }
  Vec3 on_b(Real u, Real v) const { return b.point(b.context, u, v); }
  bool inside(const Params& x) const {
    for (int i = 0; i < 4; ++i)
      if (!(lo[i] <= x[i] && x[i] <= hi[i])) return false;
    return true;
  }
};

// One parameter held at t and the other three solved for, as a split system of
// the tracer's solver: first(a, b) on one surface, second(c) on the other.
struct HeldSystem {
  const CurveSurface* plotted;
  const CurveSurface* other;
  bool along_v;
  Real t;
  Vec3 first(Real a, Real b) const { return plotted->point(plotted->context, a, b); }
  Vec3 second(Real c) const {
    return along_v ? other->point(other->context, c, t) : other->point(other->context, t, c);
  }
};

// For the held parameter k: which parameters are a, b and c.
constexpr int index_a[4] = {2, 2, 0, 0};
constexpr int index_b[4] = {3, 3, 1, 1};
constexpr int index_c[4] = {1, 0, 3, 2};

// Parameter k held at guess[k], the others solved from guess; true with out on the
// curve when Newton's method converges and the surfaces meet there.
bool solve_held(const Pair& pair, int k, const Params& guess, Params& out) {
  const bool on_b = k < 2;  // u1 or v1 held: the free pair lies on surface b
  const HeldSystem system = {on_b ? &pair.b : &pair.a, on_b ? &pair.a : &pair.b, k == 1 || k == 3, guess[k]};
  Vector3 x = {guess[index_a[k]], guess[index_b[k]], guess[index_c[k]]};
  Vector3 x_new = x;
  const Word result = newton_detail::solve(system, x, newton_tolerance, newton_step_limit, x_new);
  if (result <= 0 || result >= newton_step_limit) return false;
  out = guess;
  out[index_a[k]] = x[0];
  out[index_b[k]] = x[1];
  out[index_c[k]] = x[2];
  const Vec3 gap = minus(pair.on_a(out[0], out[1]), pair.on_b(out[2], out[3]));
  return finite(gap) && length(gap) <= meet_tolerance;
}

// The curve's direction in parameter space at x: the null vector of the 3 x 4
// Jacobian of a(u1, v1) - b(u2, v2), scaled so that its largest component is +-1.
bool tangent(const Pair& pair, const Params& x, Params& t) {
  const Real h = jacobian_step;
  const Real divisor = Real(2.0) * jacobian_step;
  const Vec3 c[4] = {
      scaled(minus(pair.on_a(x[0] + h, x[1]), pair.on_a(x[0] - h, x[1])), 1 / divisor),
      scaled(minus(pair.on_a(x[0], x[1] + h), pair.on_a(x[0], x[1] - h)), 1 / divisor),
      scaled(minus(pair.on_b(x[2] - h, x[3]), pair.on_b(x[2] + h, x[3])), 1 / divisor),
      scaled(minus(pair.on_b(x[2], x[3] - h), pair.on_b(x[2], x[3] + h)), 1 / divisor),
  };
  t = {determinant(c[1], c[2], c[3]), -determinant(c[0], c[2], c[3]), determinant(c[0], c[1], c[3]),
       -determinant(c[0], c[1], c[2])};
  Real largest = 0;
  for (Real component : t) largest = std::max(largest, real_abs(component));
  if (!(largest > 0) || !std::isfinite(largest)) return false;
  for (Real& component : t) component /= largest;
  return true;
}

// The parameter that changes fastest along t (the first of equals).
int lead(const Params& t) {
  int k = 0;
  for (int i = 1; i < 4; ++i)
    if (real_abs(t[i]) > real_abs(t[k])) k = i;
  return k;
}

Real cosine(const Params& p, const Params& q) {
  Real pq = 0, pp = 0, qq = 0;
  for (int i = 0; i < 4; ++i) pq += p[i] * q[i], pp += p[i] * p[i], qq += q[i] * q[i];
  return pq / real_sqrt(pp * qq);
}

// Where the step from inside to outside leaves the rectangles: the bound first
// crossed, held, the others solved. False when no such point is found.
bool edge_point(const Pair& pair, const Params& inside, const Params& outside, Params& out) {
  Params from = inside;
  for (int attempt = 0; attempt < 2; ++attempt) {
    int bound = -1;
    Real value = 0, fraction = 2;
    for (int i = 0; i < 4; ++i) {
      const Real d = outside[i] - from[i];
      for (Real limit : {pair.lo[i], pair.hi[i]}) {
        const bool crossed = limit == pair.lo[i] ? outside[i] < limit : outside[i] > limit;
        if (!crossed || d == 0) continue;
        const Real f = (limit - from[i]) / d;
        if (f < fraction) fraction = f, bound = i, value = limit;
      }
    }
    if (bound < 0) return false;
    Params guess;
    for (int i = 0; i < 4; ++i) guess[i] = from[i] + fraction * (outside[i] - from[i]);
    guess[bound] = value;
    if (!solve_held(pair, bound, guess, out)) return false;
    // Newton's last step may land a rounding outside another bound; a corner
    // is solved once more on the bound it crossed.
    bool beyond = false;
    for (int i = 0; i < 4; ++i) {
      const Real slack = Real(1e-12) * (1 + real_abs(pair.hi[i]) + real_abs(pair.lo[i]));
      if (out[i] < pair.lo[i] - slack || out[i] > pair.hi[i] + slack) beyond = true;
    }
    if (!beyond) return true;
    from = inside;
  }
  return false;
}

// Whether the segment p..q passes within distance of x (Euclidean, parameters).
bool passes_near(const Params& p, const Params& q, const Params& x, Real distance) {
  Real dd = 0, dx = 0;
  for (int i = 0; i < 4; ++i) dd += (q[i] - p[i]) * (q[i] - p[i]), dx += (x[i] - p[i]) * (q[i] - p[i]);
  const Real s = dd > 0 ? std::clamp(dx / dd, Real(0), Real(1)) : 0;
  Real near = 0;
  for (int i = 0; i < 4; ++i) {
    const Real e = p[i] + s * (q[i] - p[i]) - x[i];
    near += e * e;
  }
  return real_sqrt(near) <= distance;
}

enum class PieceEnd { open, closed };

// From the seed along t (oriented), appending each new point to out; closed when
// the piece comes back to the seed.
PieceEnd trace_from(const Pair& pair, const Params& seed, Params t, Real spacing, bool may_close, long& budget,
                    std::vector<Params>& out) {
  Params x = seed;
  Real h = spacing;
  int halvings = 0;
  while (budget > 0) {
    Params guess;
    for (int i = 0; i < 4; ++i) guess[i] = x[i] + h * t[i];
    Params next, next_t;
    bool ok = solve_held(pair, lead(t), guess, next) && max_norm(next, guess) <= h / 2 && tangent(pair, next, next_t);
    if (ok) {
      if (cosine(next_t, t) < 0)
        for (Real& c : next_t) c = -c;
      ok = cosine(next_t, t) >= min_turn_cosine;
    }
    if (!ok) {
      if (halvings == max_halvings) return PieceEnd::open;
      h /= 2;
      ++halvings;
      continue;
    }
    if (!pair.inside(next)) {
      Params edge;
      if (edge_point(pair, x, next, edge)) out.push_back(edge), --budget;
      return PieceEnd::open;
    }
    if (may_close && out.size() >= 2 && passes_near(x, next, seed, spacing / 4)) return PieceEnd::closed;
    out.push_back(next);
    --budget;
    x = next;
    t = next_t;
    if (halvings > 0) h *= 2, --halvings;
  }
  return PieceEnd::open;
}

// Runs work(0) .. work(parts - 1), each but the last on a thread of its own.
template <class Work>
void in_parallel(int parts, Work work) {
  std::vector<std::thread> others;
  for (int part = 0; part + 1 < parts; ++part) others.emplace_back(work, part);
  work(parts - 1);
  for (std::thread& t : others) t.join();
}

// ---- Seeds: where an edge of one mesh crosses a triangle of the other --------

struct Mesh {
  int n = branch_seed_cells;
  Real u0 = 0, v0 = 0, du = 0, dv = 0;
  std::vector<Vec3> nodes;  // (n + 1) x (n + 1), u fastest
  const Vec3& node(int i, int j) const { return nodes[static_cast<std::size_t>(j * (n + 1) + i)]; }
  Real u(int i) const { return i == n ? u0 + n * du : u0 + i * du; }
  Real v(int j) const { return j == n ? v0 + n * dv : v0 + j * dv; }
};

Mesh make_mesh(const CurveSurface& s, Real u_lo, Real u_hi, Real v_lo, Real v_hi) {
  Mesh m;
  m.u0 = u_lo, m.v0 = v_lo;
  m.du = (u_hi - u_lo) / m.n, m.dv = (v_hi - v_lo) / m.n;
  m.nodes.reserve(static_cast<std::size_t>((m.n + 1) * (m.n + 1)));
  for (int j = 0; j <= m.n; ++j)
    for (int i = 0; i <= m.n; ++i)
      m.nodes.push_back(s.point(s.context, i == m.n ? u_hi : m.u(i), j == m.n ? v_hi : m.v(j)));
  return m;
}

// A triangle by its corners' grid indices, and its box. The crossings are only
// guesses for Newton's method: double is enough for them.
struct Corner {
  int i, j;
};
struct Triangle {
  Corner c[3];
  double lo[3], hi[3];
};

struct DVec {
  double x[3];
};
inline DVec as_double(const Vec3& p) { return {{double(p.x), double(p.y), double(p.z)}}; }
inline DVec dminus(const DVec& p, const DVec& q) { return {{p.x[0] - q.x[0], p.x[1] - q.x[1], p.x[2] - q.x[2]}}; }
inline double ddot(const DVec& p, const DVec& q) { return p.x[0] * q.x[0] + p.x[1] * q.x[1] + p.x[2] * q.x[2]; }
inline DVec dcross(const DVec& p, const DVec& q) {
  return {{p.x[1] * q.x[2] - p.x[2] * q.x[1], p.x[2] * q.x[0] - p.x[0] * q.x[2], p.x[0] * q.x[1] - p.x[1] * q.x[0]}};
}
inline bool dfinite(const DVec& p) { return std::isfinite(p.x[0]) && std::isfinite(p.x[1]) && std::isfinite(p.x[2]); }

struct DMesh {
  const Mesh* mesh;
  std::vector<DVec> nodes;
  const DVec& node(const Corner& c) const { return nodes[static_cast<std::size_t>(c.j * (mesh->n + 1) + c.i)]; }
};

DMesh as_double(const Mesh& m) {
  DMesh d{&m, {}};
  d.nodes.reserve(m.nodes.size());
  for (const Vec3& p : m.nodes) d.nodes.push_back(as_double(p));
  return d;
}

// The triangles whose corners are finite, each with its box.
std::vector<Triangle> triangles(const DMesh& m) {
  std::vector<Triangle> out;
  const int n = m.mesh->n;
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i)
      for (const Triangle& t : {Triangle{{{i, j}, {i + 1, j}, {i + 1, j + 1}}, {}, {}},
                                Triangle{{{i, j}, {i + 1, j + 1}, {i, j + 1}}, {}, {}}}) {
        Triangle box = t;
        bool usable = true;
        for (int a = 0; a < 3; ++a) {
          box.lo[a] = box.hi[a] = m.node(t.c[0]).x[a];
          for (const Corner& c : t.c) {
            const double value = m.node(c).x[a];
            usable = usable && std::isfinite(value);
            box.lo[a] = std::min(box.lo[a], value), box.hi[a] = std::max(box.hi[a], value);
          }
        }
        if (usable) out.push_back(box);
      }
  return out;
}

std::vector<std::array<Corner, 2>> edges(const Mesh& m) {
  std::vector<std::array<Corner, 2>> out;
  for (int j = 0; j <= m.n; ++j)
    for (int i = 0; i <= m.n; ++i) {
      if (i < m.n) out.push_back({{{i, j}, {i + 1, j}}});
      if (j < m.n) out.push_back({{{i, j}, {i, j + 1}}});
      if (i < m.n && j < m.n) out.push_back({{{i, j}, {i + 1, j + 1}}});
    }
  return out;
}

// The triangles of a mesh sorted into a grid of boxes of space: the triangles
// of box b are listed at first[b] .. first[b + 1].
struct TriangleGrid {
  static constexpr int cells = 32;
  double lo[3] = {}, size[3] = {1, 1, 1};
  std::vector<int> first, listed;

  int cell(int axis, double value) const {
    const double f = (value - lo[axis]) / size[axis];
    if (!(f > 0)) return 0;
    return f >= cells ? cells - 1 : static_cast<int>(f);
  }
  static std::size_t box(int x, int y, int z) { return static_cast<std::size_t>((z * cells + y) * cells + x); }
};

// Calls visit(box) for each box of the grid that the box lo..hi overlaps.
template <class Visit>
void each_box(const TriangleGrid& g, const double lo[3], const double hi[3], Visit visit) {
  int from[3], to[3];
  for (int a = 0; a < 3; ++a) from[a] = g.cell(a, lo[a]), to[a] = g.cell(a, hi[a]);
  for (int z = from[2]; z <= to[2]; ++z)
    for (int y = from[1]; y <= to[1]; ++y)
      for (int x = from[0]; x <= to[0]; ++x) visit(TriangleGrid::box(x, y, z));
}

TriangleGrid sort_triangles(const std::vector<Triangle>& tris) {
  TriangleGrid g;
  constexpr std::size_t boxes = TriangleGrid::cells * TriangleGrid::cells * TriangleGrid::cells;
  g.first.assign(boxes + 1, 0);
  if (tris.empty()) return g;
  for (int a = 0; a < 3; ++a) {
    double lo = tris[0].lo[a], hi = tris[0].hi[a];
    for (const Triangle& t : tris) lo = std::min(lo, t.lo[a]), hi = std::max(hi, t.hi[a]);
    g.lo[a] = lo;
    g.size[a] = hi > lo ? (hi - lo) / TriangleGrid::cells : 1;
  }
  for (const Triangle& t : tris) each_box(g, t.lo, t.hi, [&](std::size_t b) { ++g.first[b + 1]; });
  for (std::size_t b = 0; b < boxes; ++b) g.first[b + 1] += g.first[b];
  g.listed.resize(static_cast<std::size_t>(g.first[boxes]));
  std::vector<int> next(g.first.begin(), g.first.end() - 1);
  for (std::size_t k = 0; k < tris.size(); ++k)
    each_box(g, tris[k].lo, tris[k].hi,
             [&](std::size_t b) { g.listed[static_cast<std::size_t>(next[b]++)] = static_cast<int>(k); });
  return g;
}

// Where the segment p0..p1 crosses the triangle v0, v1, v2: the segment's
// fraction s and the triangle's weights (b1, b2) of v1 and v2.
bool segment_crosses(const DVec& p0, const DVec& p1, const DVec& v0, const DVec& v1, const DVec& v2, double& s,
                     double& b1, double& b2) {
  const DVec d = dminus(p1, p0), e1 = dminus(v1, v0), e2 = dminus(v2, v0);
  const DVec pv = dcross(d, e2);
  const double det = ddot(e1, pv);
  if (det == 0 || !std::isfinite(det)) return false;
  const DVec tv = dminus(p0, v0);
  b1 = ddot(tv, pv) / det;
  if (b1 < 0 || b1 > 1) return false;
  const DVec qv = dcross(tv, e1);
  b2 = ddot(d, qv) / det;
  if (b2 < 0 || b1 + b2 > 1) return false;
  s = ddot(e2, qv) / det;
  return s >= 0 && s <= 1;
}

// Guesses (u1, v1, u2, v2) where the edges of mesh `edge_mesh` cross the triangles
// of `tri_mesh`; edges_on_a says which surface the edges belong to.
void mesh_crossings(const Mesh& edge_mesh, const Mesh& tri_mesh, bool edges_on_a, std::vector<Params>& seeds) {
  const DMesh from_mesh = as_double(edge_mesh), to_mesh = as_double(tri_mesh);
  const std::vector<Triangle> tris = triangles(to_mesh);
  const TriangleGrid grid = sort_triangles(tris);
  std::vector<int> seen(tris.size(), -1);
  int edge_number = 0;
  for (const auto& e : edges(edge_mesh)) {
    ++edge_number;
    const DVec& p0 = from_mesh.node(e[0]);
    const DVec& p1 = from_mesh.node(e[1]);
    if (!dfinite(p0) || !dfinite(p1)) continue;
    double elo[3], ehi[3];
    for (int a = 0; a < 3; ++a) elo[a] = std::min(p0.x[a], p1.x[a]), ehi[a] = std::max(p0.x[a], p1.x[a]);
    each_box(grid, elo, ehi, [&](std::size_t b) {
      for (int i = grid.first[b]; i < grid.first[b + 1]; ++i) {
        const int k = grid.listed[static_cast<std::size_t>(i)];
        if (seen[static_cast<std::size_t>(k)] == edge_number) continue;
        seen[static_cast<std::size_t>(k)] = edge_number;
        const Triangle& t = tris[static_cast<std::size_t>(k)];
        if (t.lo[0] > ehi[0] || t.hi[0] < elo[0] || t.lo[1] > ehi[1] || t.hi[1] < elo[1] || t.lo[2] > ehi[2] ||
            t.hi[2] < elo[2])
          continue;
        double s, b1, b2;
        if (!segment_crosses(p0, p1, to_mesh.node(t.c[0]), to_mesh.node(t.c[1]), to_mesh.node(t.c[2]), s, b1, b2))
          continue;
        const Real eu = edge_mesh.u(e[0].i) + s * (edge_mesh.u(e[1].i) - edge_mesh.u(e[0].i));
        const Real ev = edge_mesh.v(e[0].j) + s * (edge_mesh.v(e[1].j) - edge_mesh.v(e[0].j));
        const Real b0 = 1 - Real(b1) - Real(b2);
        const Real tu = b0 * tri_mesh.u(t.c[0].i) + b1 * tri_mesh.u(t.c[1].i) + b2 * tri_mesh.u(t.c[2].i);
        const Real tv = b0 * tri_mesh.v(t.c[0].j) + b1 * tri_mesh.v(t.c[1].j) + b2 * tri_mesh.v(t.c[2].j);
        seeds.push_back(edges_on_a ? Params{eu, ev, tu, tv} : Params{tu, tv, eu, ev});
      }
    });
  }
}

// The seed moved onto the curve: the fastest parameter held, else the others.
bool refine_seed(const Pair& pair, const Params& guess, Params& out) {
  Params t;
  int order[4] = {0, 1, 2, 3};
  if (tangent(pair, guess, t))
    std::stable_sort(order, order + 4, [&](int p, int q) { return real_abs(t[p]) > real_abs(t[q]); });
  for (int k : order)
    if (solve_held(pair, k, guess, out)) return pair.inside(out);
  return false;
}

// The points found so far, by cells of (u1, v1) of the points' spacing.
class Covered {
 public:
  explicit Covered(Real spacing) : cell_(spacing) {}
  void add(const Params& p) { map_[key(cell_of(p[0]), cell_of(p[1]))].push_back(p); }
  bool near(const Params& p) const {
    const long cu = cell_of(p[0]), cv = cell_of(p[1]);
    for (long i = cu - 1; i <= cu + 1; ++i)
      for (long j = cv - 1; j <= cv + 1; ++j) {
        const auto found = map_.find(key(i, j));
        if (found == map_.end()) continue;
        for (const Params& q : found->second)
          if (max_norm(p, q) <= cell_) return true;
      }
    return false;
  }

 private:
  // Clamped so that no parameter's cell overflows a long: far cells merely share one.
  long cell_of(Real x) const {
    const Real c = std::floor(x / cell_);
    constexpr Real limit = Real(1e18);
    return static_cast<long>(c > limit ? limit : c < -limit ? -limit : c);
  }
  static unsigned long long key(long i, long j) {
    return (static_cast<unsigned long long>(i) << 32) ^ static_cast<unsigned long long>(j & 0xffffffffL);
  }
  Real cell_;
  std::unordered_map<unsigned long long, std::vector<Params>> map_;
};

CurvePoint curve_point(const Pair& pair, const Params& x) {
  const Vec3 p = pair.on_a(x[0], x[1]);
  return {p.x, p.y, p.z, x[0], x[1], x[2], x[3]};
}

Real distance(const CurvePoint& p, const CurvePoint& q) {
  const Real dx = p.x - q.x, dy = p.y - q.y, dz = p.z - q.z;
  return real_sqrt(dx * dx + dy * dy + dz * dz);
}

bool meet(const CurvePoint& p, const CurvePoint& q) { return distance(p, q) <= branch_join_distance; }

// Open pieces whose ends meet become one; then each whose ends meet is closed.
void join_pieces(std::vector<CurveBranch>& pieces) {
  for (bool joined = true; joined;) {
    joined = false;
    for (std::size_t i = 0; i < pieces.size() && !joined; ++i) {
      if (pieces[i].closed) continue;
      for (std::size_t j = i + 1; j < pieces.size() && !joined; ++j) {
        if (pieces[j].closed) continue;
        std::vector<CurvePoint>& p = pieces[i].points;
        std::vector<CurvePoint>& q = pieces[j].points;
        if (meet(p.back(), q.back()))
          std::reverse(q.begin(), q.end());
        else if (meet(p.front(), q.front()))
          std::reverse(p.begin(), p.end());
        else if (meet(p.front(), q.back()))
          std::swap(p, q);
        else if (!meet(p.back(), q.front()))
          continue;
        p.insert(p.end(), q.begin(), q.end());
        pieces.erase(pieces.begin() + static_cast<std::ptrdiff_t>(j));
        joined = true;
      }
    }
  }
  for (CurveBranch& b : pieces)
    if (!b.closed && b.points.size() > 1 && meet(b.points.front(), b.points.back())) b.closed = true;
}

}  // namespace

CurveSurface function_surface(const SurfaceFunctions& functions) { return {functions_point, &functions}; }

IntersectionCurve find_branches(const CurveSurface& a, const ParameterRect& rect_a, const CurveSurface& b,
                                const ParameterRect& rect_b, Real step) {
  IntersectionCurve curve;
  const Real spacing = Real(2.0) * step;
  if (!a.point || !b.point || !(spacing > 0) || !std::isfinite(spacing)) return curve;
  Pair pair = {a, b, {}, {}};
  const Real ends[4][2] = {{rect_a.u_min, rect_a.u_max},
                           {rect_a.v_min, rect_a.v_max},
                           {rect_b.u_min, rect_b.u_max},
                           {rect_b.v_min, rect_b.v_max}};
  for (int i = 0; i < 4; ++i) {
    if (!std::isfinite(ends[i][0]) || !std::isfinite(ends[i][1])) return curve;
    pair.lo[i] = std::min(ends[i][0], ends[i][1]);
    pair.hi[i] = std::max(ends[i][0], ends[i][1]);
  }

  // The seeds, found and refined on threads of the search's own: each result
  // depends on its input alone, so the curve is the same for any thread count.
  const int threads = std::min(hardware_threads(), search_thread_limit);
  const Mesh mesh_a = make_mesh(a, pair.lo[0], pair.hi[0], pair.lo[1], pair.hi[1]);
  const Mesh mesh_b = make_mesh(b, pair.lo[2], pair.hi[2], pair.lo[3], pair.hi[3]);
  std::vector<Params> guesses, guesses_b;
  in_parallel(threads > 1 ? 2 : 1, [&](int part) {
    if (part == 0)
      mesh_crossings(mesh_a, mesh_b, true, guesses);
    else
      mesh_crossings(mesh_b, mesh_a, false, guesses_b);
  });
  if (threads == 1) mesh_crossings(mesh_b, mesh_a, false, guesses_b);
  guesses.insert(guesses.end(), guesses_b.begin(), guesses_b.end());
  std::vector<Params> seeds(guesses.size());
  std::vector<char> refined(guesses.size(), 0);
  const std::size_t chunk =
      (guesses.size() + static_cast<std::size_t>(threads) - 1) / static_cast<std::size_t>(threads);
  in_parallel(threads, [&](int part) {
    const std::size_t from = static_cast<std::size_t>(part) * chunk;
    for (std::size_t i = from; i < std::min(guesses.size(), from + chunk); ++i)
      refined[i] = refine_seed(pair, guesses[i], seeds[i]) ? 1 : 0;
  });

  std::vector<CurveBranch> pieces;
  Covered covered(spacing);
  long budget = search_point_limit;
  for (std::size_t i = 0; i < seeds.size(); ++i) {
    if (budget <= 0) break;
    const Params& seed = seeds[i];
    Params t;
    if (!refined[i] || covered.near(seed) || !tangent(pair, seed, t)) continue;
    std::vector<Params> forward, backward;
    --budget;
    const bool closed = trace_from(pair, seed, t, spacing, true, budget, forward) == PieceEnd::closed;
    if (!closed) {
      for (Real& c : t) c = -c;
      trace_from(pair, seed, t, spacing, false, budget, backward);
    }
    CurveBranch piece;
    piece.closed = closed;
    for (auto p = backward.rbegin(); p != backward.rend(); ++p) piece.points.push_back(curve_point(pair, *p));
    piece.points.push_back(curve_point(pair, seed));
    for (const Params& p : forward) piece.points.push_back(curve_point(pair, p));
    covered.add(seed);
    for (const Params& p : forward) covered.add(p);
    for (const Params& p : backward) covered.add(p);
    pieces.push_back(std::move(piece));
  }
  join_pieces(pieces);
  curve.branches = std::move(pieces);
  return curve;
}

Real branch_length(const CurveBranch& branch) {
  Real total = 0;
  for (std::size_t i = 1; i < branch.points.size(); ++i) total += distance(branch.points[i - 1], branch.points[i]);
  if (branch.closed && branch.points.size() > 1) total += distance(branch.points.back(), branch.points.front());
  return total;
}

long curve_point_count(const IntersectionCurve& curve) {
  long n = 0;
  for (const CurveBranch& b : curve.branches) n += static_cast<long>(b.points.size());
  return n;
}

Real curve_length(const IntersectionCurve& curve) {
  Real total = 0;
  for (const CurveBranch& b : curve.branches) total += branch_length(b);
  return total;
}

void plot_curve(const IntersectionCurve& curve) {
  for (const CurveBranch& b : curve.branches)
    for (const CurvePoint& p : b.points) plot_point(p.x, p.y, p.z);
}

void plot_curve_hidden(const IntersectionCurve& curve, const DepthBuffer& depth) {
  const Word color = getcolor();
  for (const CurveBranch& b : curve.branches)
    for (const CurvePoint& p : b.points) plot_point_hidden(depth, p.x, p.y, p.z, color);
}

}  // namespace surfkit
