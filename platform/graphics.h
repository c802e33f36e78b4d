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
Word getmaxx();
Word getmaxy();
void setcolor(Word color);
Word getcolor();
void line(Word x1, Word y1, Word x2, Word y2);  // Bresenham from the first end to the second
void putpixel(Word x, Word y, Word color);
Word getpixel(Word x, Word y);                  // 0 off the screen
void outtextxy(Word x, Word y, const char* text);  // 8x8 font, foreground pixels only

// ---- Console ----------------------------------------------------------------
// Waits for one key: in the window when one is open (closing it counts as a
// key), else on the terminal in raw mode; from a pipe or file it reads one
// byte and returns at once at end of input. The key code is returned.
int getch();

// ---- For the window, the tools and the tests --------------------------------
const std::uint8_t* frame_pixels();  // frame_width * frame_height colour indices
bool window_shown();                 // a window is open on a display

// Whether initgraph may open a window (on by default). Tests and tools that must
// stay headless whatever the display turn it off before initgraph.
void set_window_allowed(bool allowed);

}  // namespace surfkit

#endif
