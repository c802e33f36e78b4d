// show_loop.cpp: the interactive show's event loop, its frames and its saves.
#include "tools/show/show_loop.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

#include <surfkit/platform/graphics.h>

namespace surfkit_command {

namespace {

using Clock = std::chrono::steady_clock;
using surfkit::WindowEvent;
using surfkit::WindowEventKind;

// How often the event thread looks whether a full frame drawn off it is done.
constexpr int full_poll_ms = 5;

bool exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

struct Loop {
  ShowSession& session;
  const ShowPicture& picture;
  long frames = 0;
  double last_ms = 0;
  bool changed = false;  // the view (or the window's size) differs from the one last drawn
  bool quit = false;
  bool failed = false;
  bool dragging = false;
  int drag_x = 0, drag_y = 0;
  int drawn_width = 0, drawn_height = 0;  // a picture that follows the window: the size last drawn
  bool draft_shown = false;               // the frame shown is a draft: the full one is due at rest_until
  Clock::time_point rest_until{};

  bool live = false;          // the picture's full frames are drawn off the event thread
  bool full_pending = false;  // one is being drawn there: full_started is when it was asked for
  Clock::time_point full_started{};

  bool frame(FrameQuality quality) {
    give_up_full();
    const auto start = Clock::now();
    const DrawnFrame drawn = picture.draw(session.view, quality);
    return shown(drawn, quality, start);
  }

  // A frame drawn, asked for at start: shown in the window by the picture.
  bool shown(const DrawnFrame& drawn, FrameQuality quality, Clock::time_point start) {
    const auto end = Clock::now();
    last_ms = std::chrono::duration<double, std::milli>(end - start).count();
    changed = false;
    if (!drawn.problem.empty()) return fail(drawn.problem);
    drawn_width = drawn.width;
    drawn_height = drawn.height;
    draft_shown = quality == FrameQuality::draft && drawn.draft;
    rest_until = end + std::chrono::milliseconds(rest_ms);
    ++frames;
    if (session.frame_log) {
      std::fputs(frame_log_line(frames, session.view, last_ms, drawn.width, drawn.height, drawn.samples).c_str(),
                 session.frame_log);
      std::fflush(session.frame_log);
    }
    show_title();
    return true;
  }

  bool fail(const std::string& problem) {
    say_show_problem(problem);
    failed = quit = true;
    return false;
  }

  // The full frame of the view shown: begun off the event thread where the
  // picture draws it there, else drawn now.
  bool begin_full() {
    if (!live) return frame(FrameQuality::full);
    if (std::string problem = picture.start_full(session.view); !problem.empty()) return fail(problem);
    full_pending = true;
    full_started = Clock::now();
    return true;
  }

  void give_up_full() {
    if (!full_pending) return;
    picture.stop_full();
    full_pending = false;
  }

  // While no event comes: the full frame shown once drawn, or begun once due.
  bool idle() {
    if (full_pending) {
      DrawnFrame drawn;
      if (!picture.full_done(drawn)) return true;
      full_pending = false;
      return shown(drawn, FrameQuality::full, full_started);
    }
    return !full_due() || begin_full();
  }

  // A change of view is drawn as a draft where the picture makes them.
  void draw_change() { frame(picture.follows_window ? FrameQuality::draft : FrameQuality::full); }

  bool full_due() const { return draft_shown && !full_pending && Clock::now() >= rest_until; }

  // What the title says for a while after a save, and until when.
  std::string notice{};
  Clock::time_point notice_until{};

  void show_title() {
    surfkit::set_window_title(view_title(session.name, session.view, last_ms, notice).c_str());
  }

  // Milliseconds the next wait for an event may take: until the notice ends or
  // the full frame is due or may be done, or for ever.
  int wait_ms() const {
    auto until = [](Clock::time_point t) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(t - Clock::now()).count();
      return left > 0 ? static_cast<int>(left) : 0;
    };
    int ms = notice.empty() ? -1 : until(notice_until);
    if (draft_shown && !full_pending) ms = ms < 0 ? until(rest_until) : std::min(ms, until(rest_until));
    if (full_pending) ms = ms < 0 ? full_poll_ms : std::min(ms, full_poll_ms);
    return ms;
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

  // The picture shown and the view that made it; a draft is first drawn in full.
  void save() {
    if ((changed || draft_shown || full_pending) && !frame(FrameQuality::full)) return;  // what is saved is what the window shows
    const std::string base = free_base();
    const std::string saved = picture.save(base, session.view);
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
      case surfkit::key_plus: case '=': zoom(1); break;
      case surfkit::key_minus: zoom(-1); break;
      case surfkit::key_page_up: change([](ShownView& v) { move_eye(v, -1); }); break;
      case surfkit::key_page_down: change([](ShownView& v) { move_eye(v, 1); }); break;
      case surfkit::key_home: case 'r': change([](ShownView& v) { restore_view(v); }); break;
      default: break;
    }
  }

  // A fitted picture's first zoom step starts from the scale it is fitted to.
  void zoom(int steps) {
    change([&](ShownView& v) {
      if (v.fitted && v.zoom_steps == 0 && picture.fitted_scale) {
        v.scene_scale = picture.fitted_scale();
        v.scale = v.scene_scale;
      }
      zoom_view(v, steps);
    });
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
      case WindowEventKind::wheel: zoom(e.wheel); break;
      case WindowEventKind::close: case WindowEventKind::no_window: quit = true; break;
      case WindowEventKind::resize:
        if (picture.follows_window && (e.width != drawn_width || e.height != drawn_height)) changed = true;
        break;
      case WindowEventKind::none: break;
    }
  }
};

}  // namespace

std::string show_name(const std::string& scene_path) {
  std::string name = scene_path.substr(scene_path.find_last_of('/') + 1);
  name = name.substr(0, name.find('.'));
  return name.empty() ? "scene" : name;
}

void say_show_problem(const std::string& message) { std::fprintf(stderr, "surfkit: show: %s\n", message.c_str()); }

std::string save_show_text(const std::string& path, const std::string& text) {
  std::FILE* f = std::fopen(path.c_str(), "w");
  const bool written = f && std::fwrite(text.data(), 1, text.size(), f) == text.size();
  if (f && std::fclose(f) == 0 && written) return " " + path;
  say_show_problem("cannot write " + path + ": " + std::strerror(errno));
  return "";
}

int run_show(ShowSession& session, const ShowPicture& picture) {
  Loop loop{session, picture};
  loop.live = picture.start_full && surfkit::window_shown();
  if (!loop.begin_full()) return 1;
  WindowEvent event = surfkit::next_window_event(loop.live ? loop.wait_ms() : -1);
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
    if (loop.changed) loop.draw_change();
    if (loop.quit) break;
    loop.expire_notice();
    event = surfkit::next_window_event(loop.wait_ms());
    // No event within the wait: the notice's time ran out, the view rested, or
    // the full frame may be done.
    while (event.kind == WindowEventKind::none) {
      loop.expire_notice();
      if (!loop.idle()) break;
      event = surfkit::next_window_event(loop.wait_ms());
    }
    if (loop.quit) break;
  }
  loop.give_up_full();
  return loop.failed ? 1 : 0;
}

}  // namespace surfkit_command
