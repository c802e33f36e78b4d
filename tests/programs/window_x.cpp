// window_x.cpp: what the window tests ask of the X server, seen from outside the
// program under test.
//   window_x find <title> <seconds>             prints "<id> <width>x<height>" of the viewable window
//   window_x match <id> <frame.img> <seconds>   its pixels equal the frame's indices through the palette
//   window_x close <id>                         asks it to close, as a window manager does
//   window_x gone <title> <seconds>             no viewable window of that title is left
// Exit status 0 when the answer is yes, 1 when it stays no until the time is up, 2 on misuse.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <surfkit/platform/graphics.h>
#include <surfkit/platform/palette.h>

namespace {

using Clock = std::chrono::steady_clock;

int ignore_x_error(Display*, XErrorEvent*) { return 0; }  // a window may vanish while we look

Window find_window(Display* dpy, Window w, const char* title) {
  XWindowAttributes attr;
  char* name = nullptr;
  if (XGetWindowAttributes(dpy, w, &attr) && attr.map_state == IsViewable && XFetchName(dpy, w, &name) && name) {
    const bool same = std::strcmp(name, title) == 0;
    XFree(name);
    if (same) return w;
  }
  Window root, parent, *children = nullptr;
  unsigned count = 0;
  Window found = 0;
  if (XQueryTree(dpy, w, &root, &parent, &children, &count)) {
    for (unsigned i = 0; i < count && !found; ++i) found = find_window(dpy, children[i], title);
    if (children) XFree(children);
  }
  return found;
}

int channel(unsigned long pixel, unsigned long mask) {
  if (mask == 0) return 0;
  int shift = 0;
  while (!((mask >> shift) & 1)) ++shift;
  const unsigned long bits = mask >> shift;
  return static_cast<int>(((pixel & mask) >> shift) * 255 / bits);
}

// Compares once; on a mismatch with report set, says where and writes the window's
// picture to window_actual.ppm in the working directory.
bool frame_matches(Display* dpy, Window w, const std::vector<unsigned char>& frame, bool report) {
  using surfkit::frame_height;
  using surfkit::frame_width;
  XWindowAttributes attr;
  if (!XGetWindowAttributes(dpy, w, &attr) || attr.width != frame_width || attr.height != frame_height) {
    if (report) std::printf("window_x: the window is gone or not %dx%d\n", frame_width, frame_height);
    return false;
  }
  XImage* image = XGetImage(dpy, w, 0, 0, frame_width, frame_height, AllPlanes, ZPixmap);
  if (image == nullptr) return false;
  long wrong = 0;
  std::vector<unsigned char> actual(3 * frame.size());
  for (int y = 0; y < frame_height; ++y)
    for (int x = 0; x < frame_width; ++x) {
      const unsigned long p = XGetPixel(image, x, y);
      const int r = channel(p, attr.visual->red_mask), g = channel(p, attr.visual->green_mask),
                b = channel(p, attr.visual->blue_mask);
      const int i = y * frame_width + x;
      actual[3 * i] = static_cast<unsigned char>(r);
      actual[3 * i + 1] = static_cast<unsigned char>(g);
      actual[3 * i + 2] = static_cast<unsigned char>(b);
      const surfkit::PaletteColor want = surfkit::default_palette[frame[i] & 15];
      if (r != want.r || g != want.g || b != want.b) {
        if (report && wrong == 0)
          std::printf("window_x: first wrong pixel (%d, %d): window #%02x%02x%02x, frame colour %d #%02x%02x%02x\n", x,
                      y, r, g, b, frame[i], want.r, want.g, want.b);
        ++wrong;
      }
    }
  XDestroyImage(image);
  if (wrong && report) {
    std::printf("window_x: %ld of %zu pixels differ; window picture in window_actual.ppm\n", wrong, frame.size());
    if (FILE* f = std::fopen("window_actual.ppm", "wb")) {
      std::fprintf(f, "P6\n%d %d\n255\n", frame_width, frame_height);
      std::fwrite(actual.data(), 1, actual.size(), f);
      std::fclose(f);
    }
  }
  return wrong == 0;
}

bool read_frame(const char* path, std::vector<unsigned char>* frame) {
  FILE* f = std::fopen(path, "rb");
  if (!f) return false;
  frame->assign(surfkit::frame_width * surfkit::frame_height, 0);
  const size_t n = std::fread(frame->data(), 1, frame->size(), f);
  std::fclose(f);
  return n == frame->size();
}

// Asks again and again until yes or the time is up; the last look reports.
template <typename Ask>
bool until(double seconds, Ask ask) {
  const auto end = Clock::now() + std::chrono::duration<double>(seconds);
  while (Clock::now() < end) {
    if (ask(false)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return ask(true);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  const std::string what = argv[1];
  Display* dpy = XOpenDisplay(nullptr);
  if (dpy == nullptr) {
    std::printf("window_x: cannot open display\n");
    return 2;
  }
  XSetErrorHandler(ignore_x_error);
  const Window root = DefaultRootWindow(dpy);
  int status = 2;
  if (what == "find" && argc == 4) {
    Window found = 0;
    const bool ok = until(std::atof(argv[3]), [&](bool) { return (found = find_window(dpy, root, argv[2])) != 0; });
    if (ok) {
      XWindowAttributes attr;
      XGetWindowAttributes(dpy, found, &attr);
      std::printf("%lu %dx%d\n", found, attr.width, attr.height);
    } else {
      std::printf("window_x: no window titled \"%s\"\n", argv[2]);
    }
    status = ok ? 0 : 1;
  } else if (what == "match" && argc == 5) {
    std::vector<unsigned char> frame;
    if (!read_frame(argv[3], &frame)) {
      std::printf("window_x: cannot read %s\n", argv[3]);
    } else {
      const Window w = std::strtoul(argv[2], nullptr, 0);
      status = until(std::atof(argv[4]), [&](bool report) { return frame_matches(dpy, w, frame, report); }) ? 0 : 1;
    }
  } else if (what == "close" && argc == 3) {
    const Window w = std::strtoul(argv[2], nullptr, 0);
    XEvent event = {};
    event.xclient.type = ClientMessage;
    event.xclient.window = w;
    event.xclient.message_type = XInternAtom(dpy, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(dpy, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(dpy, w, False, NoEventMask, &event);
    XSync(dpy, False);
    status = 0;
  } else if (what == "gone" && argc == 4) {
    status = until(std::atof(argv[3]), [&](bool) { return find_window(dpy, root, argv[2]) == 0; }) ? 0 : 1;
    if (status) std::printf("window_x: a window titled \"%s\" is still shown\n", argv[2]);
  }
  XCloseDisplay(dpy);
  return status;
}
