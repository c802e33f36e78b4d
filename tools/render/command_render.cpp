// command_render.cpp: surfkit render SCENE.toml: the scene drawn headless, its
// named files written in the current directory, and a PNG where asked for.
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>

#include <surfkit/figure/figure.h>
#include <surfkit/vector/vector_figure.h>
#include <surfkit/platform/graphics.h>
#include "tools/common/command.h"

namespace surfkit_command {

namespace {

// How long a render runs before its progress line appears.
constexpr auto progress_delay = std::chrono::seconds(1);

// Once a second after the first, "surfkit: drawing layer I of N" on a terminal's
// standard error, on one line that is cleared at the end.
class ProgressLine {
 public:
  // With standard error going to a file or pipe no thread is started, and the escape codes never
  // reach it.
  ProgressLine() {
    if (isatty(STDERR_FILENO)) ticker_ = std::thread([this] { tick(); });
  }
  ~ProgressLine() {
    // Not joinable means the constructor started no thread, so there is nothing to stop or clear.
    if (!ticker_.joinable()) return;
    {
      // done_ changes under the mutex so that tick cannot test it, miss the change and then sleep
      // through the notify. The inner block frees the mutex before join, because tick must take it
      // again to leave its wait.
      std::lock_guard<std::mutex> lock(mutex_);
      done_ = true;
    }
    wake_.notify_one();
    ticker_.join();
    // Read without the lock, which is sound because join has already ended the only thread that
    // writes shown_. A render that finished within the delay printed nothing, so nothing is
    // erased.
    if (shown_) std::fputs("\r\033[K", stderr);
  }
  // Static so that it fits a plain callback pointer; self is the object run puts in
  // progress_context. It writes only atomics, so drawing never waits for the mutex that tick holds
  // while it prints.
  static void on_layer(int layer, int count, void* self) {
    auto* line = static_cast<ProgressLine*>(self);
    line->layer_ = layer;
    line->count_ = count;
  }

 private:
  void tick() {
    std::unique_lock<std::mutex> lock(mutex_);
    // True means done_ was set within the first second: a quick render ends here without printing
    // anything.
    if (wake_.wait_for(lock, progress_delay, [this] { return done_; })) return;
    // Moved back by the delay already waited, so the seconds count from about when the thread
    // began: the first line shows 1 s, not 0.
    const auto start = std::chrono::steady_clock::now() - progress_delay;
    do {
      const auto seconds =
          std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start).count();
      // The carriage return and erase code redraw the same line each time. Layers are counted from
      // 0, so layer 0 of 5 prints as "1 of 5".
      std::fprintf(stderr, "\r\033[Ksurfkit: drawing layer %d of %d (%lld s)", layer_.load() + 1, count_.load(),
                   static_cast<long long>(seconds));
      std::fflush(stderr);
      shown_ = true;
    } while (!wake_.wait_for(lock, std::chrono::seconds(1), [this] { return done_; }));
  }

  // Started in the constructor's body, not in the initializers, so the members declared below it
  // are ready before tick uses them.
  std::thread ticker_;
  std::mutex mutex_;
  std::condition_variable wake_;
  // Guarded by mutex_; it is the condition both waits in tick test, so a spurious wakeup does not
  // end the thread.
  bool done_ = false;
  bool shown_ = false;
  std::atomic<int> layer_{0}, count_{0};
};

struct Options {
  std::string scene;
  std::string png;
  int scale = 0;  // 0: not given
  std::vector<std::string> sets;
  int threads = 0;
  std::string view;
  std::string size;  // "WxH" for a figure; "" for the scene's
  bool quiet = false;
};

// Has the shape of render's curve_report callback, and run_figure calls it directly too. The
// status complain returns is ignored, as these lines are reports, not failures.
void report_curve(const std::string& line, void*) { complain(exit_done, line); }

// A figure scene: drawn by the figure renderer, its PNG the figure, or an SVG
// or PDF of it where the output name ends so.
int run_figure(const Options& options, surfkit::Scene& scene) {
  surfkit::FigureView view;
  view.threads = options.threads;
  if (!options.size.empty() && !parse_figure_size(options.size, view.width, view.height))
    return complain(exit_usage, "--size must be WIDTHxHEIGHT, each from 16 to 8192, not '" + options.size + "'");
  // Zero can only mean the option was absent, since its range check begins at 1.
  if (options.scale != 0) return complain(exit_usage, "--scale enlarges the screen's pixels; a figure takes --size");
  if (!scene.output.png.empty())
    if (surfkit::Status usable = surfkit::check_output_file(scene.output.png, true); !usable)
      return complain(exit_usage, usable.message());
  // The model is built once and serves both outputs: the vector writer takes it directly, the PNG
  // path renders it to pixels first.
  surfkit::FigureModel model;
  if (surfkit::Status s = surfkit::build_figure_model(scene, view, model); !s) return complain(exit_failed, s.message());
  if (!options.quiet)
    for (const std::string& line : model.curve_reports)
      if (!line.empty()) report_curve(line, nullptr);
  // A name ending in .svg or .pdf asks for the vector figure.
  if (surfkit::VectorFormat format; surfkit::vector_format_of_path(scene.output.png, format)) {
    std::vector<unsigned char> bytes;
    surfkit::Status saved = surfkit::write_vector_figure(model, format, scene.figure.vector_detail, bytes);
    if (saved) saved = surfkit::save_figure_bytes(bytes, scene.output.png);
    return saved ? exit_done : complain(exit_failed, saved.message());
  }
  surfkit::RgbImage image;
  if (surfkit::Status s = surfkit::render_figure_model(model, view.threads, image); !s)
    return complain(exit_failed, s.message());
  // With no output name the figure has still been rendered, so a scene that cannot be drawn fails
  // even when nothing is saved.
  if (scene.output.png.empty()) return exit_done;
  surfkit::Status saved = surfkit::save_figure_png(image, scene.output.png);
  return saved ? exit_done : complain(exit_failed, saved.message());
}

int run(const Options& options) {
  surfkit::Scene scene;
  if (const int status = load_scene_for_command(options.scene, {options.sets, options.view}, scene)) return status;
  // Done before the renderer is chosen, because run_figure, the --scale test and the output check
  // all read the name from the scene.
  if (!options.png.empty()) scene.output.png = options.png;
  if (scene.output.renderer == surfkit::SceneRenderer::figure) return run_figure(options, scene);
  if (!options.size.empty()) return complain(exit_usage, "--size sizes a figure; this scene draws the screen");
  if (options.scale != 0) {
    if (scene.output.png.empty())
      return complain(exit_usage, "--scale sizes a PNG, and there is none: give -o FILE.png or [output] png");
    scene.output.png_scale = options.scale;
  }
  surfkit::RenderOptions render;
  render.threads = options.threads;
  render.inputs = {{options.scene, "the scene file"}};
  if (!options.view.empty()) render.inputs.push_back({options.view, "the view file"});
  if (surfkit::Status usable = surfkit::check_scene_outputs(scene, render); !usable)
    return complain(exit_usage, usable.message());

  start_graphics(false);
  surfkit::Status drawn;
  {
    // Lives in its own block so that its destructor stops the thread and clears the line before
    // closegraph and before any error message is printed.
    ProgressLine progress;
    render.progress = ProgressLine::on_layer;
    render.progress_context = &progress;
    if (!options.quiet) render.curve_report = report_curve;
    drawn = surfkit::render_scene(scene, render);
  }
  surfkit::closegraph();
  return drawn ? exit_done : complain(exit_failed, drawn.message());
}

}  // namespace

Subcommand add_render_command(CLI::App& surfkit) {
  // Shared because the parser writes into these fields and the returned action reads them after
  // this function has ended; the action's copy of the pointer keeps them alive.
  auto options = std::make_shared<Options>();
  CLI::App* app = surfkit.add_subcommand(
      "render", "Draw a scene headless and write the files it names, relative to the current directory");
  app->add_option("scene", options->scene, "The scene file (TOML)")->required();
  app->add_option("-o,--output", options->png,
                  "Also write the picture as this PNG (a figure scene: or as SVG or PDF, by the name's .svg or .pdf)");
  app->add_option("--scale", options->scale,
                  "Enlarge each pixel of the PNG to N x N (1 to " + std::to_string(surfkit::png_scale_limit) + ")")
      ->check(CLI::Range(1, surfkit::png_scale_limit));
  add_set_option(app, options->sets);
  app->add_option("--threads", options->threads, "Worker threads (default 0: every CPU the process may use)")
      ->check(thread_count());
  add_view_option(app, options->view);
  app->add_option("--size", options->size, "A figure's size as WIDTHxHEIGHT (16 to 8192 each)");
  app->add_flag("-q,--quiet", options->quiet, "Print no account of the intersection layers on standard error");
  return {app, [options] { return run(*options); }};
}

}  // namespace surfkit_command
