// figure_intersection.cpp: the intersection layers' points for figures: every
// branch the search finds (with or without a start), its points those Newton's
// method solved, in order along the branch.
#include <surfkit/figure/figure_intersection.h>

#include <surfkit/scene/scene_curve.h>

namespace surfkit {

Status figure_intersection_points(const Scene& scene, const SceneLayer& layer,
                                  std::vector<std::vector<Vec3>>& branches, std::string& report) {
  branches.clear();
  if (layer.surfaces.size() != 2) return Status::failure(layer.where + ": an intersection takes two surfaces");
  const IntersectionCurve curve = search_layer_curve(scene, layer);
  report = curve_report_line(scene, layer, &curve);
  for (const CurveBranch& b : curve.branches) {
    std::vector<Vec3> points;
    points.reserve(b.points.size() + 1);
    for (const CurvePoint& p : b.points) points.push_back({p.x, p.y, p.z});
    if (b.closed && points.size() > 2) points.push_back(points.front());
    if (!points.empty()) branches.push_back(std::move(points));
  }
  return {};
}

}  // namespace surfkit
