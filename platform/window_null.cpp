// window_null.cpp: the headless back end: no window ever opens.
#include <surfkit/platform/window.h>

namespace surfkit {

// Answers every window call without a display: opening fails, showing a frame does nothing, and
// the input calls return at once.
bool window_open(const char*) { return false; }
bool window_is_open() { return false; }
void window_set_title(const char*) {}
void window_present(const std::uint8_t*) {}
void window_present_rgb(const std::uint8_t*, int, int) {}
// Leaves width and height untouched, so they hold nothing usable after false.
bool window_drawable_size(int&, int&) { return false; }
void window_refresh_if_due(const std::uint8_t*) {}
// Does not block; 0 reads as a key without a character, not as the closing's -1.
int window_wait_key(const std::uint8_t*) { return 0; }
WindowEvent window_next_event(const std::uint8_t*, int) { return {WindowEventKind::no_window}; }
void window_close() {}

}  // namespace surfkit
