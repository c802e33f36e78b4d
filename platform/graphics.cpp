// graphics.cpp: the in-memory frame buffer behind the graphics operations.
#include <surfkit/platform/graphics.h>
#include <surfkit/platform/graphics_local.h>

#include <surfkit/platform/font8x8.h>
#include <surfkit/platform/frame_rows.h>
#include <surfkit/platform/line_walk.h>
#include <surfkit/platform/window.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace surfkit {

const BgiDriver egavga_driver = {"EGAVGA"};

namespace {

struct GraphicsState {
  bool active = false;  // between initgraph and closegraph
  int result = -1;      // what graphresult reports
  Word color = 15;      // current colour of line and outtextxy
  LineObserver line_observer = nullptr;
  bool window_allowed = true;  // initgraph may try to open a window
  bool interactive = false;    // the program takes events: it shows its frames itself
  bool drawn = false;          // drawn on since the window last showed the frame
  unsigned draws_since_refresh = 0;  // window refresh is checked every so many draws
  char title[256] = {};        // the window's title; empty: the program's name
};

GraphicsState graphics;  // the one screen's state
// The one screen's pixels, kept apart from the state so that they take zero-initialised
// storage: an initialised member would put the whole record, 300 KB, in the program file.
std::uint8_t frame_buffer[frame_width * frame_height];

// How many drawing calls pass between two looks at the window's clock.
constexpr unsigned refresh_check_interval = 4096;

inline bool on_screen(int x, int y) {
  return x >= 0 && x < frame_width && y >= 0 && y < frame_height;
}

inline void set_pixel(int x, int y, int color) {
  if (on_screen(x, y)) frame_buffer[y * frame_width + x] = static_cast<std::uint8_t>(color & 15);
}

inline void note_draws(unsigned calls) {
  graphics.drawn = true;
  if (graphics.interactive) return;
  graphics.draws_since_refresh += calls;
  if (graphics.draws_since_refresh >= refresh_check_interval) {
    graphics.draws_since_refresh = 0;
    if (window_is_open()) window_refresh_if_due(frame_buffer);
  }
}

inline void note_draw() { note_draws(1); }

}  // namespace

int registerbgidriver(const BgiDriver* driver) { return driver == &egavga_driver ? 0 : -1; }

void initgraph(int* driver, int* mode, const char*) {
  std::memset(frame_buffer, 0, sizeof frame_buffer);
  graphics.active = true;
  graphics.result = graph_ok;
  graphics.color = 15;
  graphics.draws_since_refresh = 0;
  if (driver) *driver = detect_driver;
  if (mode) *mode = 2;  // the 640x480 16-colour mode
  graphics.drawn = true;
  if (graphics.window_allowed && !window_is_open())
    window_open(graphics.title[0] ? graphics.title : program_invocation_short_name);
}

int graphresult() { return graphics.result; }

void closegraph() {
  window_close();
  graphics.active = false;
}

bool graphics_active() { return graphics.active; }

Word getmaxx() { return frame_width - 1; }
Word getmaxy() { return frame_height - 1; }

void setcolor(Word color) { graphics.color = color; }
Word getcolor() { return graphics.color; }

void line(Word x1, Word y1, Word x2, Word y2) {
  if (graphics.line_observer) graphics.line_observer(x1, y1, x2, y2);
  if (!graphics.active) return;
  note_draw();
  // A line wholly beyond one screen edge sets no pixel: skip its walk.
  if ((x1 < 0 && x2 < 0) || (y1 < 0 && y2 < 0) || (x1 >= frame_width && x2 >= frame_width) ||
      (y1 >= frame_height && y2 >= frame_height))
    return;
  const int color = graphics.color;
  walk_line(x1, y1, x2, y2, [color](int x, int y, int, int) { set_pixel(x, y, color); });
}

void putpixel(Word x, Word y, Word color) {
  if (!graphics.active) return;
  note_draw();
  set_pixel(x, y, color);
}

void putpixel_row(Word x, Word y, const std::uint8_t* colors, int count) {
  if (!graphics.active || y < 0 || y >= frame_height || count <= 0) return;
  note_draw();
  int from = x, to = x + count - 1;  // in int: x + count may pass a word
  if (from < 0) from = 0;
  if (to >= frame_width) to = frame_width - 1;
  std::uint8_t* row = frame_buffer + y * frame_width;
  for (int i = from; i <= to; ++i) row[i] = static_cast<std::uint8_t>(colors[i - x] & 15);
}

namespace {
inline void set_pixel_in(FrameRows rows, int x, int y, int color) {
  if (y >= rows.top && y <= rows.bottom && x >= 0 && x < frame_width)
    frame_buffer[y * frame_width + x] = static_cast<std::uint8_t>(color & 15);
}
}  // namespace

void putpixel_in(FrameRows rows, int x, int y, Word color) { set_pixel_in(rows, x, y, color); }

void putpixel_row_in(FrameRows rows, int x, int y, const std::uint8_t* colors, int count) {
  if (y < rows.top || y > rows.bottom || count <= 0) return;
  int from = x, to = x + count - 1;
  if (from < 0) from = 0;
  if (to >= frame_width) to = frame_width - 1;
  std::uint8_t* row = frame_buffer + y * frame_width;
  for (int i = from; i <= to; ++i) row[i] = static_cast<std::uint8_t>(colors[i - x] & 15);
}

void line_in(FrameRows rows, Word x1, Word y1, Word x2, Word y2, Word color) {
  if ((x1 < 0 && x2 < 0) || (y1 < rows.top && y2 < rows.top) || (x1 >= frame_width && x2 >= frame_width) ||
      (y1 > rows.bottom && y2 > rows.bottom))
    return;
  // The walk ends where it leaves the rows, never to come back.
  const bool down = y2 >= y1;
  walk_line(x1, y1, x2, y2, [rows, color, down](int x, int y, int, int) {
    if (down ? y > rows.bottom : y < rows.top) return false;
    set_pixel_in(rows, x, y, color);
    return true;
  });
}

bool frame_rows_shareable() { return graphics.active && graphics.line_observer == nullptr; }
void note_drawn(unsigned calls) {
  if (graphics.active && calls > 0) note_draws(calls);
}

Word getpixel(Word x, Word y) {
  if (!graphics.active || !on_screen(x, y)) return 0;
  return frame_buffer[y * frame_width + x];
}

void outtextxy(Word x, Word y, const char* text) {
  if (!graphics.active || text == nullptr) return;
  note_draw();
  for (int i = 0; text[i] != '\0'; ++i) {
    const int c = static_cast<unsigned char>(text[i]);
    const int left = x + i * font_glyph_size;
    if (c < font_first_char || c > font_last_char) continue;  // no glyph: nothing drawn
    const std::uint8_t* glyph = font8x8[c - font_first_char];
    for (int row = 0; row < font_glyph_size; ++row)
      for (int col = 0; col < font_glyph_size; ++col)
        if (glyph[row] & (0x80 >> col)) set_pixel(left + col, y + row, graphics.color);
  }
}

WindowEvent next_window_event(int wait_ms) {
  if (!window_is_open()) return {WindowEventKind::no_window};
  graphics.interactive = true;
  if (graphics.drawn) {
    graphics.drawn = false;
    window_present(frame_buffer);
  }
  return window_next_event(frame_buffer, wait_ms);
}

void set_window_title(const char* title) {
  std::strncpy(graphics.title, title ? title : "", sizeof graphics.title - 1);
  window_set_title(graphics.title[0] ? graphics.title : program_invocation_short_name);
}

void show_rgb_frame(const std::uint8_t* rgb, int width, int height) {
  if (!window_is_open() || rgb == nullptr || width <= 0 || height <= 0) return;
  graphics.drawn = false;  // the screen is shown again once drawn on
  window_present_rgb(rgb, width, height);
}

bool window_size(int& width, int& height) { return window_is_open() && window_drawable_size(width, height); }

const std::uint8_t* frame_pixels() { return frame_buffer; }
bool window_shown() { return window_is_open(); }
void set_line_observer(LineObserver observer) { graphics.line_observer = observer; }
void set_window_allowed(bool allowed) { graphics.window_allowed = allowed; }

}  // namespace surfkit
