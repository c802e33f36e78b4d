// figure_world.h: the part of a figure that does not depend on the view: every
// surface grid evaluated in the world with its normals and base colours, the
// wire lines' points, the intersection curves' searched points and the scene's
// box. Built once, it serves any number of views (a turntable's frames) read-only
// from any threads; each view then costs its projection, lighting and raster.
//
//   const FigureWorld world = build_figure_world(scene, 0);
//   render_figure(scene, view_a, world, image_a);   // at once on other threads:
//   render_figure(scene, view_b, world, image_b);   // the same bytes as without world
#ifndef SURFKIT_FIGURE_FIGURE_WORLD_H
#define SURFKIT_FIGURE_FIGURE_WORLD_H

#include <memory>

#include <surfkit/scene/scene.h>

namespace surfkit {

struct FigureWorldParts;  // figure/figure_world_parts.h

struct FigureWorld {
  std::shared_ptr<const FigureWorldParts> parts;
};

// The world of scene, its layers built on `threads` workers (0: every CPU). It
// never fails: a layer that cannot be built keeps its reason, which the model
// built over it reports as it would have without the world.
FigureWorld build_figure_world(const Scene& scene, int threads);

// The scene's box held by the world (figure_scene_box), which a fitted camera
// frames (figure_camera); all zeros for a world never built.
Box figure_world_box(const FigureWorld& world);

}  // namespace surfkit

#endif
