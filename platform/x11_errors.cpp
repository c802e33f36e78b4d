// x11_errors.cpp: Xlib's error handler replaced through the libX11 that SDL
// loaded (looked up, never loaded here: a build needs no X headers).
#include <surfkit/platform/x11_errors.h>

#include <dlfcn.h>

#include <atomic>

namespace surfkit {

namespace {

// The leading fields of Xlib's XErrorEvent, as its ABI lays them out.
struct XErrorHead {
  int type;
  void* display;
  unsigned long resource;
  unsigned long serial;
  unsigned char error_code;
};

constexpr unsigned char bad_window = 3, bad_drawable = 9;  // X protocol error codes

std::atomic<bool> lost{false};
std::atomic<void*> erring_display{nullptr};  // the connection of the last error

int note_x_error(void* display, XErrorHead* error) {
  erring_display.store(display);
  if (error->error_code == bad_window || error->error_code == bad_drawable) lost.store(true);
  return 0;  // every error is news; none ends the program
}

using ErrorHandler = int (*)(void*, XErrorHead*);
using SetErrorHandler = ErrorHandler (*)(ErrorHandler);
using Sync = int (*)(void*, int);

}  // namespace

void catch_x11_errors() {
  void* x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
  if (x11 == nullptr) return;
  if (auto set = reinterpret_cast<SetErrorHandler>(dlsym(x11, "XSetErrorHandler"))) set(note_x_error);
  dlclose(x11);  // only the count taken by RTLD_NOLOAD: SDL keeps its own
}

void catch_x11_errors_before_sdl() {
  // Kept loaded for the process: the handler lives in libX11's own state.
  static void* const x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_GLOBAL);
  if (x11 == nullptr) return;
  if (auto set = reinterpret_cast<SetErrorHandler>(dlsym(x11, "XSetErrorHandler"))) set(note_x_error);
}

void settle_x11_errors() {
  void* display = erring_display.load();
  if (display == nullptr) return;
  void* x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
  if (x11 == nullptr) return;
  if (auto sync = reinterpret_cast<Sync>(dlsym(x11, "XSync"))) sync(display, 0);
  dlclose(x11);
}

bool x11_window_lost() { return lost.load(); }
void forget_x11_window_lost() { lost.store(false); }

}  // namespace surfkit
