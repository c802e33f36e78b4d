// window_null.cpp: the headless back end: no window ever opens.
#include <surfkit/platform/window.h>

namespace surfkit {

bool window_open(const char*) { return false; }
bool window_is_open() { return false; }
void window_refresh_if_due(const std::uint8_t*) {}
int window_wait_key(const std::uint8_t*) { return 0; }
void window_close() {}

}  // namespace surfkit
