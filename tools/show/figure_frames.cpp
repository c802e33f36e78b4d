// figure_frames.cpp: the show's figure frames over one world, and their worker.
#include "tools/show/figure_frames.h"

#include <utility>

namespace surfkit_command {

// Each step runs only while the status is good, so the first failure is the one returned. The
// camera scale is copied in every case.
DrawnFigure draw_figure_frame(const surfkit::Scene& scene, const surfkit::FigureWorld& world,
                              const surfkit::FigureView& view) {
  DrawnFigure drawn;
  surfkit::FigureModel model;
  drawn.status = surfkit::build_figure_model(scene, view, world, model);
  // Catches a stop that came while the model was being built, and so skips the rendering.
  if (drawn.status && view.stop.stop_requested()) drawn.status = surfkit::figure_stopped();
  if (drawn.status) drawn.status = surfkit::render_figure_model(model, view.threads, drawn.image, view.stop);
  drawn.camera_scale = model.camera.scale;
  return drawn;
}

// The thread enters run() at once, so the members it uses must be initialized before thread_.
FigureFrameWorker::FigureFrameWorker(const surfkit::Scene& scene, const surfkit::FigureWorld& world)
    : scene_(scene), world_(world), thread_([this] { run(); }) {}

FigureFrameWorker::~FigureFrameWorker() {
  {
    std::lock_guard<std::mutex> hold(lock_);
    closing_ = true;
    drawing_.request_stop();
  }
  asked_.notify_one();
  thread_.join();
}

void FigureFrameWorker::start(const surfkit::FigureView& view) {
  {
    std::lock_guard<std::mutex> hold(lock_);
    // A new number disowns the frame being drawn, even if it finishes despite the stop request.
    ++requests_;
    drawing_.request_stop();
    // Replaces a view not yet begun: ask for A, B and C while A is being drawn, and B is skipped.
    waiting_ = view;
    done_.reset();
  }
  asked_.notify_one();
}

// Returns without waiting for the drawing to end; the thread stays ready for another start.
void FigureFrameWorker::stop() {
  std::lock_guard<std::mutex> hold(lock_);
  ++requests_;
  drawing_.request_stop();
  waiting_.reset();
  done_.reset();
}

// Does not wait for a frame, and hands each one out once.
bool FigureFrameWorker::take(DrawnFigure& out) {
  std::lock_guard<std::mutex> hold(lock_);
  if (!done_) return false;
  out = std::move(*done_);
  done_.reset();
  return true;
}

void FigureFrameWorker::run() {
  std::unique_lock<std::mutex> hold(lock_);
  for (;;) {
    asked_.wait(hold, [this] { return closing_ || waiting_; });
    if (closing_) return;
    surfkit::FigureView view = std::move(*waiting_);
    waiting_.reset();
    // A stop source stays stopped once asked, so each frame needs a fresh one.
    drawing_ = std::stop_source();
    view.stop = drawing_.get_token();
    const long request = requests_;
    // Unlocked while drawing, so start, stop and take need not wait for a whole frame.
    hold.unlock();
    DrawnFigure drawn = draw_figure_frame(scene_, world_, view);
    hold.lock();
    // A frame given up or asked for again meanwhile is nobody's.
    if (request == requests_ && !view.stop.stop_requested()) done_ = std::move(drawn);
  }
}

}  // namespace surfkit_command
