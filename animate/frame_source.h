// frame_source.h: private to animate/: the scene of each frame, and the frames
// of a screen scene drawn in child processes.
#ifndef SURFKIT_ANIMATE_FRAME_SOURCE_H
#define SURFKIT_ANIMATE_FRAME_SOURCE_H

#include <surfkit/animate/encoder.h>

#include <cstdint>
#include <functional>

namespace surfkit {

// Frame `frame` of base: compiled again with the swept constants' values where
// there are sweeps, its view turned.
Status animation_frame_scene(const AnimationSource& source, const Scene& base, int frame, Scene& out);

// Takes each frame in order; a failure ends the drawing.
using FrameUse = std::function<Status(AnimationFrame& frame)>;

// Whether the scene's frames are figures (else the 640x480 screen), and their size.
bool animation_draws_figures(const Scene& scene);
void animation_figure_size(const Scene& scene, int& width, int& height);

// Draws a figure scene's frames on `threads` threads, as many at a time as
// their memory allows (each on its share of the threads), at most `ahead` frames
// drawn ahead of the one the use waits for for each drawn at once.
Status draw_figure_frames(const AnimationSource& source, const Scene& base, int threads, int ahead,
                          const AnimateOptions& options, const FrameUse& use);

// Draws a screen scene's frames in `workers` child processes, at most `window`
// frames drawn ahead of the one the use waits for.
class ScreenFrames {
 public:
  ScreenFrames() = default;
  ~ScreenFrames();  // ends the children, waiting for each to finish its frame
  ScreenFrames(const ScreenFrames&) = delete;
  ScreenFrames& operator=(const ScreenFrames&) = delete;

  // Starts the children: call before any thread of the process is started
  // for the animation (an encoder's), as they are forked. Where frames share
  // their curves it waits for the first child's frame 0 (options.stop ends the
  // wait, "stopped").
  Status start(const AnimationSource& source, const Scene& base, int workers, const AnimateOptions& options);
  Status run(int window, const AnimateOptions& options, const FrameUse& use);

 private:
  struct Worker {
    int pid = -1;
    int commands = -1;                // frame numbers to the child
    int results = -1;                 // its frames back
    int frame = -1;                   // the frame it draws, -1 when idle
    std::int32_t header[2] = {0, 0};  // ok, length
    std::size_t header_got = 0;
    std::vector<std::uint8_t> payload;
    std::size_t payload_got = 0;
  };
  Status fork_worker(const AnimationSource& source, const Scene& base, int first_threads);
  void stop_workers();
  std::vector<Worker> workers_;
  std::vector<unsigned char> shared_;  // the curves the first child traced, for the others
  int frames_ = 0;
};

}  // namespace surfkit

#endif
