// depth_order.h: flat polygons on the screen put in painter's order, split where
// no order of the whole polygons is right, and lines cut where polygons cover them.
//
// The coordinates are the screen's (pixels, y down) and a depth z that is an
// affine function of x and y over each polygon: a flat polygon in 3-D stays flat
// in (x, y, z). Under a perspective camera that is 2D - D*D/d for the distance d
// along the view direction (D any typical distance; depth_key gives it), not the
// distance itself. Larger z is farther.
//
// Two polygons whose screen shapes overlap (by more than overlap_area_epsilon)
// are ordered by their depths over the overlap; where they cross, one is split
// along the other's plane, so their crossing line becomes an edge of both
// pictures; where three or more overlap in a cycle, one of the cycle is split by
// the plane of another until the cycle is gone. Every decision is made in one
// thread in a fixed order: the same input gives the same output, bit for bit.
#ifndef SURFKIT_VECTOR_DEPTH_ORDER_H
#define SURFKIT_VECTOR_DEPTH_ORDER_H

#include <functional>
#include <vector>

namespace surfkit {

struct DepthPoint {
  double x = 0, y = 0;  // pixels, y down
  double z = 0;         // depth, affine over a flat polygon, larger = farther
};

// The edge of a given polygon that an edge of a piece of it lies on, from its
// start to its end in the piece's own direction: neighbours that share an edge
// have opposite origins, however either was split along it.
struct DepthEdge {
  double ax = 0, ay = 0, bx = 0, by = 0;
};

struct DepthPolygon {
  std::vector<DepthPoint> points;  // convex, flat in (x, y, z), either winding
  int paint = 0;                   // the caller's tag (a colour); pieces keep it
  // Filled by order_back_to_front: origins[k] for the edge from points[k] to
  // points[k + 1] (the last to points[0]); the caller leaves it empty.
  std::vector<DepthEdge> origins;
};

// Overlaps of less screen area than this (pixels squared) order nothing.
constexpr double overlap_area_epsilon = 1e-4;

struct DepthOrderCounts {
  int input = 0;          // polygons given
  int dropped = 0;        // edge-on or smaller than overlap_area_epsilon: no area to draw
  int crossing_splits = 0;
  int cycle_splits = 0;
  int unresolved_cycles = 0;  // cycles broken arbitrarily after the split budget (0 in practice)
  int output = 0;
};

// The depth for depth_order of a point at distance d along the view direction
// from the eye (d > 0), with typical_distance D > 0: 2D - D*D/d, affine over
// flat polygons under a perspective projection and close to d near D.
inline double depth_key(double d, double typical_distance) {
  return 2 * typical_distance - typical_distance * typical_distance / d;
}

// Replaces polygons by pieces of them in back-to-front order (draw the first
// first), each counter-clockwise on the screen (y down: clockwise as seen).
// counts may be null.
void order_back_to_front(std::vector<DepthPolygon>& polygons, DepthOrderCounts* counts);

// No seams: moves each edge of a polygon of `ordered` (order_back_to_front's)
// out by reach pixels where the polygons across it (whose edge has the same
// origin the other way round) all come later, so that they cover the seam;
// a sharp corner takes a bevel (two points) so the whole edge moves. A polygon
// for which stays(paint) is true keeps its edges (a translucent one: a strip
// under its neighbour would be blended twice, a darker line).
void overdraw_shared_edges(std::vector<DepthPolygon>& ordered, double reach,
                           const std::function<bool(int paint)>& stays = nullptr);

// The parts of each polyline of lines that no polygon covers by more than
// depth_tolerance in z, each piece a polyline of its own (a covered stretch
// ends one piece and starts the next), appended to pieces in order, with the
// index of its line appended to piece_line. A polyline of two equal points is a
// dot: one piece when it is seen.
void visible_line_pieces(const std::vector<DepthPolygon>& polygons, const std::vector<std::vector<DepthPoint>>& lines,
                         double depth_tolerance, std::vector<std::vector<DepthPoint>>& pieces,
                         std::vector<int>& piece_line);

}  // namespace surfkit

#endif
