// vector_figure.cpp: the figure model as polygons in painter's order, written
// through cairo's SVG or PDF surface into memory.
#include <surfkit/vector/vector_figure.h>

#include <cairo-pdf.h>
#include <cairo-svg.h>
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>

#include <surfkit/figure/annotate.h>
#include <surfkit/figure/figure.h>
#include <surfkit/vector/depth_order.h>
#include <surfkit/vector/vector_local.h>
#include <surfkit/figure/cairo_library.h>  // last: it routes the cairo calls

namespace surfkit {

namespace {

// Polygons at least this opaque hide the curves behind them.
constexpr float opaque = 0.999f;

// How far behind a polygon a curve must be to count as covered: a share of the
// scene box's diagonal, more than the gap between a patch and the true surface
// the curve lies on.
constexpr double curve_depth_share = 0.002;

bool same_paint(const VectorPaint& a, const VectorPaint& b) {
  return a.rgb[0] == b.rgb[0] && a.rgb[1] == b.rgb[1] && a.rgb[2] == b.rgb[2] && a.opacity == b.opacity;
}

float quantize(float c, int levels) {
  const float q = std::round(std::clamp(c, 0.0f, 1.0f) * (levels - 1)) / (levels - 1);
  return std::round(q * 255) / 255;  // 8-bit colours: what the raster figure can show
}

double typical_depth(const FigureModel& model) {
  double sum = 0;
  long count = 0;
  for (const FigureTriangle& t : model.triangles)
    for (const FigureVertex& v : t.v) sum += v.depth, ++count;
  return count > 0 && sum / count > 0 ? sum / count : 1;
}

DepthPoint depth_point(const FigureVertex& v, double typical) { return {v.x, v.y, depth_key(v.depth, typical)}; }

double box_diagonal(const Box& b) {
  const double dx = static_cast<double>(b.x_max - b.x_min), dy = static_cast<double>(b.y_max - b.y_min),
               dz = static_cast<double>(b.z_max - b.z_min);
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// Coordinates as written: on a grid of 1/16 pixel, which prints in fewer
// digits than cairo's six decimals; a point shared by two polygons stays shared.
constexpr double written_grid = 16;
double on_grid(double v) { return std::round(v * written_grid) / written_grid; }

// Cairo writes into this.
cairo_status_t append_bytes(void* closure, const unsigned char* data, unsigned int length) {
  auto* bytes = static_cast<std::vector<unsigned char>*>(closure);
  bytes->insert(bytes->end(), data, data + length);
  return CAIRO_STATUS_SUCCESS;
}

}  // namespace

void vector_polygons(const FigureModel& model, double detail, std::vector<DepthPolygon>& polygons,
                     std::vector<VectorPaint>& paints) {
  const int levels = std::clamp(static_cast<int>(std::lround(64 * detail)), 2, 256);
  const double typical = typical_depth(model);
  polygons.clear();
  paints.clear();
  std::unordered_map<std::uint64_t, int> paint_index;
  const std::vector<FigureTriangle>& t = model.triangles;
  for (std::size_t i = 0; i < t.size();) {
    // The two halves of a patch (the next triangle of its surface sharing an
    // edge with it) take one shade: the mean of their corners.
    std::size_t end = i + 1;
    if (end < t.size() && t[end].surface == t[i].surface && t[end].layer == t[i].layer &&
        t[end].front == t[i].front) {
      int shared = 0;
      for (const FigureVertex& a : t[i].v)
        for (const FigureVertex& b : t[end].v) shared += a.x == b.x && a.y == b.y;
      if (shared == 2) ++end;
    }
    VectorPaint p;
    for (int c = 0; c < 3; ++c) {
      float sum = 0;
      for (std::size_t k = i; k < end; ++k) sum += t[k].v[0].rgb[c] + t[k].v[1].rgb[c] + t[k].v[2].rgb[c];
      p.rgb[c] = quantize(sum / (3 * static_cast<float>(end - i)), levels);
    }
    p.opacity = std::clamp(t[i].opacity, 0.0f, 1.0f);
    const std::size_t first = i;
    i = end;
    if (p.opacity <= 0) continue;
    const std::uint64_t key = std::uint64_t(std::lround(p.rgb[0] * 255)) << 40 |
                              std::uint64_t(std::lround(p.rgb[1] * 255)) << 32 |
                              std::uint64_t(std::lround(p.rgb[2] * 255)) << 24 |
                              std::uint64_t(std::lround(p.opacity * 65535));
    auto [at, added] = paint_index.try_emplace(key, static_cast<int>(paints.size()));
    if (added) paints.push_back(p);
    for (std::size_t k = first; k < end; ++k) {
      DepthPolygon polygon;
      polygon.paint = at->second;
      for (const FigureVertex& v : t[k].v) polygon.points.push_back(depth_point(v, typical));
      polygons.push_back(std::move(polygon));
    }
  }
}

bool vector_figures_available() { return true; }

Status write_vector_figure(const FigureModel& model, VectorFormat format, double detail,
                           std::vector<unsigned char>& bytes, VectorCounts* counts) {
  bytes.clear();
  if (model.width <= 0 || model.height <= 0) return Status::failure("write_vector_figure: the model has no size");
  if (!(detail > 0) || !std::isfinite(detail)) return Status::failure("write_vector_figure: detail must be above 0");
  if (!cairo_library()) return cairo_library_status();
  VectorCounts count;
  count.triangles = static_cast<int>(model.triangles.size());

  // The polygons in order, and the lines' visible pieces against the opaque ones.
  std::vector<DepthPolygon> polygons;
  std::vector<VectorPaint> paints;
  vector_polygons(model, detail, polygons, paints);
  DepthOrderCounts order;
  order_back_to_front(polygons, &order);
  count.polygons = order.output;
  count.crossing_splits = order.crossing_splits;
  count.cycle_splits = order.cycle_splits;
  std::vector<DepthPolygon> covering;
  for (const DepthPolygon& p : polygons)
    if (paints[p.paint].opacity >= opaque) covering.push_back(p);
  const double typical = typical_depth(model);
  const double tolerance = curve_depth_share * box_diagonal(model.annotations.bounds);
  // Lines, then dots as lines of one point twice; hidden ones cut, the rest whole.
  std::vector<std::vector<DepthPoint>> cut, pieces;
  std::vector<int> cut_of, piece_of, cut_line, seen_line;
  for (int i = 0; i < static_cast<int>(model.lines.size()); ++i) {
    std::vector<DepthPoint> points;
    for (const FigureVertex& v : model.lines[i].points) points.push_back(depth_point(v, typical));
    if (points.size() < 2) continue;
    if (model.lines[i].hidden) {
      cut.push_back(std::move(points));
      cut_of.push_back(i);
    } else {
      pieces.push_back(std::move(points));
      piece_of.push_back(i);
    }
  }
  const int line_count = static_cast<int>(model.lines.size());
  for (int i = 0; i < static_cast<int>(model.points.size()); ++i) {
    const DepthPoint at = depth_point(model.points[i].at, typical);
    if (model.points[i].hidden) {
      cut.push_back({at, at});
      cut_of.push_back(line_count + i);
    } else {
      pieces.push_back({at, at});
      piece_of.push_back(line_count + i);
    }
  }
  visible_line_pieces(covering, cut, tolerance, pieces, cut_line);
  for (int k : cut_line) piece_of.push_back(cut_of[k]);
  count.line_pieces = static_cast<int>(pieces.size());  // dots among them
  overdraw_shared_edges(polygons, vector_overdraw_px,
                        [&](int paint) { return paints[static_cast<std::size_t>(paint)].opacity < opaque; });

  // The surface: pixels as points, so the page is the figure's size.
  cairo_surface_t* surface =
      format == VectorFormat::svg
          ? cairo_svg_surface_create_for_stream(append_bytes, &bytes, model.width, model.height)
          : cairo_pdf_surface_create_for_stream(append_bytes, &bytes, model.width, model.height);
  if (format == VectorFormat::pdf) {
    cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_CREATE_DATE, "1970-01-01T00:00:00Z");
    cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_CREATOR, "surfkit");
    if (!model.annotations.title.empty())
      cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_TITLE, model.annotations.title.c_str());
  }
  cairo_t* cr = cairo_create(surface);
  cairo_set_source_rgb(cr, model.background[0], model.background[1], model.background[2]);
  cairo_paint(cr);

  // Each run of one paint is one path.
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
  for (std::size_t i = 0; i < polygons.size();) {
    const VectorPaint& paint = paints[polygons[i].paint];
    std::size_t j = i;
    for (; j < polygons.size() && same_paint(paints[polygons[j].paint], paint); ++j) {
      const auto& p = polygons[j].points;
      cairo_move_to(cr, on_grid(p[0].x), on_grid(p[0].y));
      for (std::size_t k = 1; k < p.size(); ++k) cairo_line_to(cr, on_grid(p[k].x), on_grid(p[k].y));
      cairo_close_path(cr);
      if (paint.opacity < opaque) {  // translucent ones one by one: overlaps must blend
        ++j;
        break;
      }
    }
    cairo_set_source_rgba(cr, paint.rgb[0], paint.rgb[1], paint.rgb[2], paint.opacity);
    cairo_fill(cr);
    ++count.paths;
    i = j;
  }

  // The lines' visible pieces, round-capped as the raster draws them, and the dots.
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  for (std::size_t k = 0; k < pieces.size(); ++k) {
    const std::vector<DepthPoint>& p = pieces[k];
    if (piece_of[k] >= line_count) {
      const FigurePoint& dot = model.points[piece_of[k] - line_count];
      cairo_new_sub_path(cr);
      cairo_arc(cr, p[0].x, p[0].y, dot.radius_px, 0, 2 * M_PI);
      cairo_set_source_rgb(cr, dot.rgb[0], dot.rgb[1], dot.rgb[2]);
      cairo_fill(cr);
      continue;
    }
    // The visible pieces of one line are one path.
    const FigureLine& line = model.lines[piece_of[k]];
    cairo_move_to(cr, on_grid(p[0].x), on_grid(p[0].y));
    for (std::size_t i = 1; i < p.size(); ++i) cairo_line_to(cr, on_grid(p[i].x), on_grid(p[i].y));
    if (k + 1 < pieces.size() && piece_of[k + 1] == piece_of[k]) continue;
    cairo_set_source_rgb(cr, line.rgb[0], line.rgb[1], line.rgb[2]);
    cairo_set_line_width(cr, line.width_px);
    cairo_stroke(cr);
  }

  Status annotated = draw_annotations(cr, model, layout_figure(model, nullptr));
  cairo_destroy(cr);
  cairo_surface_finish(surface);
  const cairo_status_t status = cairo_surface_status(surface);
  cairo_surface_destroy(surface);
  if (status != CAIRO_STATUS_SUCCESS)
    return Status::failure(std::string("write_vector_figure: cairo: ") + cairo_status_to_string(status));
  if (!annotated) return annotated;
  if (format == VectorFormat::pdf) fix_pdf_producer(bytes);
  else number_svg_surfaces(bytes);
  if (counts) *counts = count;
  return {};
}

}  // namespace surfkit
