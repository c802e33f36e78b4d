// scene_reuse.h: renders of one scene at many views (the frames of a turntable)
// that keep what no view changes: each intersection layer's curve, traced or
// searched by the first render, and each wire layer's samples in space, which
// the later renders only project and draw again.
#ifndef SURFKIT_SCENE_SCENE_REUSE_H
#define SURFKIT_SCENE_SCENE_REUSE_H

#include <vector>

#include <surfkit/intersect/branch_search.h>
#include <surfkit/scene/scene.h>
#include <surfkit/view/view_state.h>
#include <surfkit/wire/wireframe.h>

namespace surfkit {

struct SceneReuse {
  struct Layer {
    bool kept = false;
    std::vector<Vec3> points;  // a layer with a start: the tracer's points, in its order
    IntersectionCurve curve;   // one without: the search's branches
    WireMesh mesh;             // a wire layer's samples
  };
  std::vector<Layer> layers;  // by index in scene.layers; empty before the first render
};

// render_scene, the same pixels and files, for a scene whose surfaces, constants
// and layers are those of every earlier render with this reuse: only its view and
// [output] may differ.
Status render_scene(const Scene& scene, const RenderOptions& options, SceneReuse& reuse);

}  // namespace surfkit

#endif
