// window_sdl.cpp: the SDL2 back end: the frame buffer shown live in a 640x480
// window through the default palette, and getch's key taken from that window.
#define SDL_MAIN_HANDLED
#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>

#include <surfkit/platform/graphics.h>
#include <surfkit/platform/palette.h>
#include <surfkit/platform/window.h>

namespace surfkit {

namespace {

// Least time between two presents while drawing: at most about 30 a second.
constexpr Uint64 refresh_interval_ms = 33;

struct SdlWindow {
  SDL_Window* window = nullptr;
  SDL_Surface* frame = nullptr;  // the frame buffer seen as an 8-bit paletted surface, not copied
  Uint64 last_present_ms = 0;    // SDL_GetTicks64 at the last present
};

SdlWindow sdl;  // the one window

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

// A display to show a window on is named in the environment; without one SDL is
// not even started (it could otherwise take over a text console through KMS/DRM).
bool display_named() {
  const char* names[] = {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"};
  for (const char* name : names) {
    const char* value = std::getenv(name);
    if (value && *value) return true;
  }
  return false;
}

void present(const std::uint8_t* pixels) {
  SDL_Surface* screen = SDL_GetWindowSurface(sdl.window);
  if (screen == nullptr) return;
  sdl.frame->pixels = const_cast<std::uint8_t*>(pixels);  // only read by the blit
  SDL_BlitSurface(sdl.frame, nullptr, screen, nullptr);
  SDL_UpdateWindowSurface(sdl.window);
  sdl.last_present_ms = SDL_GetTicks64();
}

// The key code getch reports: the character of a plain key, 0 for others (as a
// console reports an extended key first), -1 when the window is closed.
constexpr int closed_key = -1;
int key_code(const SDL_Keysym& key) { return key.sym > 0 && key.sym < 128 ? key.sym : 0; }

bool is_modifier(const SDL_Keysym& key) {
  return (key.scancode >= SDL_SCANCODE_LCTRL && key.scancode <= SDL_SCANCODE_RGUI) ||
         key.scancode == SDL_SCANCODE_CAPSLOCK || key.scancode == SDL_SCANCODE_NUMLOCKCLEAR ||
         key.scancode == SDL_SCANCODE_MODE;
}

// Keeps the window answering its server while the program draws. Only key presses
// and SDL_QUIT (the window's closing) stay queued: as on a console, they wait
// there for getch. The rest is stale once the frame has been presented.
void pump_events() {
  SDL_PumpEvents();
  SDL_FlushEvents(SDL_QUIT + 1, SDL_KEYDOWN - 1);
  SDL_FlushEvents(SDL_KEYDOWN + 1, SDL_LASTEVENT);
}

void free_window() {
  if (sdl.frame) SDL_FreeSurface(sdl.frame);
  if (sdl.window) SDL_DestroyWindow(sdl.window);
  sdl = SdlWindow{};
  SDL_Quit();
}

}  // namespace

bool window_open(const char* title) {
  if (sdl.window) return true;
  if (!display_named()) return false;
  SDL_LogSetOutputFunction(drop_log_message, nullptr);
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");  // Ctrl-C in the terminal still ends the program
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11,wayland");  // SDL_VIDEODRIVER in the environment wins
  const int saved_stderr = mute_stderr();
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0)
    sdl.window = SDL_CreateWindow(title, SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, frame_width, frame_height,
                                  SDL_WINDOW_SHOWN);
  restore_stderr(saved_stderr);
  if (sdl.window == nullptr) {
    free_window();
    return false;
  }
  SDL_StopTextInput();  // keys only: no input method

  sdl.frame = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(frame_pixels()), frame_width, frame_height,
                                                 8, frame_width, SDL_PIXELFORMAT_INDEX8);
  if (sdl.frame == nullptr) {
    free_window();
    return false;
  }
  SDL_Color colors[16];
  for (int i = 0; i < 16; ++i)
    colors[i] = {default_palette[i].r, default_palette[i].g, default_palette[i].b, SDL_ALPHA_OPAQUE};
  SDL_SetPaletteColors(sdl.frame->format->palette, colors, 0, 16);
  present(frame_pixels());
  pump_events();
  return true;
}

bool window_is_open() { return sdl.window != nullptr; }

void window_refresh_if_due(const std::uint8_t* pixels) {
  if (sdl.window == nullptr || SDL_GetTicks64() - sdl.last_present_ms < refresh_interval_ms) return;
  present(pixels);
  pump_events();
}

int window_wait_key(const std::uint8_t* pixels) {
  if (sdl.window == nullptr) return closed_key;
  present(pixels);
  SDL_Event event;
  while (SDL_WaitEvent(&event)) {
    switch (event.type) {
      case SDL_QUIT:
        return closed_key;
      case SDL_KEYDOWN:
        if (!is_modifier(event.key.keysym)) return key_code(event.key.keysym);
        break;
      case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_CLOSE) return closed_key;
        if (event.window.event == SDL_WINDOWEVENT_EXPOSED) present(pixels);
        break;
      default:
        break;
    }
  }
  return closed_key;  // the event queue itself failed: nothing left to wait for
}

void window_close() {
  if (sdl.window) free_window();
}

}  // namespace surfkit
