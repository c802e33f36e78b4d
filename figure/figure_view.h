// figure_view.h: how a figure is framed: its size, samples and threads, and the
// view as an interactive caller turns it, over the scene's own.
#ifndef SURFKIT_FIGURE_FIGURE_VIEW_H
#define SURFKIT_FIGURE_FIGURE_VIEW_H

#include <stop_token>

#include <surfkit/scene/scene.h>
#include <surfkit/view/camera.h>

namespace surfkit {

// Everything a frame needs besides the scene. A 0 takes the scene's value.
struct FigureView {
  int width = 0, height = 0;  // pixels; 0: the scene's [figure] size
  int samples = 0;            // depth samples a pixel; 0: the scene's (16 by default)
  int threads = 0;            // 0: every CPU the process may use
  // Replaces the scene's [view] values where its flags say (a turntable, a drag).
  // A scale given here is pixels per unit at a height of 480, as view.scale.
  ViewOverride view;
  // With a scale given (the scene's or the override's): the pixel where the
  // world origin lands, in place of the picture's middle (an animation keeps
  // its first frame's fitted framing so).
  bool has_center = false;
  double center_x = 0, center_y = 0;
  // A frame its caller may give up (a view superseded): once a stop is asked
  // for, drawing ends at its next layer or tile with a failure (figure_stopped).
  std::stop_token stop;
};

// The figure's size and samples once FigureView's zeros take the scene's.
struct FigureFrame {
  int width = 0, height = 0, samples = 0;
};
FigureFrame figure_frame(const Scene& scene, const FigureView& view);

// The square camera of the figure for a frame of width x height. Without a
// scale (neither view.scale nor the override's) the scene's bounding box fits
// the picture with a margin; with one, scale is pixels per unit at a height of
// 480 and grows with height / 480, and the origin sits at the picture's middle.
// margin_* are the pixels each side keeps free for annotations (0 for none).
struct FigureMargins {
  int left = 0, right = 0, top = 0, bottom = 0;
};
Camera figure_camera(const Scene& scene, const FigureView& view, int width, int height,
                     const FigureMargins& margins = {});
// The same with the scene's box (figure_scene_box) already known.
Camera figure_camera(const Scene& scene, const FigureView& view, const Box& box, int width, int height,
                     const FigureMargins& margins = {});

// The scene's direction, eye and plane distance with the override laid over.
SceneView figure_scene_view(const Scene& scene, const FigureView& view);

}  // namespace surfkit

#endif
