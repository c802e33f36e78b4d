// show_loop.h: the interactive show: a scene's picture in the window, turned with
// the mouse and the keys, redrawn whole on every change, saved with s.
//   drag (left button)   turn: 0.5 degrees a pixel, about the world z-axis and in elevation
//   arrow keys           turn 5 degrees, the way a drag in that direction turns
//   wheel, + and -       zoom: the scale 10% a step
//   Page Up, Page Down   the eye 10% nearer, farther
//   Home, r              the scene's own view again
//   s                    save NAME-N.IMG, NAME-N.png and NAME-N.toml (the view) here
//   q, Escape, close     end
#ifndef SURFKIT_TOOLS_SHOW_LOOP_H
#define SURFKIT_TOOLS_SHOW_LOOP_H

#include <cstdio>
#include <functional>
#include <string>

#include "tools/show_view.h"

namespace surfkit_command {

struct ShowSession {
  std::string name;             // NAME of the saved files and the title
  ShownView view;               // the view shown, changed by the controls
  std::FILE* frame_log = nullptr;  // where a line per frame goes; nullptr for none
};

// Draws the whole picture of a view on a cleared screen; "" when drawn, else
// what went wrong in one line.
using DrawFrame = std::function<std::string(const ShownView&)>;

// Draws the first frame, then follows the window's input until q, Escape or the
// window's close. Without a window it waits for a key as twosurf does. Events that
// arrive while a frame is drawn are taken together before the next frame, so a
// burst of motion draws one frame for its end. Returns the exit status: 0, or 1
// when a frame could not be drawn.
int run_show(ShowSession& session, const DrawFrame& draw);

// NAME for a scene file: its file name without the directory, cut at the first '.'.
std::string show_name(const std::string& scene_path);

}  // namespace surfkit_command

#endif
