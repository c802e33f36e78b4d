// scene_curve.h: a scene's intersection layers as numbers: every branch found by
// the search (intersect/branch_search.h), their one-line account, the curve
// written as CSV or JSON, and the check of a given start against the search.
#ifndef SURFKIT_SCENE_SCENE_CURVE_H
#define SURFKIT_SCENE_SCENE_CURVE_H

#include <string>
#include <vector>

#include <surfkit/intersect/branch_search.h>
#include <surfkit/platform/status.h>
#include <surfkit/scene/scene.h>

namespace surfkit {

// Every branch of an intersection layer's curve, whether it gives a start or not:
// both surfaces over the layer's rectangle, or each over its own where the layer
// gives neither u nor v; the layer's sample_step, else the view's. Evaluates the
// formulas directly (no formula slots, no view state): any thread may call it.
IntersectionCurve search_layer_curve(const Scene& scene, const SceneLayer& layer);

// The index in scene.layers of the intersection layer numbered n (from 0 among the
// intersection layers), or -1 where there is none.
int intersection_layer_index(const Scene& scene, int n);

// "2 branches (2 closed), 1258 points, length 34.557": the curve's account.
std::string curve_summary(const IntersectionCurve& curve);

// "WHERE: intersection N of A and B: SUMMARY", or "... traced from its start
// [a, b, c]" where curve is null: the line `surfkit render` prints for a layer
// without a start (a layer with one is traced as before and prints nothing).
std::string curve_report_line(const Scene& scene, const SceneLayer& layer, const IntersectionCurve* curve);

// The rows branch,x,y,z,u1,v1,u2,v2 under that header, each number as a double
// with 17 significant digits; and {"branches": [{"closed": ..., "points": [[x, y,
// z, u1, v1, u2, v2], ...]}, ...]}.
std::string curve_csv(const IntersectionCurve& curve);
std::string curve_json(const IntersectionCurve& curve);

// Writes the curve to path by its extension, .csv or .json, through the toolkit's
// safe save (files/safe_save.h); "-" writes CSV to standard output.
Status save_curve(const IntersectionCurve& curve, const std::string& path);
// Whether save_curve could write path, checked before any search: its extension
// and its directory.
Status check_curve_file(const std::string& path);

// For each intersection layer, its account of the search; for each that gives a
// start, also a warning when the tracer from that start draws fewer pixels of the
// curve than the search's branches do (each drawn alone on a cleared screen, as
// the scene's view and the layer's centre place them). Needs graphics mode; leaves
// the screen cleared. One line each, in layer order.
std::vector<std::string> check_scene_curves(const Scene& scene);

}  // namespace surfkit

#endif
