// figure_intersection.h: private to figure/: the points where an intersection
// layer's two surfaces meet, as branches of world points in curve order.
#ifndef SURFKIT_FIGURE_FIGURE_INTERSECTION_H
#define SURFKIT_FIGURE_FIGURE_INTERSECTION_H

#include <vector>

#include <surfkit/platform/status.h>
#include <surfkit/scene/scene.h>

namespace surfkit {

// Each branch is a polyline; a branch of one point is drawn as a dot.
// report: the one-line account of the curve, as the screen's search gives it.
Status figure_intersection_points(const Scene& scene, const SceneLayer& layer,
                                  std::vector<std::vector<Vec3>>& branches, std::string& report);

}  // namespace surfkit

#endif
