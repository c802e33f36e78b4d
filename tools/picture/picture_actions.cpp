// picture_actions.cpp: an image file written as a PNG or shown in a window.
#include "tools/picture/picture_actions.h"

#include <cstdarg>
#include <cstdio>
#include <string>

#include <surfkit/platform/graphics.h>
#include "tools/picture/picture.h"

namespace surfimg {

namespace {

// One line on standard error, prefixed with the program's name; returns status.
__attribute__((format(printf, 3, 4))) int complain(const char* program, int status, const char* format, ...) {
  std::fprintf(stderr, "%s: ", program);
  va_list args;
  va_start(args, format);
  std::vfprintf(stderr, format, args);
  va_end(args);
  std::fputc('\n', stderr);
  return status;
}

// Both actions read into this one object and warn_if_short looks at it afterwards, so it describes
// the last file read.
Picture picture;  // 300 KB: kept out of the stack

// Call only after a successful read. The status 0 handed to complain is dropped here, so a short
// file gets a warning and the caller carries on.
void warn_if_short(const char* program, const char* image) {
  if (picture.short_file)
    complain(program, 0, "warning: '%s' holds fewer bytes than a whole 640x480 screen (%lld): the rest is black",
             image, static_cast<long long>(screen_bytes));
}

}  // namespace

int picture_to_png(const char* program, const char* image, const char* out, int scale) {
  char reason[4096 + 128];
  if (!image_to_png(image, out, scale, &picture, reason, sizeof reason))
    return complain(program, exit_failed, "%s", reason);
  warn_if_short(program, image);
  return exit_done;
}

int show_picture(const char* program, const char* verb, const char* image) {
  char reason[4096 + 128];
  if (!read_picture(image, &picture, reason, sizeof reason)) return complain(program, exit_failed, "%s", reason);
  warn_if_short(program, image);
  // The title and the permission for a window are set before initgraph, and window_shown is asked
  // after it.
  surfkit::set_window_title((std::string(image) + " — " + program).c_str());
  surfkit::set_window_allowed(true);
  int driver = surfkit::detect_driver, mode = 0;
  surfkit::initgraph(&driver, &mode, "");
  // Graphics are closed on this path too, before the message, so no return after initgraph leaves
  // them open.
  if (!surfkit::window_shown()) {
    surfkit::closegraph();
    return complain(program, exit_failed, "%s: no window could be opened (no display?)", verb);
  }
  paint_picture(picture);
  // Holds the picture on screen; without this wait closegraph would follow the painting at once.
  surfkit::getch();
  surfkit::closegraph();
  return exit_done;
}

}  // namespace surfimg
