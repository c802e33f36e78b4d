// window.h: private to platform/: what a window back end offers the frame buffer.
// window_null.cpp is the headless back end; window_sdl.cpp shows the buffer in SDL2.
#ifndef SURFKIT_PLATFORM_WINDOW_H
#define SURFKIT_PLATFORM_WINDOW_H

#include <cstdint>

namespace surfkit {

// Opens a window of the frame's size; false (silently) when none can be opened.
bool window_open(const char* title);
bool window_is_open();
// Cheap to call often: shows the frame when the last update is old enough (at
// most about 30 times a second) and then answers the window's pending events.
void window_refresh_if_due(const std::uint8_t* pixels);
// Shows the frame now, then waits for a key press or the window's closing; a key
// pressed or a close made while the drawing went on counts at once. Returns the
// key's character, 0 for a key without one, -1 for the closing.
int window_wait_key(const std::uint8_t* pixels);
void window_close();

}  // namespace surfkit

#endif
