// figure_frames.h: a figure scene's frames in surfkit show, each drawn over the
// scene's world (built once for every view), and the full frames drawn on a
// thread of their own so that the event thread stays free for drafts and input:
// a newer view, or the window's closing, stops the frame being drawn at its next
// tile. The figure renderer reads no process-wide state, so a frame may be drawn
// on any thread; the window itself is touched only by the event thread.
#ifndef SURFKIT_TOOLS_SHOW_FIGURE_FRAMES_H
#define SURFKIT_TOOLS_SHOW_FIGURE_FRAMES_H

#include <condition_variable>
#include <mutex>
#include <optional>
#include <stop_token>
#include <thread>

#include <surfkit/figure/figure.h>
#include <surfkit/figure/figure_world.h>

namespace surfkit_command {

// A frame drawn: its pixels, and the scale its camera took (a fitted one's).
struct DrawnFigure {
  surfkit::Status status;
  surfkit::RgbImage image;
  surfkit::Real camera_scale = 0;
};

// The frame of view over world, the same bytes as render_figure(scene, view).
DrawnFigure draw_figure_frame(const surfkit::Scene& scene, const surfkit::FigureWorld& world,
                              const surfkit::FigureView& view);

// One worker thread drawing the last frame asked for. The scene and the world
// must outlive it, unchanged.
class FigureFrameWorker {
 public:
  FigureFrameWorker(const surfkit::Scene& scene, const surfkit::FigureWorld& world);
  FigureFrameWorker(const FigureFrameWorker&) = delete;
  FigureFrameWorker& operator=(const FigureFrameWorker&) = delete;
  ~FigureFrameWorker();  // stops the frame being drawn and waits for the thread

  // Draws view (its stop token replaced by the worker's own), giving up the
  // frame asked for before, drawn or not.
  void start(const surfkit::FigureView& view);
  // Gives up the frame asked for last.
  void stop();
  // The frame asked for last, once it is drawn; false until then (and after it
  // was taken, or given up).
  bool take(DrawnFigure& out);

 private:
  void run();

  const surfkit::Scene& scene_;
  const surfkit::FigureWorld& world_;
  std::mutex lock_;
  std::condition_variable asked_;
  std::optional<surfkit::FigureView> waiting_;  // asked for, not yet begun
  std::stop_source drawing_;                    // of the frame being drawn
  std::optional<DrawnFigure> done_;             // drawn for the last request, not yet taken
  long requests_ = 0;                           // counts start and stop calls
  bool closing_ = false;
  std::thread thread_;  // last: it starts once everything above is made
};

}  // namespace surfkit_command

#endif
