// graphics.h: the graphics and console operations the toolkit draws and waits with.
// Headless they act on an in-memory 640x480 frame buffer of colour indices; when a
// window back end is built and a display is there, the same buffer is shown live.
#ifndef SURFKIT_PLATFORM_GRAPHICS_H
#define SURFKIT_PLATFORM_GRAPHICS_H

#include <cstdint>

#include <surfkit/platform/word.h>

namespace surfkit {

// Screen of the one graphics mode, and the frame buffer's layout: one byte per
// pixel (the colour index, 0 to 15), rows from the top, 640 bytes a row.
constexpr int frame_width = 640;
constexpr int frame_height = 480;

// A linked-in display driver, as registerbgidriver takes it.
struct BgiDriver {
  const char* name;
};
extern const BgiDriver egavga_driver;  // the one driver of the program

// Driver code of automatic detection, and graphresult's success value.
constexpr int detect_driver = 0;
constexpr int graph_ok = 0;

// ---- Mode -------------------------------------------------------------------
// Always succeeds: 640x480, 16 colours, cleared to colour 0, current colour 15.
// Opens the window when one can be opened; otherwise runs headless, silently.
int registerbgidriver(const BgiDriver* driver);  // >= 0 for the program's driver
void initgraph(int* driver, int* mode, const char* path);
int graphresult();  // graph_ok after initgraph
void closegraph();  // leaves graphics mode and closes the window; initgraph may follow
bool graphics_active();

// ---- Drawing ----------------------------------------------------------------
// Any 16-bit coordinate may be passed; what lies off the screen is not drawn.
// Colours keep their low 4 bits. Outside graphics mode nothing is drawn and
// getpixel answers 0; getmaxx and getmaxy always answer 639 and 479.
// The sixteen colours by number (their RGB values in platform/palette.h):
//    0 black        4 red           8 dark grey     12 light red
//    1 blue         5 magenta       9 light blue    13 light magenta
//    2 green        6 brown        10 light green   14 yellow
//    3 cyan         7 light grey   11 light cyan    15 white
Word getmaxx();
Word getmaxy();
void setcolor(Word color);
Word getcolor();
void line(Word x1, Word y1, Word x2, Word y2);  // Bresenham from the first end to the second
void putpixel(Word x, Word y, Word color);
// count pixels from (x, y) rightwards in colors[0 .. count-1]: what count
// putpixel calls at x, x + 1, ... would draw, in one call (for fills).
void putpixel_row(Word x, Word y, const std::uint8_t* colors, int count);
Word getpixel(Word x, Word y);                  // 0 off the screen
void outtextxy(Word x, Word y, const char* text);  // 8x8 font, foreground pixels only

// ---- Console ----------------------------------------------------------------
// Waits for one key: in the window when one is open (closing it counts as a
// key), else on the terminal in raw mode; from a pipe or file it reads one
// byte and returns at once at end of input. The key code is returned. SDL's
// dummy and offscreen video drivers show nothing: with either, no window opens.
int getch();

// ---- The window's input, for interactive programs ----------------------------
// Key codes of next_window_event: a character key reports its character ('q',
// '+', '-', '1', Escape as 27), these keys their names, any other key 0.
constexpr int key_escape = 27;
constexpr int key_plus = '+';
constexpr int key_minus = '-';
constexpr int key_up = 0x100;
constexpr int key_down = 0x101;
constexpr int key_left = 0x102;
constexpr int key_right = 0x103;
constexpr int key_page_up = 0x104;
constexpr int key_page_down = 0x105;
constexpr int key_home = 0x106;
constexpr int key_end = 0x107;

enum class WindowEventKind {
  no_window,       // headless: there is no window to take input from
  none,            // nothing happened within the time given
  key,             // a key press: key
  button_press,    // a mouse button went down: button, x, y
  button_release,  // a mouse button went up: button, x, y
  motion,          // the mouse moved: x, y (buttons: those held down, bit 0 the left)
  wheel,           // the wheel turned: wheel steps, positive away from the user
  resize,          // the window's new size: width, height (the picture is already shown to fit)
  close,           // the window is being closed (its close button, the window manager)
};

struct WindowEvent {
  WindowEventKind kind = WindowEventKind::none;
  int key = 0;
  int button = 0;        // 1 left, 2 middle, 3 right
  int buttons = 0;       // motion: the buttons held, bit 0 left, bit 1 middle, bit 2 right
  int x = 0, y = 0;      // in window pixels from the top-left corner
  int wheel = 0;
  int width = 0, height = 0;
};

// The window's next input event, waiting up to wait_ms milliseconds for one (0:
// only what is already there; negative: for ever). First shows the frame as drawn
// so far, when drawn on since it was last shown. Headless it answers no_window at once. Once a program has asked for
// events, drawing no longer updates the window on its own: each frame is shown
// whole when the program next waits. The window shows the 640x480 frame at the
// largest whole-number scale that fits, centred on black.
WindowEvent next_window_event(int wait_ms);

// The window's title: the one initgraph opens the window with (by default the
// program's name), and the open window's at once.
void set_window_title(const char* title);

// Shows a true-colour frame in the window in place of the screen: width x height
// pixels of 3 bytes (red, green, blue), rows from the top. A frame of the
// window's size is shown pixel for pixel; another is scaled (to the nearest
// pixel) to the largest size of its shape that fits, centred on black. The frame
// is copied: it stays shown, and repaints the window when uncovered or resized,
// until another is shown or the screen is drawn on and shown again. Headless
// nothing happens.
void show_rgb_frame(const std::uint8_t* rgb, int width, int height);

// The open window's drawing area in pixels: what a frame of its size fills.
// False, and nothing set, when there is no window.
bool window_size(int& width, int& height);

// ---- For the window, the tools and the tests --------------------------------
const std::uint8_t* frame_pixels();  // frame_width * frame_height colour indices
bool window_shown();                 // a window is open on a display

// Whether initgraph may open a window (on by default). Tests and tools that must
// stay headless whatever the display turn it off before initgraph.
void set_window_allowed(bool allowed);

}  // namespace surfkit

#endif
