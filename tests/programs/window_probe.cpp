// window_probe.cpp: the program the window tests watch from the X server. It enters
// graphics mode as twosurf does, draws a small scene, saves the frame buffer's
// indices to <frame_file>, waits in getch and leaves graphics mode.
//   window_probe still <frame_file>         the scene, under 4096 drawing calls: only getch shows it;
//                                           the window keeps its default title
//   window_probe live <frame_file> <flag>   first a picture redrawn until <flag> exists, then the
//                                           scene; titled "stripes — probe", then "scene — probe"
//   window_probe events <frame_file>        the scene, then every input event of the window, a line
//                                           each, until the window is closed
// Reports on standard output, a line each: "shown 0|1", "ready" (frame saved,
// about to call getch), "key <code>", "closed". It then reads standard input to
// its end, so that the test can look at the screen after closegraph. The events
// are reported as "key <code>", "press|release <button> <x> <y>", "motion <x> <y>
// <buttons>", "wheel <steps>", "resize <width> <height>", "close".
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>

#include <surfkit/platform/graphics.h>

namespace {

using namespace surfkit;

void say(const char* line) {
  std::printf("%s\n", line);
  std::fflush(stdout);
}

// Sixteen bars of the sixteen colours over the top, a diagonal and the axis letters.
void draw_scene() {
  for (Word x = 0; x < frame_width; ++x) {
    setcolor(static_cast<Word>(x / 40));
    line(x, 0, x, 99);
  }
  setcolor(14);
  line(0, 479, 639, 100);
  outtextxy(300, 200, "x y z");
  putpixel(639, 479, 12);
  putpixel(0, 479, 9);
}

// Stripes over the whole screen: 480 drawing calls each time, the same pixels.
void draw_stripes() {
  for (Word y = 0; y < frame_height; ++y) {
    setcolor(static_cast<Word>(y % 16));
    line(0, y, frame_width - 1, y);
  }
}

bool save_frame(const char* path) {
  FILE* f = std::fopen(path, "wb");
  if (!f) return false;
  const bool ok = std::fwrite(frame_pixels(), 1, frame_width * frame_height, f) == size_t(frame_width * frame_height);
  return std::fclose(f) == 0 && ok;
}

// Reports the window's events until it is closed.
void report_events() {
  for (;;) {
    const WindowEvent e = next_window_event(-1);
    switch (e.kind) {
      case WindowEventKind::key: std::printf("key %d\n", e.key); break;
      case WindowEventKind::button_press: std::printf("press %d %d %d\n", e.button, e.x, e.y); break;
      case WindowEventKind::button_release: std::printf("release %d %d %d\n", e.button, e.x, e.y); break;
      case WindowEventKind::motion: std::printf("motion %d %d %d\n", e.x, e.y, e.buttons); break;
      case WindowEventKind::wheel: std::printf("wheel %d\n", e.wheel); break;
      case WindowEventKind::resize: std::printf("resize %d %d\n", e.width, e.height); break;
      case WindowEventKind::none: std::printf("none\n"); break;
      case WindowEventKind::no_window: std::printf("no window\n"); return;
      case WindowEventKind::close: std::printf("close\n"); return;
    }
    std::fflush(stdout);
  }
}

}  // namespace

int main(int argc, char** argv) {
  const bool live = argc == 4 && std::strcmp(argv[1], "live") == 0;
  const bool events = argc == 3 && std::strcmp(argv[1], "events") == 0;
  if (!live && !events && !(argc == 3 && std::strcmp(argv[1], "still") == 0)) return 2;
  registerbgidriver(&egavga_driver);
  if (live) set_window_title("stripes — probe");
  int driver = detect_driver, mode = 0;
  initgraph(&driver, &mode, "");
  say(window_shown() ? "shown 1" : "shown 0");

  if (live) {
    draw_stripes();
    if (!save_frame(argv[2])) return 1;
    say("stripes");
    // Keep drawing, as a long rendering does, until the test has seen the stripes.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (access(argv[3], F_OK) != 0 && std::chrono::steady_clock::now() < end) draw_stripes();
    initgraph(&driver, &mode, "");  // cleared again; the window stays open
    set_window_title("scene — probe");
  }
  draw_scene();
  if (!save_frame(argv[2])) return 1;
  say("ready");
  if (events) {
    report_events();
    say("closed");
    closegraph();
    return 0;
  }
  const int key = getch();
  std::printf("key %d\n", key);
  std::fflush(stdout);
  closegraph();
  say("closed");
  while (std::getchar() != EOF) {
  }
  return 0;
}
