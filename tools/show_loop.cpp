// show_loop.cpp: the interactive show's event loop, its frames and its saves.
#include "tools/show_loop.h"

#include <sys/stat.h>

#include <chrono>
#include <cstring>

#include <surfkit/files/image_file.h>
#include <surfkit/files/png_file.h>
#include <surfkit/platform/graphics.h>
#include <surfkit/view/failure.h>

namespace surfkit_command {

namespace {

using Clock = std::chrono::steady_clock;
using surfkit::WindowEvent;
using surfkit::WindowEventKind;

void say_problem(const std::string& message) { std::fprintf(stderr, "surfkit: show: %s\n", message.c_str()); }

bool exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

struct Loop {
  ShowSession& session;
  const DrawFrame& draw;
  long frames = 0;
  double last_ms = 0;
  bool changed = false;  // the view differs from the one last drawn
  bool quit = false;
  bool failed = false;
  bool dragging = false;
  int drag_x = 0, drag_y = 0;

  bool frame() {
    const auto start = Clock::now();
    const std::string problem = draw(session.view);
    last_ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    changed = false;
    if (!problem.empty()) {
      say_problem(problem);
      failed = quit = true;
      return false;
    }
    ++frames;
    if (session.frame_log) {
      std::fputs(frame_log_line(frames, session.view, last_ms).c_str(), session.frame_log);
      std::fflush(session.frame_log);
    }
    show_title();
    return true;
  }

  // What the title says for a while after a save, and until when.
  std::string notice;
  Clock::time_point notice_until{};

  void show_title() {
    surfkit::set_window_title(view_title(session.name, session.view, last_ms, notice).c_str());
  }

  // Milliseconds the next wait for an event may take: until the notice ends, or for ever.
  int wait_ms() const {
    if (notice.empty()) return -1;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(notice_until - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
  }

  // The notice taken down once its time is over.
  void expire_notice() {
    if (notice.empty() || Clock::now() < notice_until) return;
    notice.clear();
    show_title();
  }

  // NAME-N with N the first number for which none of the three files exists.
  std::string free_base() const {
    for (long n = 1;; ++n) {
      const std::string base = session.name + "-" + std::to_string(n);
      if (!exists(base + ".IMG") && !exists(base + ".png") && !exists(base + ".toml")) return base;
    }
  }

  // The picture shown and the view that made it.
  void save() {
    if (changed && !frame()) return;  // what is saved is what the window shows
    const std::string base = free_base();
    std::string saved;
    if (surfkit::save_image(base.c_str()) == 1)
      saved += " " + base + ".IMG";
    else
      say_problem(surfkit::failure_reason());
    if (surfkit::save_png((base + ".png").c_str(), 1) == 1)
      saved += " " + base + ".png";
    else
      say_problem(surfkit::failure_reason());
    const std::string toml = base + ".toml", text = view_file_text(session.view);
    std::FILE* f = std::fopen(toml.c_str(), "w");
    const bool written = f && std::fwrite(text.data(), 1, text.size(), f) == text.size();
    if (f && std::fclose(f) == 0 && written)
      saved += " " + toml;
    else
      say_problem("cannot write " + toml + ": " + std::strerror(errno));
    if (!saved.empty()) {
      std::printf("saved%s\n", saved.c_str());
      std::fflush(stdout);
      // Said in the window too, for someone who started it from a desktop.
      notice = "saved " + base;
      notice_until = Clock::now() + std::chrono::seconds(2);
      show_title();
    }
  }

  template <typename Change>
  void change(Change how) {
    const ShownView before = session.view;
    how(session.view);
    const ShownView& after = session.view;
    if (std::memcmp(before.direction, after.direction, sizeof after.direction) != 0 ||
        before.scale != after.scale || before.eye_distance != after.eye_distance || before.turned != after.turned)
      changed = true;
  }

  void turn(double azimuth, double elevation) {
    change([&](ShownView& v) { turn_view(v, azimuth, elevation); });
  }

  void key(int code) {
    switch (code) {
      case 'q': case surfkit::key_escape: quit = true; break;
      case 's': save(); break;
      case surfkit::key_left: turn(degrees_per_key, 0); break;
      case surfkit::key_right: turn(-degrees_per_key, 0); break;
      case surfkit::key_up: turn(0, -degrees_per_key); break;
      case surfkit::key_down: turn(0, degrees_per_key); break;
      case surfkit::key_plus: case '=': change([](ShownView& v) { zoom_view(v, 1); }); break;
      case surfkit::key_minus: change([](ShownView& v) { zoom_view(v, -1); }); break;
      case surfkit::key_page_up: change([](ShownView& v) { move_eye(v, -1); }); break;
      case surfkit::key_page_down: change([](ShownView& v) { move_eye(v, 1); }); break;
      case surfkit::key_home: case 'r': change([](ShownView& v) { restore_view(v); }); break;
      default: break;
    }
  }

  // Dragging right turns the scene to the right: the eye goes the other way.
  void motion(int x, int y, bool left_held) {
    if (left_held && dragging && (x != drag_x || y != drag_y))
      turn(-degrees_per_pixel * (x - drag_x), degrees_per_pixel * (y - drag_y));
    dragging = left_held;
    drag_x = x;
    drag_y = y;
  }

  void take(const WindowEvent& e) {
    switch (e.kind) {
      case WindowEventKind::key: key(e.key); break;
      case WindowEventKind::button_press:
        if (e.button == 1) motion(e.x, e.y, true);
        break;
      case WindowEventKind::button_release:
        if (e.button == 1) {
          motion(e.x, e.y, true);
          dragging = false;
        }
        break;
      case WindowEventKind::motion: motion(e.x, e.y, (e.buttons & 1) != 0); break;
      case WindowEventKind::wheel: change([&](ShownView& v) { zoom_view(v, e.wheel); }); break;
      case WindowEventKind::close: case WindowEventKind::no_window: quit = true; break;
      case WindowEventKind::resize: case WindowEventKind::none: break;
    }
  }
};

}  // namespace

std::string show_name(const std::string& scene_path) {
  std::string name = scene_path.substr(scene_path.find_last_of('/') + 1);
  name = name.substr(0, name.find('.'));
  return name.empty() ? "scene" : name;
}

int run_show(ShowSession& session, const DrawFrame& draw) {
  Loop loop{session, draw};
  if (!loop.frame()) return 1;
  WindowEvent event = surfkit::next_window_event(-1);
  if (event.kind == WindowEventKind::no_window) {
    surfkit::getch();  // headless, as twosurf: a key on the terminal or standard input
    return 0;
  }
  for (;;) {
    loop.take(event);
    // Everything that came while the last frame was drawn, before the next one.
    while (!loop.quit) {
      event = surfkit::next_window_event(0);
      if (event.kind == WindowEventKind::none) break;
      loop.take(event);
    }
    if (loop.quit) break;
    if (loop.changed) loop.frame();
    if (loop.quit) break;
    loop.expire_notice();
    event = surfkit::next_window_event(loop.wait_ms());
    while (event.kind == WindowEventKind::none) {  // the notice's time ran out before an event came
      loop.expire_notice();
      event = surfkit::next_window_event(loop.wait_ms());
    }
  }
  return loop.failed ? 1 : 0;
}

}  // namespace surfkit_command
