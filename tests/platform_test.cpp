// platform_test.cpp: the headless graphics and console operations: mode set-up,
// pixels, the Bresenham line, 8x8 text and getch on pipes and terminals.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <surfkit/platform/font8x8.h>
#include <surfkit/platform/graphics.h>
#include "support/fixtures.h"

namespace {

using surfkit::frame_height;
using surfkit::frame_width;
using surfkit::Word;
using surfkit_test::screen_copy;
using Frame = std::vector<unsigned char>;

Frame blank_frame() { return Frame(frame_width * frame_height, 0); }

void ref_set(Frame& f, int x, int y, int color) {
  if (x >= 0 && x < frame_width && y >= 0 && y < frame_height) f[y * frame_width + x] = color & 15;
}

// The line written out independently of the platform: all-octant Bresenham,
// stepped from the first end to the second, every pixel walked, on-screen ones set.
void ref_line(Frame& f, int x1, int y1, int x2, int y2, int color) {
  const int dx = x2 > x1 ? x2 - x1 : x1 - x2;
  const int dy = y2 > y1 ? y2 - y1 : y1 - y2;
  const int sx = x2 < x1 ? -1 : 1;
  const int sy = y2 < y1 ? -1 : 1;
  int err = dx - dy;
  int x = x1, y = y1;
  while (true) {
    ref_set(f, x, y, color);
    if (x == x2 && y == y2) return;
    const int e2 = 2 * err;
    if (e2 > -dy) err -= dy, x += sx;
    if (e2 < dx) err += dx, y += sy;
  }
}

// Text from the font table: glyph rows from the top, bit 7 leftmost, one cell
// of 8 pixels per byte; bytes without a glyph leave their cell untouched.
void ref_text(Frame& f, int x, int y, const char* text, int color) {
  for (int i = 0; text[i] != '\0'; ++i) {
    const int c = static_cast<unsigned char>(text[i]);
    if (c < 32 || c > 126) continue;
    for (int row = 0; row < 8; ++row)
      for (int col = 0; col < 8; ++col)
        if (surfkit::font8x8[c - 32][row] & (0x80 >> col)) ref_set(f, x + 8 * i + col, y + row, color);
  }
}

// Number of pixels that differ, with the first one described.
::testing::AssertionResult same_frame(const Frame& want, const Frame& got) {
  int diffs = 0;
  std::string first;
  for (int i = 0; i < frame_width * frame_height; ++i) {
    if (want[i] == got[i]) continue;
    if (diffs++ == 0)
      first = "(" + std::to_string(i % frame_width) + ", " + std::to_string(i / frame_width) + ") want " +
              std::to_string(want[i]) + " got " + std::to_string(got[i]);
  }
  if (diffs == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << diffs << " pixels differ, first " << first;
}

class PlatformTest : public surfkit_test::ScreenTest {};

// ---- Mode ----------------------------------------------------------------

TEST_F(PlatformTest, InitgraphGivesTheClearedVgaScreen) {
  EXPECT_GE(surfkit::registerbgidriver(&surfkit::egavga_driver), 0);
  surfkit::putpixel(10, 10, 7);
  int driver = surfkit::detect_driver, mode = 0;
  surfkit::initgraph(&driver, &mode, "");
  EXPECT_EQ(surfkit::graph_ok, surfkit::graphresult());
  EXPECT_EQ(639, surfkit::getmaxx());
  EXPECT_EQ(479, surfkit::getmaxy());
  EXPECT_TRUE(same_frame(blank_frame(), screen_copy()));
}

TEST_F(PlatformTest, ClosegraphLeavesGraphicsModeAndInitgraphReturns) {
  surfkit::putpixel(5, 5, 4);
  surfkit::closegraph();
  EXPECT_FALSE(surfkit::graphics_active());
  surfkit::putpixel(6, 6, 4);  // outside graphics mode: not drawn
  surfkit::setcolor(4);
  surfkit::line(0, 0, 100, 0);
  EXPECT_EQ(0, surfkit::getpixel(5, 5));
  int driver = surfkit::detect_driver, mode = 0;
  surfkit::initgraph(&driver, &mode, "");
  EXPECT_TRUE(surfkit::graphics_active());
  EXPECT_EQ(surfkit::graph_ok, surfkit::graphresult());
  EXPECT_TRUE(same_frame(blank_frame(), screen_copy()));
  surfkit::putpixel(6, 6, 4);
  EXPECT_EQ(4, surfkit::getpixel(6, 6));
}

// ---- Pixels --------------------------------------------------------------

TEST_F(PlatformTest, ColoursKeepTheirLowFourBits) {
  const struct {
    Word in, want;
  } cases[] = {{0, 0}, {4, 4}, {15, 15}, {16, 0}, {20, 4}, {0x7FFE, 14}, {-1, 15}, {-16, 0}, {-32768, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    surfkit::putpixel(1, 1, c.in);
    EXPECT_EQ(c.want, surfkit::getpixel(1, 1));
    surfkit::setcolor(c.in);
    EXPECT_EQ(c.in, surfkit::getcolor());
    surfkit::line(3, 2, 5, 2);
    EXPECT_EQ(c.want, surfkit::getpixel(3, 2));
    EXPECT_EQ(c.want, surfkit::getpixel(5, 2));
  }
}

TEST_F(PlatformTest, CornersAreOnTheScreen) {
  surfkit::putpixel(0, 0, 1);
  surfkit::putpixel(639, 0, 2);
  surfkit::putpixel(0, 479, 3);
  surfkit::putpixel(639, 479, 5);
  EXPECT_EQ(1, surfkit::getpixel(0, 0));
  EXPECT_EQ(2, surfkit::getpixel(639, 0));
  EXPECT_EQ(3, surfkit::getpixel(0, 479));
  EXPECT_EQ(5, surfkit::getpixel(639, 479));
}

TEST_F(PlatformTest, OffScreenPixelsAreNeitherDrawnNorWrapped) {
  // Each neighbour of an edge that a row-major index would wrap onto.
  surfkit::putpixel(-1, 1, 9);     // would land on (639, 0)
  surfkit::putpixel(640, 0, 9);    // would land on (0, 1)
  surfkit::putpixel(0, 480, 9);    // one row past the end
  surfkit::putpixel(0, -1, 9);     // one row before the start
  surfkit::putpixel(-32768, -32768, 9);
  surfkit::putpixel(32767, 32767, 9);
  EXPECT_TRUE(same_frame(blank_frame(), screen_copy()));
}

TEST_F(PlatformTest, OffScreenReadsAnswerZero) {
  surfkit::putpixel(639, 0, 9);
  surfkit::putpixel(0, 1, 9);
  surfkit::putpixel(0, 0, 9);
  surfkit::putpixel(639, 479, 9);
  EXPECT_EQ(0, surfkit::getpixel(-1, 1));
  EXPECT_EQ(0, surfkit::getpixel(640, 0));
  EXPECT_EQ(0, surfkit::getpixel(0, -1));
  EXPECT_EQ(0, surfkit::getpixel(-640, 1));
  EXPECT_EQ(0, surfkit::getpixel(639, 480));
  EXPECT_EQ(0, surfkit::getpixel(-32768, 32767));
}

// ---- Lines ---------------------------------------------------------------

struct LineCase {
  const char* name;
  int x1, y1, x2, y2;
};

// From the centre into each of the eight octants and along the axes, both
// directions, then lines that leave the screen or never touch it.
const LineCase kLineCases[] = {
    {"octant_ene", 320, 240, 333, 245},
    {"octant_nne", 320, 240, 325, 253},
    {"octant_nnw", 320, 240, 315, 253},
    {"octant_wnw", 320, 240, 307, 245},
    {"octant_wsw", 320, 240, 307, 235},
    {"octant_ssw", 320, 240, 315, 227},
    {"octant_sse", 320, 240, 325, 227},
    {"octant_ese", 320, 240, 333, 235},
    // Even deltas, where the error term meets a threshold exactly: ties step
    // only along the major axis, in every direction.
    {"tie_shallow_ese", 320, 240, 332, 246},
    {"tie_shallow_ene", 320, 240, 332, 234},
    {"tie_shallow_wsw", 320, 240, 308, 246},
    {"tie_shallow_wnw", 320, 240, 308, 234},
    {"tie_steep_sse", 320, 240, 326, 252},
    {"tie_steep_nne", 320, 240, 326, 228},
    {"tie_steep_ssw", 320, 240, 314, 252},
    {"tie_steep_nnw", 320, 240, 314, 228},
    {"shallow_uneven", 10, 10, 107, 33},
    {"shallow_uneven_reversed", 107, 33, 10, 10},
    {"walk_depends_on_direction", 10, 10, 20, 13},
    {"walk_depends_on_direction_reversed", 20, 13, 10, 10},
    {"steep_uneven", 50, 400, 61, 301},
    {"steep_uneven_reversed", 61, 301, 50, 400},
    {"horizontal_right", 100, 50, 140, 50},
    {"horizontal_left", 140, 51, 100, 51},
    {"vertical_down", 7, 100, 7, 140},
    {"vertical_up", 8, 140, 8, 100},
    {"diagonal", 0, 0, 30, 30},
    {"antidiagonal", 30, 100, 0, 130},
    {"single_point", 77, 88, 77, 88},
    {"single_point_off_screen", -3, 88, -3, 88},
    {"leaves_left_edge", 20, 200, -40, 180},
    {"crosses_whole_screen", -50, 100, 700, 300},
    {"cuts_top_left_corner", -100, 200, 200, -100},
    {"both_ends_far_crossing", -32768, -32000, 32767, 32000},
    {"full_16_bit_diagonal", -32768, -32768, 32767, 32767},
    {"full_16_bit_row", 32767, 240, -32768, 240},
    {"full_16_bit_column", 320, -32768, 320, 32767},
    {"far_nearly_vertical", 0, -32768, 1, 32767},
    {"far_wholly_left", -30000, -30000, -20000, 30000},
    {"far_wholly_below", -32768, 32767, 32767, 480},
    {"passes_beside_corner", -1000, 500, 500, -1000},
    {"misses_below", -5, 600, 700, 481},
};

TEST_F(PlatformTest, LineIsTheBresenhamFromTheFirstEnd) {
  const Word color = 12;
  for (const LineCase& c : kLineCases) {
    SCOPED_TRACE(c.name);
    int driver = surfkit::detect_driver, mode = 0;
    surfkit::initgraph(&driver, &mode, "");
    surfkit::setcolor(color);
    surfkit::line(c.x1, c.y1, c.x2, c.y2);
    Frame want = blank_frame();
    ref_line(want, c.x1, c.y1, c.x2, c.y2, color);
    EXPECT_TRUE(same_frame(want, screen_copy()));
    if (c.x1 >= 0 && c.x1 < frame_width && c.y1 >= 0 && c.y1 < frame_height) {
      EXPECT_EQ(color, surfkit::getpixel(c.x1, c.y1));
    }
    if (c.x2 >= 0 && c.x2 < frame_width && c.y2 >= 0 && c.y2 < frame_height) {
      EXPECT_EQ(color, surfkit::getpixel(c.x2, c.y2));
    }
  }
}

TEST_F(PlatformTest, DirectionOfALineMatters) {
  // The walks of (10, 10)-(20, 13) differ by direction, so the table above
  // tells a line stepped from the wrong end; this holds the table to that.
  Frame forward = blank_frame(), backward = blank_frame();
  ref_line(forward, 10, 10, 20, 13, 1);
  ref_line(backward, 20, 13, 10, 10, 1);
  EXPECT_NE(forward, backward);
}

TEST_F(PlatformTest, LinesOverDrawnPixelsAndInOtherColoursKeepTheRest) {
  Frame want = blank_frame();
  const Word colors[] = {3, 0x11, -2};
  for (int i = 0; i < 3; ++i) {
    surfkit::setcolor(colors[i]);
    surfkit::line(5 + 3 * i, 5, 200 - i, 60 + 7 * i);
    ref_line(want, 5 + 3 * i, 5, 200 - i, 60 + 7 * i, colors[i]);
  }
  EXPECT_TRUE(same_frame(want, screen_copy()));
}

// ---- Text ----------------------------------------------------------------

// Paints a background so that text shows whether it leaves its cell's other
// pixels alone.
void paint_background(Frame& want) {
  for (int y = 40; y < 70; ++y)
    for (int x = 90; x < 200; ++x) {
      surfkit::putpixel(x, y, (x + y) % 3 == 0 ? 9 : 0);
      ref_set(want, x, y, (x + y) % 3 == 0 ? 9 : 0);
    }
}

TEST_F(PlatformTest, TextIsDrawnFromTheFontIntoItsCells) {
  Frame want = blank_frame();
  paint_background(want);
  const Frame background = want;
  surfkit::setcolor(0x1E);  // yellow in its low 4 bits
  surfkit::outtextxy(100, 50, "Hi ~!A");
  ref_text(want, 100, 50, "Hi ~!A", 14);
  EXPECT_NE(background, want);  // the letters have glyphs: the comparison is not empty
  EXPECT_TRUE(same_frame(want, screen_copy()));
}

TEST_F(PlatformTest, TextChangesOnlyItsCellsAndOnlyToTheCurrentColour) {
  Frame before = screen_copy();
  paint_background(before);
  before = screen_copy();
  surfkit::setcolor(5);
  const char* text = "#@Wg";
  surfkit::outtextxy(101, 45, text);
  const Frame after = screen_copy();
  for (int i = 0; i < frame_width * frame_height; ++i) {
    if (before[i] == after[i]) continue;
    const int x = i % frame_width, y = i / frame_width;
    EXPECT_TRUE(x >= 101 && x < 101 + 8 * 4 && y >= 45 && y < 53) << x << ", " << y;
    EXPECT_EQ(5, after[i]) << x << ", " << y;
  }
}

TEST_F(PlatformTest, BytesWithoutAGlyphDrawNothing) {
  surfkit::setcolor(15);
  surfkit::outtextxy(50, 50, "\x80\xC3\xA9\xFF\x7F\x1F\n\t");
  EXPECT_TRUE(same_frame(blank_frame(), screen_copy()));
  // They still take their cell: the letters after them keep their places.
  surfkit::outtextxy(50, 100, "A\x80\xFF" "B");
  Frame want = blank_frame();
  ref_text(want, 50, 100, "A\x80\xFF" "B", 15);
  EXPECT_TRUE(same_frame(want, screen_copy()));
}

TEST_F(PlatformTest, TextIsClippedAtTheEdges) {
  surfkit::setcolor(10);
  surfkit::outtextxy(636, 476, "AB");
  surfkit::outtextxy(-4, -3, "Mm");
  surfkit::outtextxy(-32768, 100, "x");
  Frame want = blank_frame();
  ref_text(want, 636, 476, "AB", 10);
  ref_text(want, -4, -3, "Mm", 10);
  EXPECT_TRUE(same_frame(want, screen_copy()));
}

// ---- getch ---------------------------------------------------------------

struct Child {
  pid_t pid = -1;
};

// Runs body in a child process with stdin_fd as its standard input; body's
// result is the child's exit status.
Child start_child(int stdin_fd, const std::function<int()>& body) {
  std::fflush(nullptr);
  Child child;
  child.pid = fork();
  if (child.pid == 0) {
    setsid();  // a session of its own, so a terminal given as stdin can be its controlling one
    if (dup2(stdin_fd, STDIN_FILENO) < 0) _exit(100);
    _exit(body());
  }
  return child;
}

// The child's exit status, -1 when a signal ended it (the signal in *sig), -2
// when it had not ended after timeout_ms (it is then killed).
int wait_child(const Child& child, int timeout_ms, int* sig = nullptr) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  int status = 0;
  while (true) {
    const pid_t r = waitpid(child.pid, &status, WNOHANG);
    if (r == child.pid) break;
    if (std::chrono::steady_clock::now() > deadline) {
      kill(child.pid, SIGKILL);
      waitpid(child.pid, &status, 0);
      return -2;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (sig && WIFSIGNALED(status)) *sig = WTERMSIG(status);
  return -1;
}

bool wait_until(const std::function<bool()>& condition, int timeout_ms) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

TEST(GetchTest, EndOfInputReturnsAtOnce) {
  const int null_fd = open("/dev/null", O_RDONLY);
  ASSERT_GE(null_fd, 0);
  const Child child = start_child(null_fd, [] {
    surfkit::getch();
    surfkit::getch();
    return 7;
  });
  close(null_fd);
  EXPECT_EQ(7, wait_child(child, 5000));
}

TEST(GetchTest, PipeGivesOneByteEachCall) {
  int fds[2];
  ASSERT_EQ(0, pipe(fds));
  ASSERT_EQ(3, write(fds[1], "xy\n", 3));
  close(fds[1]);
  const Child child = start_child(fds[0], [] {
    const int a = surfkit::getch(), b = surfkit::getch(), c = surfkit::getch();
    surfkit::getch();  // input ended: returns instead of waiting
    return (a == 'x' && b == 'y' && c == '\n') ? 0 : 1;
  });
  close(fds[0]);
  EXPECT_EQ(0, wait_child(child, 5000));
}

TEST(GetchTest, PipeWaitsForAByte) {
  int fds[2];
  ASSERT_EQ(0, pipe(fds));
  const int writer = fds[1];
  const Child child = start_child(fds[0], [writer] {
    close(writer);  // the parent's end alone keeps the pipe open
    return surfkit::getch() == 'q' ? 0 : 1;
  });
  close(fds[0]);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  int status = 0;
  EXPECT_EQ(0, waitpid(child.pid, &status, WNOHANG));  // still waiting
  ASSERT_EQ(1, write(fds[1], "q", 1));
  close(fds[1]);
  EXPECT_EQ(0, wait_child(child, 5000));
}

// A pseudo-terminal whose slave side a child reads as its terminal.
class TerminalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(0, openpty(&master_, &slave_, nullptr, nullptr, nullptr));
    termios t;
    ASSERT_EQ(0, tcgetattr(slave_, &t));
    ASSERT_TRUE(t.c_lflag & ICANON);  // a fresh terminal is in cooked mode
  }
  void TearDown() override {
    if (child_.pid > 0 && waitpid(child_.pid, nullptr, WNOHANG) == 0) {
      kill(child_.pid, SIGKILL);
      waitpid(child_.pid, nullptr, 0);
    }
    close(master_);
    close(slave_);
  }
  // The child reads the slave side; it drops its copy of the master side, so
  // that the terminal hangs up once this test closes it.
  const Child& start(const std::function<int()>& body) {
    const int master = master_;
    child_ = start_child(slave_, [master, body] {
      close(master);
      return body();
    });
    return child_;
  }
  tcflag_t lflag() const {
    termios t;
    return tcgetattr(slave_, &t) == 0 ? t.c_lflag : 0;
  }
  bool raw() const { return (lflag() & (ICANON | ECHO)) == 0; }
  bool cooked() const { return (lflag() & (ICANON | ECHO)) == (ICANON | ECHO); }

  int master_ = -1, slave_ = -1;
  Child child_;
};

TEST_F(TerminalTest, OneKeyWithoutEnterThenTheModeIsRestored) {
  termios t;
  ASSERT_EQ(0, tcgetattr(slave_, &t));
  t.c_lflag |= ECHO;
  ASSERT_EQ(0, tcsetattr(slave_, TCSANOW, &t));
  const Child& child = start([] { return surfkit::getch() == 'k' ? 0 : 1; });
  ASSERT_TRUE(wait_until([&] { return raw(); }, 5000));  // waiting in raw mode
  ASSERT_EQ(1, write(master_, "k", 1));                     // no newline: cooked mode would still wait
  EXPECT_EQ(0, wait_child(child, 5000));
  EXPECT_TRUE(cooked());
}

TEST_F(TerminalTest, SignalDuringTheWaitRestoresTheMode) {
  const Child& child = start([] {
    surfkit::getch();
    return 0;
  });
  ASSERT_TRUE(wait_until([&] { return raw(); }, 5000));
  kill(child.pid, SIGTERM);
  int sig = 0;
  EXPECT_EQ(-1, wait_child(child, 5000, &sig));
  EXPECT_EQ(SIGTERM, sig);  // the signal still ends the process
  EXPECT_TRUE(cooked());
}

TEST_F(TerminalTest, IgnoredSignalDoesNotEndTheWait) {
  const Child& child = start([] {
    std::signal(SIGHUP, SIG_IGN);  // as under nohup
    return surfkit::getch() == 'z' ? 0 : 1;
  });
  ASSERT_TRUE(wait_until([&] { return raw(); }, 5000));
  kill(child.pid, SIGHUP);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_TRUE(raw());  // still waiting for its key
  ASSERT_EQ(1, write(master_, "z", 1));
  EXPECT_EQ(0, wait_child(child, 5000));
  EXPECT_TRUE(cooked());
}

}  // namespace
