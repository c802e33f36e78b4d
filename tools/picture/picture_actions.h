// picture_actions.h: what surfimg and the surfkit command do with a saved screen
// image: write it as a PNG, or show it in a window until a key. Each prints its
// own messages, one line each on standard error prefixed "PROGRAM: ", and
// returns the program's exit status.
#ifndef SURFKIT_TOOLS_PICTURE_ACTIONS_H
#define SURFKIT_TOOLS_PICTURE_ACTIONS_H

#include <surfkit/scene/scene.h>

namespace surfimg {

// Exit statuses.
constexpr int exit_done = 0;
constexpr int exit_failed = 1;  // a file could not be read or written, or no window

// Enlargement of the PNG: whole numbers in this range.
constexpr int min_scale = 1;
constexpr int max_scale = surfkit::png_scale_limit;

// The picture laid out on a cleared headless screen, as load_image would show it,
// then written to out as an indexed PNG with each pixel scale x scale.
int picture_to_png(const char* program, const char* image, const char* out, int scale);

// The picture in a window until a key is pressed; verb names the action in the
// message when no window can be opened.
int show_picture(const char* program, const char* verb, const char* image);

}  // namespace surfimg

#endif
