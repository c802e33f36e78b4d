// command_animate.cpp: surfkit animate SCENE.toml -o OUT.gif|.mp4|.webp: a
// turntable (or what the scene's [animation] says), with a progress bar on a
// terminal. The options are laid over the scene as animation.* overrides.
// SIGINT and SIGTERM end the run with nothing written, exit status 128 + the signal.
#include <surfkit/animate/animate.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "tools/common/command.h"

namespace surfkit_command {

namespace {

// Zero means no signal yet. The handler only stores the signal's number here, since little else is
// allowed inside a handler; stop_requested reads it while the animation runs, and run adds it to
// 128 for the exit status, so SIGINT (2) gives 130.
volatile std::sig_atomic_t stop_signal = 0;

void on_stop_signal(int signal) { stop_signal = signal; }

bool stop_requested(void*) { return stop_signal != 0; }

// "surfkit: [#####     ] 12/72 frames  9.8 fps  6 s left", redrawn in place
// at most ten times a second, cleared at the end.
class ProgressBar {
 public:
  explicit ProgressBar(bool shown) : shown_(shown) {}
  // Writes only if a bar was drawn, so a quiet run or a redirected stderr gets no escape codes.
  // The carriage return goes to column 0 and ESC [K erases to the end of the line.
  ~ProgressBar() {
    if (drawn_) std::fputs("\r\033[K", stderr);
  }
  // The progress callback is a plain function with a context pointer, so this static method leads
  // back to the object. self must be the ProgressBar that run put in progress_context.
  static void on_frame(int done, int total, void* self) { static_cast<ProgressBar*>(self)->draw(done, total); }

 private:
  void draw(int done, int total) {
    if (!shown_) return;
    const auto now = std::chrono::steady_clock::now();
    // The first call and the last frame get past this test whatever the time. With calls at 0, 40
    // and 120 ms, the one at 40 is dropped. last_ holds no real time until drawn_ is set, hence
    // the order of the tests.
    if (done < total && drawn_ && now - last_ < std::chrono::milliseconds(100)) return;
    last_ = now;
    const double seconds = std::chrono::duration<double>(now - start_).count();
    // An average since construction, not a momentary speed: 12 of 72 frames after 2 s is 6 fps,
    // and the 60 remaining frames give 10 s left.
    const double rate = seconds > 0 ? done / seconds : 0;
    constexpr int width = 30;
    char bar[width + 1];
    // Integer division rounds down: 12 of 72 frames fill 30 * 12 / 72 = 5 cells, and 71 of 72 fill
    // 29, so the bar is full only when done reaches total. total must not be 0.
    for (int i = 0; i < width; ++i) bar[i] = i < width * done / total ? '#' : ' ';
    bar[width] = '\0';
    std::fprintf(stderr, "\r\033[Ksurfkit: [%s] %d/%d frames  %.1f fps  %.0f s left", bar, done, total, rate,
                 rate > 0 ? (total - done) / rate : 0.0);
    std::fflush(stderr);
    drawn_ = true;
  }

  bool shown_;
  bool drawn_ = false;
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now(), last_;
};

// Most values stay text as typed, and an empty string means the option was not given. overrides
// then adds nothing for it, which leaves the scene's own setting in force.
struct Options {
  std::string scene, output;
  int frames = 0;  // 0: not given
  std::string fps, turn, elevation, zoom, size;
  std::vector<std::string> sweeps, sets;
  int threads = 0;
  std::string view;
  bool quiet = false, dither = false;
};

// Accepts text only if strtod consumes all of it and the result is finite, then rewrites it in
// plain decimal form: "+.5" becomes "0.5". Seventeen significant digits bring back the same
// double. out is untouched on failure.
bool number(const std::string& text, std::string& out) {
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  // Empty text needs its own test: strtod stops at once on the terminator, which would look like a
  // complete parse of 0.
  if (text.empty() || *end != '\0' || !std::isfinite(value)) return false;
  char written[64];
  std::snprintf(written, sizeof written, "%.17g", value);
  out = written;
  return true;
}

// "A:B" as the TOML array "[A, B]"; "" when it is not two numbers.
std::string range(const std::string& text) {
  // Splits at the first colon after the first character, so "-30:30" gives "[-30, 30]", while
  // "1:2:3" fails because "2:3" is not a number.
  const std::size_t colon = text.find(':', 1);
  std::string a, b;
  if (colon == std::string::npos || !number(text.substr(0, colon), a) || !number(text.substr(colon + 1), b)) return "";
  return "[" + a + ", " + b + "]";
}

// The options as animation.* overrides, after the user's own --set; "" or why not.
std::string overrides(const Options& o, std::vector<std::string>& out) {
  out = o.sets;
  std::string value;
  if (o.frames > 0) out.push_back("animation.frames=" + std::to_string(o.frames));
  if (!o.fps.empty()) {
    if (!number(o.fps, value)) return "--fps takes a number, not '" + o.fps + "'";
    out.push_back("animation.fps=" + value);
  }
  if (!o.turn.empty()) {
    if (!number(o.turn, value)) return "--turn takes degrees, not '" + o.turn + "'";
    out.push_back("animation.turn=" + value);
  }
  const std::pair<const char*, const std::string*> ranges[] = {{"elevation", &o.elevation}, {"zoom", &o.zoom}};
  for (const auto& [name, text] : ranges) {
    if (text->empty()) continue;
    value = range(*text);
    if (value.empty()) return std::string("--") + name + " takes A:B, two numbers, not '" + *text + "'";
    out.push_back(std::string("animation.") + name + "=" + value);
  }
  if (!o.size.empty()) {
    const std::size_t x = o.size.find('x');
    char* end = nullptr;
    const long w = x == std::string::npos ? 0 : std::strtol(o.size.c_str(), &end, 10);
    const bool w_ok = x != std::string::npos && end == o.size.c_str() + x;
    const long h = w_ok ? std::strtol(o.size.c_str() + x + 1, &end, 10) : 0;
    // w_ok is tested first because end is still null when there is no 'x'. "x480" passes w_ok with
    // a width of 0, and "640x" parses a height of 0, so the checks for positive values are what
    // reject them.
    if (!w_ok || *end != '\0' || w <= 0 || h <= 0) return "--size takes WxH, as in 640x480, not '" + o.size + "'";
    out.push_back("figure.size=[" + std::to_string(w) + ", " + std::to_string(h) + "]");
  }
  for (const std::string& sweep : o.sweeps) {
    const std::size_t equals = sweep.find('=');
    value = equals == std::string::npos ? "" : range(sweep.substr(equals + 1));
    // A missing '=' left value empty above, and '=' at position 0 means an empty name. "a=0:1"
    // passes and becomes animation.sweep.a=[0, 1].
    if (equals == 0 || value.empty()) return "--sweep takes NAME=A:B, not '" + sweep + "'";
    out.push_back("animation.sweep." + sweep.substr(0, equals) + "=" + value);
  }
  return "";
}

// Option, scene and format problems all return exit_usage before any drawing starts; a failure of
// the animation itself returns exit_failed. The scene file is read once, and the same text serves
// both loads here and animate_scene.
int run(const Options& options) {
  surfkit::AnimationSource source;
  source.name = options.scene;
  source.input.view_file = options.view;
  if (std::string problem = overrides(options, source.input.overrides); !problem.empty())
    return complain(exit_usage, problem);
  int error_number = 0;
  if (std::string problem = surfkit::read_scene_file(options.scene, source.text, error_number); !problem.empty())
    return complain(exit_usage, problem);
  surfkit::Scene scene;
  std::vector<std::string> errors;
  // A --sweep of a name the scene has no constant for, said of the option rather than of the override.
  if (!options.sweeps.empty() &&
      surfkit::load_scene_text(source.text, source.name, {options.sets, options.view}, scene, errors)) {
    // This trial load had only the user's --set and view, without the animation.* overrides. If it
    // fails, the check is skipped and the full load below does the reporting.
    for (const std::string& sweep : options.sweeps) {
      const std::string name = sweep.substr(0, sweep.find('='));
      std::string known;
      bool found = false;
      // Runs through all constants even after a match, because the error message lists every known
      // name.
      for (const surfkit::FormulaConstant& c : scene.constants) {
        found = found || c.name == name;
        known += (known.empty() ? "" : ", ") + c.name;
      }
      if (!found)
        return complain(exit_usage, "--sweep " + sweep + ": '" + name + "' is not a constant of [constants] (" +
                                        (known.empty() ? "it has none" : "known: " + known) + ")");
    }
  }
  // Drops what the trial load left, so the messages printed come from the load with all overrides.
  errors.clear();
  if (!surfkit::load_scene_text(source.text, source.name, source.input, scene, errors)) {
    for (const std::string& e : errors) complain(exit_usage, e);
    return exit_usage;
  }
  surfkit::AnimationFormat format{};
  if (!surfkit::animation_format_of(options.output, format))
    return complain(exit_usage, "'" + options.output + "': the output's name must end in .gif, .mp4 or .webp");
  if (!surfkit::animation_format_available(format))
    return complain(exit_usage, std::string("this surfkit was built without ") +
                                    surfkit::animation_format_name(format) + " (see surfkit animate --help)");

  // The handlers go in only now, so a signal during the checks above still has its previous
  // effect. The old actions are kept to be put back after the animation.
  struct sigaction action = {}, old_int = {}, old_term = {};
  action.sa_handler = on_stop_signal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, &old_int);
  sigaction(SIGTERM, &action, &old_term);
  surfkit::AnimateOptions animate;
  animate.output = options.output;
  animate.threads = options.threads;
  animate.dither = options.dither;
  animate.stop = stop_requested;
  ProgressBar bar(!options.quiet && isatty(STDERR_FILENO));
  animate.progress = ProgressBar::on_frame;
  animate.progress_context = &bar;
  const surfkit::Status status = surfkit::animate_scene(source, animate);
  sigaction(SIGINT, &old_int, nullptr);
  sigaction(SIGTERM, &old_term, nullptr);
  // Both conditions matter: a signal that comes too late to stop the animation leaves status good,
  // and the run counts as done.
  if (stop_signal != 0 && !status) return 128 + stop_signal;
  return status ? exit_done : complain(exit_failed, status.message());
}

// Run-time needs are gathered in a second string so that they follow the complete yes/no list
// instead of breaking it up.
std::string encoders_built() {
  std::string list;
  std::string loads;
  for (surfkit::AnimationFormat f :
       {surfkit::AnimationFormat::gif, surfkit::AnimationFormat::mp4, surfkit::AnimationFormat::webp}) {
    list += std::string(list.empty() ? "" : ", ") + surfkit::animation_format_name(f) +
            (surfkit::animation_format_available(f) ? " yes" : " no (not built)");
    if (surfkit::animation_format_available(f) && *surfkit::animation_format_loads(f))
      loads += std::string(".\n") + surfkit::animation_format_name(f) + " is built in but needs " +
               surfkit::animation_format_loads(f) + " at run time";
  }
  return list + loads;
}

}  // namespace

Subcommand add_animate_command(CLI::App& surfkit) {
  // CLI11 keeps references to these fields and fills them after this function has returned. The
  // shared pointer captured by the returned lambda keeps them alive until run reads them.
  auto options = std::make_shared<Options>();
  CLI::App* app = surfkit.add_subcommand(
      "animate", "Draw a scene turning (or as its [animation] says) into an animated GIF, MP4 or WebP");
  app->footer("Formats in this build: " + encoders_built() +
              ".\nA screen scene's GIF and WebP keep its 16 colours exactly; interrupted (SIGINT, SIGTERM), nothing "
              "is written and the exit status is 130 or 143.");
  app->add_option("scene", options->scene, "The scene file (TOML)")->required();
  app->add_option("-o,--output", options->output, "The animation: a name ending in .gif, .mp4 or .webp")->required();
  app->add_option("--frames", options->frames, "Frames (default 72)")
      ->check(CLI::Range(1, surfkit::max_animation_frames));
  app->add_option("--fps", options->fps, "Frames a second, 0.1 to 100 (default 24)");
  app->add_option("--turn", options->turn, "Degrees turned about world z over the animation (default 360)");
  app->add_option("--elevation", options->elevation,
                  "The view's elevation in degrees from A at the first frame to B at the last, A:B");
  app->add_option("--zoom", options->zoom, "The view's scale times A at the first frame to B at the last, A:B");
  app->add_option("--size", options->size, "A figure scene's frame size in pixels, WxH (default its [figure] size)");
  // One value per --sweep, with repeats collected. Without expected(1) a vector option would also
  // swallow the arguments after it, such as the scene's name in "--sweep a=0:1 scene.toml".
  app->add_option("--sweep", options->sweeps, "A constant of [constants] from A to B, NAME=A:B (repeatable)")
      ->expected(1)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
  add_set_option(app, options->sets);
  app->add_option("--threads", options->threads, "Frames drawn at once (default 0: every CPU the process may use)")
      ->check(thread_count());
  add_view_option(app, options->view);
  app->add_flag("--dither", options->dither, "A figure scene's GIF: error diffusion over its one palette");
  app->add_flag("-q,--quiet", options->quiet, "No progress bar");
  return {app, [options] { return run(*options); }};
}

}  // namespace surfkit_command
