// figure_intersection.cpp: the intersection layers' points for figures.
#include <surfkit/figure/figure_intersection.h>

namespace surfkit {

Status figure_intersection_points(const Scene&, const SceneLayer&, std::vector<std::vector<Vec3>>& branches) {
  branches.clear();
  return {};
}

}  // namespace surfkit
