// window.h: private to platform/: what a window back end offers the frame buffer.
// window_null.cpp is the headless back end; window_sdl.cpp shows the buffer in SDL2.
#ifndef SURFKIT_PLATFORM_WINDOW_H
#define SURFKIT_PLATFORM_WINDOW_H

#include <cstdint>

#include <surfkit/platform/graphics.h>

namespace surfkit {

// Opens a resizable window of the frame's size; false (silently) when none can be
// opened, or when the only display is one nobody sees (SDL's dummy, offscreen).
bool window_open(const char* title);
bool window_is_open();
void window_set_title(const char* title);
// Shows the frame now, scaled to fit the window.
void window_present(const std::uint8_t* pixels);
// Shows a copy of a true-colour frame (3 bytes a pixel) now, scaled to fit, in
// place of the frame buffer until window_present, window_refresh_if_due or
// window_wait_key shows the buffer again.
void window_present_rgb(const std::uint8_t* rgb, int width, int height);
// The window's drawing area in pixels; false when none is open.
bool window_drawable_size(int& width, int& height);
// Cheap to call often: shows the frame when the last update is old enough (at
// most about 30 times a second) and then answers the window's pending events.
void window_refresh_if_due(const std::uint8_t* pixels);
// Shows the frame now, then waits for a key press or the window's closing; a key
// pressed or a close made while the drawing went on counts at once. Returns the
// key's character, 0 for a key without one, -1 for the closing.
int window_wait_key(const std::uint8_t* pixels);
// The next input event within wait_ms (negative: for ever); the window repaints
// itself from pixels when it is uncovered or resized.
WindowEvent window_next_event(const std::uint8_t* pixels, int wait_ms);
void window_close();

}  // namespace surfkit

#endif
