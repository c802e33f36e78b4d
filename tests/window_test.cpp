// window_test.cpp: a window is allowed but no display can be opened, or the only
// one is SDL's invisible dummy or offscreen driver: initgraph runs headless, prints
// nothing and draws as always. It holds with or without SDL2 in the build; the
// window itself is tested under Xvfb (tests/programs/window.cmake).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include <surfkit/platform/graphics.h>

// Under LeakSanitizer: SDL 2 starts libdbus while it looks for a display and
// never calls dbus_shutdown, so libdbus keeps a read buffer to the end of the
// process. Not ours to free; without the sanitizer the hook is never called.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }

namespace {

using namespace surfkit;

// A display number no X server on this machine holds: neither socket nor lock file.
std::string unused_display() {
  for (int n = 250; n < 1000; ++n) {
    const std::string num = std::to_string(n);
    if (access(("/tmp/.X11-unix/X" + num).c_str(), F_OK) != 0 && access(("/tmp/.X" + num + "-lock").c_str(), F_OK) != 0)
      return ":" + num;
  }
  return ":999";
}

// Sets one environment variable (nullptr: removes it) and puts it back afterwards.
class EnvVar {
 public:
  EnvVar(const char* name, const char* value) : name_(name) {
    const char* old = std::getenv(name);
    had_ = old != nullptr;
    if (had_) old_ = old;
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  ~EnvVar() {
    if (had_)
      setenv(name_, old_.c_str(), 1);
    else
      unsetenv(name_);
  }

 private:
  const char* name_;
  bool had_;
  std::string old_;
};

TEST(WindowFallbackTest, NoDisplayMeansSilentHeadlessRun) {
  const std::string no_server = unused_display();
  struct Case {
    const char* name;
    const char* display;
  };
  const Case cases[] = {
      {"no_display_named", nullptr},
      {"no_server_on_display", no_server.c_str()},
      {"unreadable_display_name", "not a display"},
  };
  // Without XDG_RUNTIME_DIR libwayland, tried after X11, complains on standard error.
  EnvVar wayland("WAYLAND_DISPLAY", nullptr), driver("SDL_VIDEODRIVER", nullptr), runtime("XDG_RUNTIME_DIR", nullptr);
  set_window_allowed(true);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EnvVar display("DISPLAY", c.display);
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    // Twice: a failed attempt must leave nothing behind that spoils the next one.
    for (int round = 0; round < 2; ++round) {
      int drv = detect_driver, mode = 0;
      initgraph(&drv, &mode, "");
      EXPECT_EQ(graph_ok, graphresult());
      EXPECT_FALSE(window_shown());
      setcolor(12);
      line(10, 10, 20, 10);
      EXPECT_EQ(12, getpixel(15, 10));
      EXPECT_EQ(0, getpixel(15, 11));
      closegraph();
      EXPECT_FALSE(window_shown());
    }
    EXPECT_EQ("", testing::internal::GetCapturedStdout());
    EXPECT_EQ("", testing::internal::GetCapturedStderr());
  }
  set_window_allowed(true);
}

// SDL's drivers that nobody sees win over a display that is named: no window, and
// the event call answers at once that there is none. (That the library is not even
// loaded is checked on the programs, tests/programs/unseen_display.sh.)
TEST(WindowFallbackTest, UnseenDriversMeanNoWindow) {
  struct Case {
    const char* name;
    const char* display;
    const char* driver;
  };
  const Case cases[] = {
      {"nothing_named", nullptr, nullptr},
      {"dummy_driver", ":0", "dummy"},
      {"offscreen_driver", ":0", "offscreen"},
      {"unseen_list_in_capitals", ":0", "DUMMY,Offscreen"},
  };
  EnvVar wayland("WAYLAND_DISPLAY", nullptr);
  set_window_allowed(true);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EnvVar display("DISPLAY", c.display), driver("SDL_VIDEODRIVER", c.driver);
    int drv = detect_driver, mode = 0;
    initgraph(&drv, &mode, "");
    EXPECT_FALSE(window_shown());
    EXPECT_EQ(WindowEventKind::no_window, next_window_event(-1).kind);  // at once, never waiting
    closegraph();
  }
}

}  // namespace
