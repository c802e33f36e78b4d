// box_frame.cpp: the bounding box's corner distances and its twelve-edge frame.
#include <surfkit/render/render_local.h>
#include <surfkit/view/projection.h>

namespace surfkit {

namespace {

// Corner XYZ of the box, each digit 0 for the minimum, 1 for the maximum; the
// corners are numbered with x slowest: index = 4X + 2Y + Z.
Vec3 box_corner(const Box& box, int index) {
  return {(index & 4) ? box.x_max : box.x_min, (index & 2) ? box.y_max : box.y_min,
          (index & 1) ? box.z_max : box.z_min};
}

struct Edge {
  int from, to;
};

// The frame's edges in drawing order and direction.
constexpr Edge frame_edges[12] = {
    {0b000, 0b100}, {0b000, 0b010}, {0b110, 0b100}, {0b110, 0b010}, {0b001, 0b101}, {0b001, 0b011},
    {0b111, 0b101}, {0b111, 0b011}, {0b000, 0b001}, {0b100, 0b101}, {0b010, 0b011}, {0b110, 0b111},
};

}  // namespace

CornerDistances box_corner_distances(const Box& box) {
  const ViewState& s = view_state;
  // The eye point formed afresh from the unit view direction.
  const Vec3 eye = {s.view_dir.x * s.eye_distance, s.view_dir.y * s.eye_distance, s.view_dir.z * s.eye_distance};
  CornerDistances d = {};
  for (int i = 0; i < 8; ++i) {
    const Vec3 c = box_corner(box, i);
    const Real dx = c.x - eye.x, dy = c.y - eye.y, dz = c.z - eye.z;
    d.corner_distance[i] = real_sqrt(dx * dx + dy * dy + dz * dz);
  }
  d.max_corner_distance = d.corner_distance[0];
  for (int i = 1; i < 8; ++i)
    if (d.corner_distance[i] > d.max_corner_distance) d.max_corner_distance = d.corner_distance[i];
  return d;
}

void draw_box_frame(const Box& box, const CornerDistances& d, Word box_color, bool second_drawing) {
  if (box_color < 0) return;
  for (const Edge& e : frame_edges) {
    if (second_drawing && !(d.corner_distance[e.from] < d.max_corner_distance &&
                            d.corner_distance[e.to] < d.max_corner_distance))
      continue;
    const Vec3 a = box_corner(box, e.from), b = box_corner(box, e.to);
    draw_segment(a.x, a.y, a.z, b.x, b.y, b.z, box_color);
  }
}

}  // namespace surfkit
