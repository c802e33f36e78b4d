// vector_bench: the painter's order of twosurf.toml's two surfaces as a
// 1920 x 1080 figure by the pairwise splitting vector/ uses, against a BSP tree
// of the same polygons (written here, for the measurement only); and the
// whole SVG and PDF writing against the raster figure.
//   build/bench/vector_bench --benchmark_counters_tabular=true
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <vector>

#include <surfkit/figure/figure.h>
#include <surfkit/scene/scene.h>
#include <surfkit/vector/depth_order.h>
#include <surfkit/vector/vector_figure.h>
#include <surfkit/vector/vector_local.h>

namespace {

// Times two ways of putting one set of polygons in back-to-front order, then the writing of the
// figure as SVG or PDF and its drawing as pixels. All the benchmarks share one model, built at its
// first use and kept for the life of the process. Both orderings start from the same
// vector_polygons list and report the same in, out and splits counters, so their rows compare
// directly. The tree's side recurses in bsp, which takes a plane from plane_of and sorts each
// polygon against it with split.
surfkit::FigureModel& twosurf_model() {
  static surfkit::FigureModel model = [] {
    surfkit::Scene scene;
    std::vector<std::string> errors;
    if (!surfkit::load_scene_file(SURFKIT_SOURCE_DIR "/bench/twosurf_figure.toml", {}, scene, errors)) {
      std::fprintf(stderr, "%s\n", errors.empty() ? "cannot load" : errors[0].c_str());
      std::abort();
    }
    surfkit::FigureView view;
    view.width = 1920, view.height = 1080;
    surfkit::FigureModel m;
    if (!surfkit::build_figure_model(scene, view, m)) std::abort();
    return m;
  }();
  return model;
}

// ---- A BSP tree in (x, y, z), for comparison ---------------------------------

struct Plane {
  // Height as a function of x and y, so a point's side of the plane is a plain difference in z.
  double a, b, c;  // z = a x + b y + c
};

// The normal is the cross product of the two edges leaving the first point, solved for z. Points
// (0,0,0), (1,0,1), (0,1,0) give the normal (-1,0,1), hence a = 1, b = 0, c = 0: z = x. Only the
// first three points are read, so p needs at least three.
Plane plane_of(const surfkit::DepthPolygon& p) {
  const auto &o = p.points[0], &u = p.points[1], &w = p.points[2];
  const double ux = u.x - o.x, uy = u.y - o.y, uz = u.z - o.z, wx = w.x - o.x, wy = w.y - o.y, wz = w.z - o.z;
  const double nx = uy * wz - uz * wy, ny = uz * wx - ux * wz, nz = ux * wy - uy * wx;
  // A polygon seen edge-on, or three points in a line, has no z as a function of x and y; a level
  // plane through the first point avoids the division by zero.
  if (nz == 0) return {0, 0, o.z};
  return {-nx / nz, -ny / nz, o.z + (nx * o.x + ny * o.y) / nz};
}

// Splits p by plane: behind (z above the plane), in front, or both pieces.
void split(const surfkit::DepthPolygon& p, const Plane& q, std::vector<surfkit::DepthPolygon>& back,
           std::vector<surfkit::DepthPolygon>& front, std::vector<surfkit::DepthPolygon>& on, long& splits) {
  // 1e-5 in units of z: points this near the plane count as on it, so rounding alone cuts nothing.
  const double eps = 1e-9 * 1e4;
  std::vector<double> s(p.points.size());
  bool b = false, f = false;
  for (std::size_t i = 0; i < s.size(); ++i) {
    // Measured along z, not at right angles to the plane; positive is behind.
    s[i] = p.points[i].z - (q.a * p.points[i].x + q.b * p.points[i].y + q.c);
    b = b || s[i] > eps;
    f = f || s[i] < -eps;
  }
  // An uncut polygon goes whole into one list, even if some of its points touch the plane.
  if (!b && !f) return on.push_back(p);
  if (!f) return back.push_back(p);
  if (!b) return front.push_back(p);
  ++splits;
  // Both pieces keep the paint of the polygon they come from.
  surfkit::DepthPolygon pb{{}, p.paint, {}}, pf{{}, p.paint, {}};
  // j trails i and starts at the last point, so the closing edge is tested too.
  for (std::size_t i = 0, j = s.size() - 1; i < s.size(); j = i++) {
    const auto &a = p.points[j], &c = p.points[i];
    // Both ends must lie beyond eps on opposite sides, which also keeps the divisor below away
    // from zero.
    if ((s[j] > eps && s[i] < -eps) || (s[j] < -eps && s[i] > eps)) {
      // With s[j] = 3 and s[i] = -1, t = 3/4: the cut lies three quarters of the way from a to c.
      const double t = s[j] / (s[j] - s[i]);
      const surfkit::DepthPoint m{a.x + (c.x - a.x) * t, a.y + (c.y - a.y) * t, a.z + (c.z - a.z) * t};
      pb.points.push_back(m), pf.points.push_back(m);
    }
    // A point within eps of the plane goes to both pieces, closing each without a computed cut.
    if (s[i] >= -eps) pb.points.push_back(c);
    if (s[i] <= eps) pf.points.push_back(c);
  }
  back.push_back(std::move(pb));
  front.push_back(std::move(pf));
}

// Back to front into out; the splitter of each node is its list's middle polygon.
void bsp(std::vector<surfkit::DepthPolygon> list, std::vector<surfkit::DepthPolygon>& out, long& splits) {
  if (list.empty()) return;
  // Unless it is edge-on, the splitter lies in its own plane and lands in on, so it leaves the
  // recursion here.
  const Plane q = plane_of(list[list.size() / 2]);
  std::vector<surfkit::DepthPolygon> back, front, on;
  for (const auto& p : list) split(p, q, back, front, on, splits);
  // Frees this node's polygons before descending, so that the lists of the nodes above don't pile
  // up in memory.
  list.clear();
  list.shrink_to_fit();
  // Everything behind the plane is emitted first, then what lies in it, then what is in front: the
  // painter's order.
  bsp(std::move(back), out, splits);
  for (auto& p : on) out.push_back(std::move(p));
  bsp(std::move(front), out, splits);
}

void BM_OrderPairwise(benchmark::State& state) {
  std::vector<surfkit::DepthPolygon> input;
  std::vector<surfkit::VectorPaint> paints;
  surfkit::vector_polygons(twosurf_model(), 1, input, paints);
  surfkit::DepthOrderCounts counts;
  for (auto _ : state) {
    // The ordering changes its argument, so each pass needs a new copy. The copy is timed, as is
    // the one bsp makes by taking its list by value.
    std::vector<surfkit::DepthPolygon> polygons = input;
    surfkit::order_back_to_front(polygons, &counts);
    benchmark::DoNotOptimize(polygons.data());
  }
  state.counters["in"] = counts.input;
  state.counters["out"] = counts.output;
  state.counters["splits"] = counts.crossing_splits + counts.cycle_splits;
  state.counters["cycles"] = counts.cycle_splits;
}
BENCHMARK(BM_OrderPairwise)->Unit(benchmark::kMillisecond);

void BM_OrderBspTree(benchmark::State& state) {
  std::vector<surfkit::DepthPolygon> input;
  std::vector<surfkit::VectorPaint> paints;
  surfkit::vector_polygons(twosurf_model(), 1, input, paints);
  long splits = 0;
  std::size_t out_count = 0;
  for (auto _ : state) {
    // Reset on each pass, so the counter tells the splits of one tree, not of all the iterations.
    splits = 0;
    std::vector<surfkit::DepthPolygon> out;
    bsp(input, out, splits);
    out_count = out.size();
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["in"] = static_cast<double>(input.size());
  state.counters["out"] = static_cast<double>(out_count);
  state.counters["splits"] = static_cast<double>(splits);
}
BENCHMARK(BM_OrderBspTree)->Unit(benchmark::kMillisecond);

void BM_WriteFile(benchmark::State& state) {
  const auto format = state.range(0) == 0 ? surfkit::VectorFormat::svg : surfkit::VectorFormat::pdf;
  // Outlives the loop so that the size of the last file can be reported.
  std::vector<unsigned char> bytes;
  for (auto _ : state)
    if (!surfkit::write_vector_figure(twosurf_model(), format, 1, bytes)) state.SkipWithError("write failed");
  state.SetLabel(state.range(0) == 0 ? "svg" : "pdf");
  state.counters["bytes"] = static_cast<double>(bytes.size());
}
BENCHMARK(BM_WriteFile)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_RasterFigure(benchmark::State& state) {
  surfkit::RgbImage image;
  for (auto _ : state)
    if (!surfkit::rasterize_figure(twosurf_model(), 0, image)) state.SkipWithError("raster failed");
}
BENCHMARK(BM_RasterFigure)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
