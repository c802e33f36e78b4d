// window_x.cpp: what the window tests ask of the X server, seen from outside the
// program under test.
//   window_x find <title> <seconds>             prints "<id> <width>x<height>" of the viewable window;
//                                               a title ending in '*' matches by its beginning
//   window_x match <id> <frame.img> <seconds>   its pixels equal the frame's indices through the palette,
//                                               at the whole-number scale that fits, centred on black
//   window_x match-rgb <id> <frame.rgb> <seconds> [WxH]  the same for a frame of RGB triples,
//                                               640x480 or of the size given
//   window_x title <id>                         prints the window's title
//   window_x close <id>                         asks it to close, as a window manager does
//   window_x destroy <id>                       destroys it, as another client may
//   window_x gone <title> <seconds>             no viewable window of that title is left
// Exit status 0 when the answer is yes, 1 when it stays no until the time is up, 2 on misuse.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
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

// The window's title: _NET_WM_NAME (UTF-8) where the window has one, else WM_NAME.
std::string window_title(Display* dpy, Window w) {
  const Atom net_name = XInternAtom(dpy, "_NET_WM_NAME", False), utf8 = XInternAtom(dpy, "UTF8_STRING", False);
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::string title;
  if (XGetWindowProperty(dpy, w, net_name, 0, 1024, False, utf8, &type, &format, &count, &after, &data) == Success &&
      data && type == utf8 && format == 8) {
    title.assign(reinterpret_cast<char*>(data), count);
    XFree(data);
    return title;
  }
  if (data) XFree(data);
  char* name = nullptr;
  if (XFetchName(dpy, w, &name) && name) {
    title = name;
    XFree(name);
  }
  return title;
}

// A title ending in '*' matches every title that begins with the rest.
bool title_matches(const std::string& title, const std::string& pattern) {
  if (!pattern.empty() && pattern.back() == '*') return title.rfind(pattern.substr(0, pattern.size() - 1), 0) == 0;
  return title == pattern;
}

Window find_window(Display* dpy, Window w, const char* pattern) {
  XWindowAttributes attr;
  if (XGetWindowAttributes(dpy, w, &attr) && attr.map_state == IsViewable &&
      title_matches(window_title(dpy, w), pattern))
    return w;
  Window root, parent, *children = nullptr;
  unsigned count = 0;
  Window found = 0;
  if (XQueryTree(dpy, w, &root, &parent, &children, &count)) {
    for (unsigned i = 0; i < count && !found; ++i) found = find_window(dpy, children[i], pattern);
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

// Compares once: the window shows the frame at the largest whole-number scale that
// fits (at least 1), centred, black around it. On a mismatch with report set, says
// where and writes the window's picture to window_actual.ppm in the working directory.
bool frame_matches(Display* dpy, Window w, const std::vector<unsigned char>& frame, int frame_width,
                   int frame_height, bool report) {
  XWindowAttributes attr;
  if (!XGetWindowAttributes(dpy, w, &attr)) {
    if (report) std::printf("window_x: the window is gone\n");
    return false;
  }
  const int width = attr.width, height = attr.height;
  const int k = std::max(1, std::min(width / frame_width, height / frame_height));
  const int left = (width - k * frame_width) / 2, top = (height - k * frame_height) / 2;
  XImage* image = XGetImage(dpy, w, 0, 0, width, height, AllPlanes, ZPixmap);
  if (image == nullptr) {
    if (report) std::printf("window_x: the window's picture cannot be read (is it off the screen?)\n");
    return false;
  }
  long wrong = 0;
  std::vector<unsigned char> actual(3 * std::size_t(width) * height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const unsigned long p = XGetPixel(image, x, y);
      const int r = channel(p, attr.visual->red_mask), g = channel(p, attr.visual->green_mask),
                b = channel(p, attr.visual->blue_mask);
      const std::size_t i = std::size_t(y) * width + x;
      actual[3 * i] = static_cast<unsigned char>(r);
      actual[3 * i + 1] = static_cast<unsigned char>(g);
      actual[3 * i + 2] = static_cast<unsigned char>(b);
      const int fx = x - left, fy = y - top;
      const bool inside = fx >= 0 && fy >= 0 && fx < k * frame_width && fy < k * frame_height;
      const std::size_t at = inside ? 3 * (std::size_t(fy / k) * frame_width + fx / k) : 0;
      const int want_r = inside ? frame[at] : 0, want_g = inside ? frame[at + 1] : 0, want_b = inside ? frame[at + 2] : 0;
      if (r != want_r || g != want_g || b != want_b) {
        if (report && wrong == 0)
          std::printf("window_x: first wrong pixel (%d, %d) of %dx%d (scale %d): window #%02x%02x%02x, want #%02x%02x%02x\n",
                      x, y, width, height, k, r, g, b, want_r, want_g, want_b);
        ++wrong;
      }
    }
  XDestroyImage(image);
  if (wrong && report) {
    std::printf("window_x: %ld of %d pixels differ; window picture in window_actual.ppm\n", wrong, width * height);
    if (FILE* f = std::fopen("window_actual.ppm", "wb")) {
      std::fprintf(f, "P6\n%d %d\n255\n", width, height);
      std::fwrite(actual.data(), 1, actual.size(), f);
      std::fclose(f);
    }
  }
  return wrong == 0;
}

// The frame's colours, three bytes a pixel: an image file's colour indices seen
// through the palette, or (rgb set) a file of the colours themselves.
bool read_frame(const char* path, bool rgb, int width, int height, std::vector<unsigned char>* frame) {
  FILE* f = std::fopen(path, "rb");
  if (!f) return false;
  const std::size_t pixels = std::size_t(width) * height;
  std::vector<unsigned char> bytes(rgb ? 3 * pixels : pixels);
  const size_t n = std::fread(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
  if (n != bytes.size()) return false;
  if (rgb) {
    *frame = bytes;
    return true;
  }
  frame->resize(3 * pixels);
  for (std::size_t i = 0; i < pixels; ++i) {
    const surfkit::PaletteColor c = surfkit::default_palette[bytes[i] & 15];
    (*frame)[3 * i] = c.r;
    (*frame)[3 * i + 1] = c.g;
    (*frame)[3 * i + 2] = c.b;
  }
  return true;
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
  } else if ((what == "match" && argc == 5) || (what == "match-rgb" && (argc == 5 || argc == 6))) {
    std::vector<unsigned char> frame;
    int width = surfkit::frame_width, height = surfkit::frame_height;
    if (argc == 6 && (std::sscanf(argv[5], "%dx%d", &width, &height) != 2 || width <= 0 || height <= 0)) {
      std::printf("window_x: %s is not a size WxH\n", argv[5]);
    } else if (!read_frame(argv[3], what == "match-rgb", width, height, &frame)) {
      std::printf("window_x: cannot read %s as a frame of %dx%d\n", argv[3], width, height);
    } else {
      const Window w = std::strtoul(argv[2], nullptr, 0);
      status = until(std::atof(argv[4]), [&](bool report) {
        return frame_matches(dpy, w, frame, width, height, report);
      }) ? 0 : 1;
    }
  } else if (what == "title" && argc == 3) {
    std::printf("%s\n", window_title(dpy, std::strtoul(argv[2], nullptr, 0)).c_str());
    status = 0;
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
  } else if (what == "destroy" && argc == 3) {
    XDestroyWindow(dpy, std::strtoul(argv[2], nullptr, 0));
    XSync(dpy, False);
    status = 0;
  } else if (what == "gone" && argc == 4) {
    status = until(std::atof(argv[3]), [&](bool) { return find_window(dpy, root, argv[2]) == 0; }) ? 0 : 1;
    if (status) std::printf("window_x: a window titled \"%s\" is still shown\n", argv[2]);
  }
  XCloseDisplay(dpy);
  return status;
}
