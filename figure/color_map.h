// color_map.h: the colour maps of figures, and sRGB conversions.
//
// viridis, magma, inferno and plasma are sixth-degree polynomial fits of the
// published maps; turbo is its authors' own polynomial approximation; cividis
// runs through anchors of its published table; gray is sRGB grey from black to
// white. Every map is sRGB, 0 .. 1 a channel, for t in [0, 1] (clamped).
#ifndef SURFKIT_FIGURE_COLOR_MAP_H
#define SURFKIT_FIGURE_COLOR_MAP_H

#include <string_view>

namespace surfkit {

struct SceneColor;

constexpr const char* color_map_names[] = {"viridis", "cividis", "magma", "plasma", "inferno", "turbo", "gray"};

// Whether name is one of color_map_names.
bool is_color_map(std::string_view name);

// The map's sRGB colour at t; an unknown name gives gray.
void color_map(std::string_view name, double t, float rgb[3]);

// An sRGB channel (0 .. 1) in linear light, and back.
float srgb_to_linear(float c);
float linear_to_srgb(float c);

// A scene's 8-bit colour as sRGB channels of 0 .. 1.
void scene_color_rgb(const SceneColor& c, float out[3]);

}  // namespace surfkit

#endif
