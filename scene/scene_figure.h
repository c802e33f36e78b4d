// scene_figure.h: private to scene/: the keys of a scene that only figures
// read: [figure], [output] renderer, the figure looks of styles and layers.
#ifndef SURFKIT_SCENE_SCENE_FIGURE_H
#define SURFKIT_SCENE_SCENE_FIGURE_H

#include <string_view>
#include <vector>

#include <surfkit/scene/scene_values.h>

namespace surfkit {

// The keys a style table may hold besides the screen's.
extern const std::vector<std::string_view> figure_style_keys;

// [output] renderer as the root table names it ("figure" where it names
// none, or names it wrongly: the compiler reports that).
SceneRenderer scene_renderer_of(const toml::table& root);

// A figure colour: "#rrggbb", a name, or a screen colour number 0 .. 15.
bool figure_color(const SceneReader& r, const toml::node& node, const std::string& path, SceneColor& out);

// [figure], [output] renderer and whether [view] fixes the scale.
void compile_figure_table(const SceneReader& r, const toml::table& root, Scene& scene);

// A layer's figure keys: its styles' looks (shaded) or its colour and width.
// The screen reads layer.color; in a figure scene the colour is a figure
// colour, read here alone.
void compile_figure_layer(const SceneReader& r, const toml::table& t, const std::string& path, bool figure,
                          SceneLayer& layer);

}  // namespace surfkit

#endif
