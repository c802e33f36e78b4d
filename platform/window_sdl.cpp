// window_sdl.cpp: the SDL2 back end: the frame buffer shown live in a window through
// the default palette (or a true-colour frame in its place), getch's key and the
// input events taken from that window.
// SDL is reached only through sdl_library(), which loads it on the first window.
#include <fcntl.h>
#include <langinfo.h>
#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <surfkit/platform/graphics.h>
#include <surfkit/platform/palette.h>
#include <surfkit/platform/sdl_library.h>
#include <surfkit/platform/window.h>
#include <surfkit/platform/x11_errors.h>

namespace surfkit {

namespace {

// Least time between two presents while drawing: at most about 30 a second.
constexpr Uint64 refresh_interval_ms = 33;

struct SdlWindow {
  const SdlLibrary* sdl = nullptr;  // the loaded library, once a window was tried
  SDL_Window* window = nullptr;
  SDL_Surface* frame = nullptr;  // the frame buffer seen as an 8-bit paletted surface, not copied
  Uint64 last_present_ms = 0;    // SDL_GetTicks64 at the last present
  // A true-colour frame shown in place of the frame buffer; empty while the buffer is shown.
  std::vector<std::uint8_t> rgb;
  int rgb_width = 0, rgb_height = 0;
};

SdlWindow win;  // the one window

// Standard error goes to /dev/null while SDL starts: the display libraries it
// loads (Xlib, libwayland) print their own complaints when no display answers.
// Returns the saved descriptor for restore_stderr, -1 when nothing was changed.
int mute_stderr() {
  const int saved = dup(STDERR_FILENO);
  const int null_fd = open("/dev/null", O_WRONLY);
  if (saved >= 0 && null_fd >= 0 && dup2(null_fd, STDERR_FILENO) >= 0) {
    close(null_fd);
    return saved;
  }
  if (null_fd >= 0) close(null_fd);
  if (saved >= 0) close(saved);
  return -1;
}

void restore_stderr(int saved) {
  if (saved < 0) return;
  dup2(saved, STDERR_FILENO);
  close(saved);
}

void drop_log_message(void*, int, SDL_LogPriority, const char*) {}

// Xlib encodes a window title by the C library's LC_CTYPE, which stays "C" unless
// the program chose another, and SDL then leaves a title beyond ASCII unset. The
// titles are UTF-8: they are given under a UTF-8 LC_CTYPE, the program's put back.
template <typename Call>
void with_utf8_ctype(Call call) {
  const char* now = std::setlocale(LC_CTYPE, nullptr);
  const std::string saved = now ? now : "C";
  const bool switched =
      std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0 && std::setlocale(LC_CTYPE, "C.UTF-8") != nullptr;
  call();
  if (switched) std::setlocale(LC_CTYPE, saved.c_str());
}

// SDL's video drivers whose windows nobody can see.
bool unseen_driver(const char* name, std::size_t length) {
  return (length == 5 && strncasecmp(name, "dummy", 5) == 0) ||
         (length == 9 && strncasecmp(name, "offscreen", 9) == 0);
}

// SDL_VIDEODRIVER may list several drivers, separated by commas.
bool only_unseen_drivers(const char* list) {
  bool any = false;
  for (const char* p = list;;) {
    const char* comma = std::strchr(p, ',');
    const std::size_t length = comma ? static_cast<std::size_t>(comma - p) : std::strlen(p);
    if (length > 0) {
      if (!unseen_driver(p, length)) return false;
      any = true;
    }
    if (comma == nullptr) return any;
    p = comma + 1;
  }
}

// A display to show a window on is named in the environment; without one SDL is
// not even loaded (it could otherwise take over a text console through KMS/DRM).
bool display_named() {
  const char* driver = std::getenv("SDL_VIDEODRIVER");
  if (driver && only_unseen_drivers(driver)) return false;
  const char* names[] = {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"};
  for (const char* name : names) {
    const char* value = std::getenv(name);
    if (value && *value) return true;
  }
  return false;
}

// The largest whole-number scale at which the frame fits the window; 1 when even
// that does not fit (the frame's middle is shown).
int fit_scale(int width, int height) { return std::max(1, std::min(width / frame_width, height / frame_height)); }

// One row of the window: the frame row src at scale k from x = left, black around it.
void fill_row(Uint32* out, int width, const std::uint8_t* src, int k, int left, const Uint32* colors,
              Uint32 black) {
  const int begin = std::max(0, left), end = std::min(width, left + k * frame_width);
  std::fill(out, out + begin, black);
  for (int x = begin; x < end;) {
    const int sx = (x - left) / k;
    const Uint32 c = colors[src[sx] & 15];
    for (const int run_end = std::min(end, left + (sx + 1) * k); x < run_end; ++x) out[x] = c;
  }
  if (end < width) std::fill(out + end, out + width, black);
}

void present(const std::uint8_t* pixels) {
  const SdlLibrary& sdl = *win.sdl;
  SDL_Surface* screen = sdl.SDL_GetWindowSurface(win.window);
  if (screen == nullptr) return;
  const int k = fit_scale(screen->w, screen->h);
  const int left = (screen->w - k * frame_width) / 2, top = (screen->h - k * frame_height) / 2;
  const Uint32 black = sdl.SDL_MapRGB(screen->format, 0, 0, 0);
  if (screen->format->BytesPerPixel == 4 && sdl.SDL_LockSurface(screen) == 0) {
    Uint32 colors[16];
    for (int i = 0; i < 16; ++i)
      colors[i] = sdl.SDL_MapRGB(screen->format, default_palette[i].r, default_palette[i].g, default_palette[i].b);
    for (int y = 0; y < screen->h; ++y) {
      Uint32* out = reinterpret_cast<Uint32*>(static_cast<Uint8*>(screen->pixels) + y * screen->pitch);
      const int row = y - top;
      if (row < 0 || row >= k * frame_height)
        std::fill(out, out + screen->w, black);
      else
        fill_row(out, screen->w, pixels + (row / k) * frame_width, k, left, colors, black);
    }
    sdl.SDL_UnlockSurface(screen);
  } else {
    // Another pixel size: SDL converts the colours, at scale 1.
    sdl.SDL_FillRect(screen, nullptr, black);
    win.frame->pixels = const_cast<std::uint8_t*>(pixels);  // only read by the blit
    SDL_Rect place = {std::max(left, 0), std::max(top, 0), frame_width, frame_height};
    sdl.SDL_UpperBlit(win.frame, nullptr, screen, &place);
  }
  sdl.SDL_UpdateWindowSurface(win.window);
  win.last_present_ms = sdl.SDL_GetTicks64();
}

// The true-colour frame, pixel for pixel where it is the window's size, else
// scaled to the nearest pixel to the largest size of its shape that fits.
void present_rgb() {
  const SdlLibrary& sdl = *win.sdl;
  SDL_Surface* screen = sdl.SDL_GetWindowSurface(win.window);
  if (screen == nullptr) return;
  const int w = win.rgb_width, h = win.rgb_height;
  const long fit_w = static_cast<long>(screen->h) * w / h, fit_h = static_cast<long>(screen->w) * h / w;
  const int shown_w = fit_w < screen->w ? std::max(1, static_cast<int>(fit_w)) : screen->w;
  const int shown_h = fit_w < screen->w ? screen->h : std::max(1, static_cast<int>(fit_h));
  const int left = (screen->w - shown_w) / 2, top = (screen->h - shown_h) / 2;
  const Uint32 black = sdl.SDL_MapRGB(screen->format, 0, 0, 0);
  if (screen->format->BytesPerPixel == 4 && sdl.SDL_LockSurface(screen) == 0) {
    const SDL_PixelFormat& f = *screen->format;  // as SDL_MapRGB packs a colour, without a call a pixel
    for (int y = 0; y < screen->h; ++y) {
      Uint32* out = reinterpret_cast<Uint32*>(static_cast<Uint8*>(screen->pixels) + y * screen->pitch);
      const int row = y - top;
      if (row < 0 || row >= shown_h) {
        std::fill(out, out + screen->w, black);
        continue;
      }
      const std::uint8_t* src = win.rgb.data() + 3 * (static_cast<std::size_t>(row) * h / shown_h) * w;
      std::fill(out, out + left, black);
      for (int x = 0; x < shown_w; ++x) {
        const std::uint8_t* p = src + 3 * (static_cast<std::size_t>(x) * w / shown_w);
        out[left + x] = static_cast<Uint32>(p[0] >> f.Rloss) << f.Rshift | static_cast<Uint32>(p[1] >> f.Gloss) << f.Gshift |
                        static_cast<Uint32>(p[2] >> f.Bloss) << f.Bshift | f.Amask;
      }
      std::fill(out + left + shown_w, out + screen->w, black);
    }
    sdl.SDL_UnlockSurface(screen);
  } else {
    // Another pixel size: SDL converts the colours, at scale 1.
    sdl.SDL_FillRect(screen, nullptr, black);
    SDL_Surface* frame =
        sdl.SDL_CreateRGBSurfaceWithFormatFrom(win.rgb.data(), w, h, 24, 3 * w, SDL_PIXELFORMAT_RGB24);
    if (frame) {
      SDL_Rect place = {std::max((screen->w - w) / 2, 0), std::max((screen->h - h) / 2, 0), w, h};
      sdl.SDL_UpperBlit(frame, nullptr, screen, &place);
      sdl.SDL_FreeSurface(frame);
    }
  }
  sdl.SDL_UpdateWindowSurface(win.window);
  win.last_present_ms = sdl.SDL_GetTicks64();
}

// What the window shows again when uncovered or resized: the frame last given.
void repaint(const std::uint8_t* pixels) {
  if (win.rgb.empty())
    present(pixels);
  else
    present_rgb();
}

// The frame buffer shown from now on.
void present_screen(const std::uint8_t* pixels) {
  win.rgb.clear();
  present(pixels);
}

// The key code getch reports: the character of a plain key, 0 for others (as a
// console reports an extended key first), -1 when the window is closed.
constexpr int closed_key = -1;
int key_code(const SDL_Keysym& key) { return key.sym > 0 && key.sym < 128 ? key.sym : 0; }

// The key code of next_window_event: names for the keys that have no character.
int event_key(const SDL_Keysym& key) {
  switch (key.sym) {
    case SDLK_UP: return key_up;
    case SDLK_DOWN: return key_down;
    case SDLK_LEFT: return key_left;
    case SDLK_RIGHT: return key_right;
    case SDLK_PAGEUP: return key_page_up;
    case SDLK_PAGEDOWN: return key_page_down;
    case SDLK_HOME: return key_home;
    case SDLK_END: return key_end;
    case SDLK_KP_PLUS: return key_plus;
    case SDLK_KP_MINUS: return key_minus;
    case SDLK_EQUALS:  // '+' is Shift and '=' on most layouts, and SDL names the key
      if (key.mod & KMOD_SHIFT) return key_plus;
      break;
    default: break;
  }
  return key_code(key);
}

bool is_modifier(const SDL_Keysym& key) {
  return (key.scancode >= SDL_SCANCODE_LCTRL && key.scancode <= SDL_SCANCODE_RGUI) ||
         key.scancode == SDL_SCANCODE_CAPSLOCK || key.scancode == SDL_SCANCODE_NUMLOCKCLEAR ||
         key.scancode == SDL_SCANCODE_MODE;
}

// Keeps the window answering its server while the program draws. Only key presses
// and SDL_QUIT (the window's closing) stay queued: as on a console, they wait
// there for getch. The rest is stale once the frame has been presented.
void pump_events() {
  const SdlLibrary& sdl = *win.sdl;
  sdl.SDL_PumpEvents();
  sdl.SDL_FlushEvents(SDL_QUIT + 1, SDL_KEYDOWN - 1);
  sdl.SDL_FlushEvents(SDL_KEYDOWN + 1, SDL_LASTEVENT);
}

void free_window() {
  const SdlLibrary& sdl = *win.sdl;
  if (win.frame) sdl.SDL_FreeSurface(win.frame);
  if (win.window) sdl.SDL_DestroyWindow(win.window);
  win.frame = nullptr;
  win.window = nullptr;
  win.last_present_ms = 0;
  win.rgb.clear();
  if (x11_window_lost()) settle_x11_errors();  // destroying a window already gone is one more error
  sdl.SDL_Quit();
}

// The input event an SDL event stands for; kind none for those not reported. The
// window repaints itself when uncovered or resized.
WindowEvent translate(const SDL_Event& e, const std::uint8_t* pixels) {
  WindowEvent out;
  switch (e.type) {
    case SDL_QUIT:
      out.kind = WindowEventKind::close;
      break;
    case SDL_WINDOWEVENT:
      if (e.window.event == SDL_WINDOWEVENT_CLOSE) out.kind = WindowEventKind::close;
      if (e.window.event == SDL_WINDOWEVENT_EXPOSED) repaint(pixels);
      if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
        repaint(pixels);
        out.kind = WindowEventKind::resize;
        out.width = e.window.data1;
        out.height = e.window.data2;
      }
      break;
    case SDL_KEYDOWN:
      if (!is_modifier(e.key.keysym)) {
        out.kind = WindowEventKind::key;
        out.key = event_key(e.key.keysym);
      }
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      out.kind = e.type == SDL_MOUSEBUTTONDOWN ? WindowEventKind::button_press : WindowEventKind::button_release;
      out.button = e.button.button;
      out.x = e.button.x;
      out.y = e.button.y;
      break;
    case SDL_MOUSEMOTION:
      out.kind = WindowEventKind::motion;
      out.buttons = static_cast<int>(e.motion.state & 7);  // SDL's masks of left, middle, right
      out.x = e.motion.x;
      out.y = e.motion.y;
      break;
    case SDL_MOUSEWHEEL:
      out.wheel = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y;
      if (out.wheel != 0) out.kind = WindowEventKind::wheel;
      break;
    default:
      break;
  }
  return out;
}

}  // namespace

bool window_open(const char* title) {
  if (win.window) return true;
  if (!display_named()) return false;
  win.sdl = sdl_library();
  if (win.sdl == nullptr) return false;
  const SdlLibrary& sdl = *win.sdl;
  sdl.SDL_LogSetOutputFunction(drop_log_message, nullptr);
  sdl.SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");  // Ctrl-C in the terminal still ends the program
  sdl.SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  sdl.SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11,wayland");  // SDL_VIDEODRIVER in the environment wins
  catch_x11_errors_before_sdl();
  const int saved_stderr = mute_stderr();
  if (sdl.SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) {
    // The driver SDL settled on may still be one that shows nothing.
    const char* driver = sdl.SDL_GetCurrentVideoDriver();
    if (driver && !unseen_driver(driver, std::strlen(driver)))
      with_utf8_ctype([&] {
        win.window = sdl.SDL_CreateWindow(title, SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, frame_width,
                                          frame_height, SDL_WINDOW_SHOWN | SDL_WINDOW_RESIZABLE);
      });
  }
  restore_stderr(saved_stderr);
  if (win.window == nullptr) {
    free_window();
    return false;
  }
  catch_x11_errors();  // another client destroying the window must not end the program
  forget_x11_window_lost();
  sdl.SDL_StopTextInput();  // keys only: no input method

  win.frame = sdl.SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(frame_pixels()), frame_width,
                                                     frame_height, 8, frame_width, SDL_PIXELFORMAT_INDEX8);
  if (win.frame == nullptr) {
    free_window();
    return false;
  }
  SDL_Color colors[16];
  for (int i = 0; i < 16; ++i)
    colors[i] = {default_palette[i].r, default_palette[i].g, default_palette[i].b, SDL_ALPHA_OPAQUE};
  sdl.SDL_SetPaletteColors(win.frame->format->palette, colors, 0, 16);
  present(frame_pixels());
  pump_events();
  return true;
}

bool window_is_open() { return win.window != nullptr; }

void window_set_title(const char* title) {
  if (win.window) with_utf8_ctype([&] { win.sdl->SDL_SetWindowTitle(win.window, title); });
}

void window_present(const std::uint8_t* pixels) {
  if (win.window) present_screen(pixels);
}

void window_present_rgb(const std::uint8_t* rgb, int width, int height) {
  if (win.window == nullptr || width <= 0 || height <= 0) return;
  win.rgb.assign(rgb, rgb + 3 * static_cast<std::size_t>(width) * height);
  win.rgb_width = width;
  win.rgb_height = height;
  present_rgb();
}

bool window_drawable_size(int& width, int& height) {
  if (win.window == nullptr) return false;
  SDL_Surface* screen = win.sdl->SDL_GetWindowSurface(win.window);
  if (screen == nullptr) return false;
  width = screen->w;
  height = screen->h;
  return true;
}

void window_refresh_if_due(const std::uint8_t* pixels) {
  if (win.window == nullptr || win.sdl->SDL_GetTicks64() - win.last_present_ms < refresh_interval_ms) return;
  present_screen(pixels);
  pump_events();
}

int window_wait_key(const std::uint8_t* pixels) {
  if (win.window == nullptr || x11_window_lost()) return closed_key;
  present_screen(pixels);
  SDL_Event event;
  while (win.sdl->SDL_WaitEventTimeout(&event, -1)) {
    if (x11_window_lost()) return closed_key;
    switch (event.type) {
      case SDL_QUIT:
        return closed_key;
      case SDL_KEYDOWN:
        if (!is_modifier(event.key.keysym)) return key_code(event.key.keysym);
        break;
      case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_CLOSE) return closed_key;
        if (event.window.event == SDL_WINDOWEVENT_EXPOSED || event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
          present(pixels);
        break;
      default:
        break;
    }
  }
  return closed_key;  // the event queue itself failed: nothing left to wait for
}

WindowEvent window_next_event(const std::uint8_t* pixels, int wait_ms) {
  if (win.window == nullptr) return {WindowEventKind::no_window};
  if (x11_window_lost()) return {WindowEventKind::close};
  const SdlLibrary& sdl = *win.sdl;
  const Uint64 deadline = sdl.SDL_GetTicks64() + static_cast<Uint64>(std::max(wait_ms, 0));
  for (;;) {
    int timeout = -1;
    if (wait_ms >= 0) {
      const Uint64 now = sdl.SDL_GetTicks64();
      timeout = now >= deadline ? 0 : static_cast<int>(deadline - now);
    }
    SDL_Event event;
    const int got = timeout == 0 ? sdl.SDL_PollEvent(&event) : sdl.SDL_WaitEventTimeout(&event, timeout);
    if (!got) {
      // Waiting for ever and the queue failed: nothing will come, as if closed.
      return {wait_ms < 0 ? WindowEventKind::close : WindowEventKind::none};
    }
    // A window destroyed by another client: as closed (its X errors said so).
    if (x11_window_lost()) return {WindowEventKind::close};
    const WindowEvent out = translate(event, pixels);
    if (out.kind != WindowEventKind::none) return out;
  }
}

void window_close() {
  if (win.window) free_window();
}

}  // namespace surfkit
