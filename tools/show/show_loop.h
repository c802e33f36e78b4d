// show_loop.h: the interactive show: a scene's picture in the window, turned with
// the mouse and the keys, redrawn whole on every change, saved with s.
//   drag (left button)   turn: 0.5 degrees a pixel, about the world z-axis and in elevation
//   arrow keys           turn 5 degrees, the way a drag in that direction turns
//   wheel, + and -       zoom: the scale 10% a step
//   Page Up, Page Down   the eye 10% nearer, farther
//   Home, r              the scene's own view again
//   s                    save the picture (NAME-N.IMG and NAME-N.png, or a figure's
//                        NAME-N.png) and NAME-N.toml (the view) here
//   q, Escape, close     end
#ifndef SURFKIT_TOOLS_SHOW_LOOP_H
#define SURFKIT_TOOLS_SHOW_LOOP_H

#include <cstdio>
#include <functional>
#include <string>

#include "tools/show/show_view.h"

namespace surfkit_command {

struct ShowSession {
  std::string name;             // NAME of the saved files and the title
  ShownView view;               // the view shown, changed by the controls
  std::FILE* frame_log = nullptr;  // where a line per frame goes; nullptr for none
};

// A picture that follows the window draws a draft while the view moves and the
// full picture once the view has rested (no change) this long.
constexpr int rest_ms = 200;
enum class FrameQuality { draft, full };

// One frame drawn: problem is "" or what went wrong in one line; a picture that
// follows the window says the size and samples it drew at (for the frame log),
// and whether the frame is a draft (fewer samples than the full picture's).
struct DrawnFrame {
  std::string problem;
  int width = 0, height = 0, samples = 0;
  bool draft = false;
};

// What the show draws and saves: the screen's 640x480 picture, or a figure.
struct ShowPicture {
  // Draws the whole picture of a view; the window shows it when the loop next waits.
  std::function<DrawnFrame(const ShownView&, FrameQuality)> draw;
  // Writes the picture last drawn and its view under base (NAME-N): returns the
  // names written, each after a space; says on standard error what failed.
  std::function<std::string(const std::string& base, const ShownView&)> save;
  // Drawn at the window's size: a resize draws it afresh, and a change of view
  // draws a draft first. The screen is drawn once and scaled by the window.
  bool follows_window = false;
  // For a picture fitted to the scene's box (the view then has fitted set): the
  // fitted scale last drawn, as view.scale counts it, which zoom steps multiply.
  std::function<double()> fitted_scale;
  // Where set, the full picture of a view at rest is drawn off the event thread
  // while a window is open: start_full begins it ("" or why it cannot be),
  // full_done shows it once drawn (true, and out as draw's answer), stop_full
  // gives it up midway (a start_full gives up the one before it).
  std::function<std::string(const ShownView&)> start_full;
  std::function<bool(DrawnFrame& out)> full_done;
  std::function<void()> stop_full;
};

// Draws the first frame, then follows the window's input until q, Escape or the
// window's close. Without a window it waits for a key as twosurf does. Events that
// arrive while a frame is drawn are taken together before the next frame, so a
// burst of motion draws one frame for its end; a full frame drawn off the event
// thread is given up by the next change. Returns the exit status: 0, or 1 when a
// frame could not be drawn.
int run_show(ShowSession& session, const ShowPicture& picture);

// NAME for a scene file: its file name without the directory, cut at the first '.'.
std::string show_name(const std::string& scene_path);

// "surfkit: show: MESSAGE" on standard error.
void say_show_problem(const std::string& message);

// Writes text to path; " path" when written, else "" having said why.
std::string save_show_text(const std::string& path, const std::string& text);

}  // namespace surfkit_command

#endif
