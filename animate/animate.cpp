// animate.cpp: an animation from its scene to its file: the frames drawn in
// parallel and encoded in order, the file named only once complete.
#include <surfkit/animate/animate.h>
#include <surfkit/animate/frame_source.h>
#include <surfkit/files/safe_save.h>
#include <surfkit/platform/graphics.h>
#include <surfkit/platform/workers.h>

#include <pthread.h>
#include <signal.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <thread>

namespace surfkit {

namespace {

// How many frames may wait drawn, or be drawn, for each drawing at once.
constexpr int frames_ahead_per_worker = 2;

std::unique_ptr<FrameEncoder> make_encoder(AnimationFormat format, const EncoderSetup& setup, Status& status) {
  switch (format) {
    case AnimationFormat::gif:
      return make_gif_encoder(setup, status);
    case AnimationFormat::mp4:
      return make_mp4_encoder(setup, status);
    case AnimationFormat::webp:
      return make_webp_encoder(setup, status);
  }
  status = Status::failure("unknown format");
  return nullptr;
}

}  // namespace

Status animate_scene(const AnimationSource& source, const AnimateOptions& options) {
  AnimationFormat format{};
  if (!animation_format_of(options.output, format))
    return Status::failure("'" + options.output + "': an animation's name ends in .gif, .mp4 or .webp");
  if (!animation_format_available(format))
    return Status::failure(std::string("this surfkit was built without ") + animation_format_name(format) +
                           " (its library was not found)");
  if (options.threads < 0 || options.threads > render_thread_limit)
    return Status::failure("threads must be from 0 to " + std::to_string(render_thread_limit));
  Scene base;
  std::vector<std::string> errors;
  if (!load_scene_text(source.text, source.name, source.input, base, errors))
    return Status::failure(errors.empty() ? source.name + ": cannot be read" : errors.front());
  if (Status usable = check_output_file(options.output); !usable) return usable;
  // Frame 0 first: a scene that cannot be drawn fails here, before any file or process.
  Scene first;
  if (Status s = animation_frame_scene(source, base, 0, first); !s) return s;
  RenderOptions private_drawing;
  private_drawing.private_files = true;
  if (Status usable = check_scene_outputs(first, private_drawing); !usable) return usable;

  const int frames = base.animation.frames;
  const int threads = options.threads > 0 ? options.threads : hardware_threads();
  const int workers = std::max(1, std::min(threads, frames));
  const bool figure = animation_draws_figures(first);
  // Forked before the output is opened and before any encoder starts a thread.
  ScreenFrames screen;
  if (!figure) {
    if (Status s = screen.start(source, base, workers, options); !s) return s;
  }

  SafeSave save;
  FileStream* out = safe_save_begin(options.output.c_str(), save);
  if (!out) return Status::failure("cannot write '" + options.output + "': " + std::strerror(errno));
  EncoderSetup setup;
  setup.width = frame_width;
  setup.height = frame_height;
  if (figure) animation_figure_size(first, setup.width, setup.height);
  setup.indexed = !figure;
  setup.frames = frames;
  setup.fps = static_cast<double>(base.animation.fps);
  setup.dither = options.dither;
  setup.threads = threads;
  setup.out = out;
  // The encoder starts (FFmpeg's libraries load, x264 sets up) while the
  // first frames are drawn; the first frame waits for it. It takes no signal,
  // nor do the threads it starts: SIGINT and SIGTERM reach the thread that stops the run.
  Status status, encoder_status;
  std::unique_ptr<FrameEncoder> encoder;
  std::thread starting;
  {
    sigset_t all, before;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &before);
    starting = std::thread([&] { encoder = make_encoder(format, setup, encoder_status); });
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
  }
  int done = 0;
  const FrameUse use = [&](AnimationFrame& frame) {
    if (starting.joinable()) starting.join();
    if (!encoder) return encoder_status;
    Status s = encoder->add(frame);
    if (s && options.progress) options.progress(++done, frames, options.progress_context);
    return s;
  };
  status = figure ? draw_figure_frames(source, base, threads, frames_ahead_per_worker, options, use)
                  : screen.run(frames_ahead_per_worker * workers, options, use);
  if (starting.joinable()) starting.join();
  if (status && !encoder) status = encoder_status;
  if (status) status = encoder->finish();
  encoder.reset();
  if (status && options.stop && options.stop(options.stop_context)) status = Status::failure("stopped");
  if (!status) {
    safe_save_abort(save);
    return status;
  }
  if (safe_save_commit(save) != 1)
    return Status::failure("cannot write '" + options.output + "': " + std::strerror(errno));
  return {};
}

}  // namespace surfkit
