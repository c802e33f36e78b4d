// show_picture.h: what surfkit show draws: a screen scene's 640x480 picture of 16
// colours, or a figure scene's figure at the window's size (a draft of fewer
// samples while the view moves), and how the view shown lays over the scene.
#ifndef SURFKIT_TOOLS_SHOW_PICTURE_H
#define SURFKIT_TOOLS_SHOW_PICTURE_H

#include <string>

#include <surfkit/scene/scene.h>
#include "tools/show/show_loop.h"

namespace surfkit_command {

// Depth samples a pixel of a figure's draft (the full frame takes the scene's).
// Not 1: opacity covers a share of the samples, and at 1 a surface below 0.5 would vanish.
constexpr int figure_draft_samples = 4;

// The scene's view as the show holds it: in doubles, each marked whether it is
// one; fitted for a figure scene whose picture fits its box.
ShownView held_view(const surfkit::Scene& scene);

// What of the view shown replaces the scene's: only what the controls changed, so
// that an unchanged view draws with the scene's own numbers.
surfkit::ViewOverride view_override(const ShownView& view);

// The screen as drawn and the view: base.IMG, base.png and base.toml.
std::string save_screen_picture(const std::string& base, const ShownView& view);

// The figure of scene (a figure scene, which must outlive the picture unchanged)
// at the window's size, or headless at the scene's size, shown in the window.
// The scene's world is built once here; each frame lays the view shown over the
// scene's own view, as `--view` of the saved view file does, so that `surfkit
// render SCENE --view base.toml` writes base.png again. Full frames can be drawn
// off the event thread (start_full).
ShowPicture figure_picture(const surfkit::Scene& scene, int threads);

}  // namespace surfkit_command

#endif
