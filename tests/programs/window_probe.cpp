// window_probe.cpp: the program the window tests watch from the X server. It enters
// graphics mode as twosurf does, draws a small scene, saves the frame buffer's
// indices to <frame_file>, waits in getch and leaves graphics mode.
//   window_probe still <frame_file>         the scene, under 4096 drawing calls: only getch shows it;
//                                           the window keeps its default title
//   window_probe live <frame_file> <flag>   first a picture redrawn until <flag> exists, then the
//                                           scene; titled "stripes — probe", then "scene — probe"
// Reports on standard output, a line each: "shown 0|1", "ready" (frame saved,
// about to call getch), "key <code>", "closed". It then reads standard input to
// its end, so that the test can look at the screen after closegraph.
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

}  // namespace

int main(int argc, char** argv) {
  const bool live = argc == 4 && std::strcmp(argv[1], "live") == 0;
  if (!live && !(argc == 3 && std::strcmp(argv[1], "still") == 0)) return 2;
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
  const int key = getch();
  std::printf("key %d\n", key);
  std::fflush(stdout);
  closegraph();
  say("closed");
  while (std::getchar() != EOF) {
  }
  return 0;
}
