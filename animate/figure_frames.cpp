// figure_frames.cpp: a figure scene's frames, drawn by render_figure (which
// keeps no process-wide state) on threads of this process, each frame on one
// thread unless there are fewer frames than threads, or fewer than threads may
// be drawn at once for their memory (then each frame on several): frame 0's
// model, built first, says how much a frame takes.
//
// Without sweeps the frames differ in their view alone: the surfaces' grids and
// the searched curves (figure_world.h) are made once and read by every frame.
//
// A turntable keeps frame 0's framing: a scene fitted to its box is fitted
// once, at frame 0, and every frame takes that scale and that pixel for the
// world origin, so the picture neither breathes nor wanders as it turns.
#include <pthread.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

#include <surfkit/animate/frame_plan.h>
#include <surfkit/animate/frame_source.h>
#include <surfkit/figure/figure.h>

namespace surfkit {

namespace {

constexpr auto wait_interval = std::chrono::milliseconds(50);

// The view of frame `frame` over its scene: the turned direction, and the
// scale and origin of frame 0's framing.
FigureView frame_figure_view(const Scene& base, const Scene& scene, int frame, const Camera& first, int height,
                             int threads_per_frame) {
  FigureView v;
  v.threads = threads_per_frame;
  const SceneAnimation& a = base.animation;
  if (frame == 0 && !a.has_elevation && !a.has_zoom) return v;  // the scene's own picture, as render draws it
  const Real zoom = a.has_zoom ? a.zoom_from + (a.zoom_to - a.zoom_from) * animation_range_fraction(a, frame) : 1;
  v.view.has_direction = true;
  v.view.direction = scene.view.direction;  // already turned (animation_frame_scene)
  v.view.has_scale = true;
  if (scene.figure.fit) {
    v.view.scale = first.scale * 480 / height * zoom;
    v.has_center = true;
    v.center_x = static_cast<double>(first.screen_cx);
    v.center_y = static_cast<double>(first.screen_cy);
  } else {
    v.view.scale = base.view.scale * zoom;
  }
  return v;
}

// A frame being drawn takes about this many bytes a pixel (its RGB and the
// rasteriser's buffers), and its model about this many times over (the model and
// the rasteriser's triangles and segments made from it): measured with massif on
// the sphere at 1280 x 960 and twosurf's meshes at 640 x 480. Frames in flight,
// each with the frames waiting drawn for it, hold about frame_memory_budget.
constexpr double drawing_bytes_per_pixel = 9;
constexpr double model_copies = 2.5;
constexpr double frame_memory_budget = 160.0 * 1024 * 1024;

double model_bytes(const FigureModel& m) {
  double bytes = static_cast<double>(m.triangles.size() * sizeof(FigureTriangle) + m.points.size() * sizeof(FigurePoint));
  for (const FigureLine& line : m.lines) bytes += static_cast<double>(line.points.size() * sizeof(FigureVertex));
  return bytes;
}

// Frames drawn at once: one a thread, as many as the budget holds for frames
// like the first, `ahead` of them waiting drawn for each.
int frames_at_once(const FigureModel& first, int workers, int ahead) {
  const double pixels = static_cast<double>(first.width) * first.height;
  const double frame = drawing_bytes_per_pixel * pixels + model_copies * model_bytes(first) + ahead * 3 * pixels;
  return std::clamp(static_cast<int>(frame_memory_budget / frame), 1, workers);
}

}  // namespace

bool animation_draws_figures(const Scene& scene) { return scene.output.renderer == SceneRenderer::figure; }

void animation_figure_size(const Scene& scene, int& width, int& height) {
  const FigureFrame f = figure_frame(scene, FigureView{});
  width = f.width;
  height = f.height;
}

Status draw_figure_frames(const AnimationSource& source, const Scene& base, int threads, int ahead,
                          const AnimateOptions& options, const FrameUse& use) {
  const int frames = base.animation.frames;
  Scene first_scene;
  if (Status s = animation_frame_scene(source, base, 0, first_scene); !s) return s;
  const FigureFrame size = figure_frame(first_scene, FigureView{});
  FigureWorld world;
  if (base.animation.sweeps.empty()) world = build_figure_world(first_scene, threads);
  const Camera first = figure_camera(first_scene, FigureView{}, size.width, size.height);
  // Frame 0's model, built here on every thread, tells how many frames fit in
  // memory at once; the worker that takes frame 0 draws it.
  FigureModel first_model;
  {
    const FigureView view = frame_figure_view(base, first_scene, 0, first, size.height, threads);
    if (Status s = world.parts ? build_figure_model(first_scene, view, world, first_model)
                               : build_figure_model(first_scene, view, first_model);
        !s)
      return s;
  }
  const int workers = frames_at_once(first_model, std::max(1, std::min(threads, frames)), ahead);
  const int window = ahead * workers;

  std::mutex mutex;
  std::condition_variable changed;
  std::map<int, AnimationFrame> ready;
  int next_start = 0, next_use = 0;
  bool quit = false;
  Status failure;

  // Worker i draws each of its frames on its share of the threads.
  auto work = [&](int threads_per_frame) {
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
      changed.wait(lock, [&] { return quit || (next_start < frames && next_start < next_use + window); });
      if (quit) return;
      const int frame = next_start++;
      lock.unlock();
      Scene scene;
      Status s;
      RgbImage image;
      if (frame == 0) {
        s = render_figure_model(first_model, threads_per_frame, image);
        first_model = FigureModel{};  // only this worker draws frame 0
      } else if ((s = animation_frame_scene(source, base, frame, scene))) {
        const FigureView view = frame_figure_view(base, scene, frame, first, size.height, threads_per_frame);
        s = world.parts ? render_figure(scene, view, world, image) : render_figure(scene, view, image);
      }
      lock.lock();
      if (!s) {
        if (failure.ok()) failure = s;
        quit = true;
      } else {
        AnimationFrame& f = ready[frame];
        f.width = image.width;
        f.height = image.height;
        f.indexed = false;
        f.pixels = std::move(image.rgb);
      }
      changed.notify_all();
    }
  };

  // The workers take no signal: SIGINT and SIGTERM reach the thread that stops the run.
  sigset_t all, before;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, &before);
  std::vector<std::thread> pool;
  for (int i = 0; i < workers; ++i) pool.emplace_back(work, std::max(1, threads / workers + (i < threads % workers)));
  pthread_sigmask(SIG_SETMASK, &before, nullptr);

  Status status;
  {
    std::unique_lock<std::mutex> lock(mutex);
    while (next_use < frames) {
      if (options.stop && options.stop(options.stop_context)) {
        status = Status::failure("stopped");
        break;
      }
      if (!failure.ok()) {
        status = failure;
        break;
      }
      auto it = ready.find(next_use);
      if (it == ready.end()) {
        changed.wait_for(lock, wait_interval);
        continue;
      }
      AnimationFrame frame = std::move(it->second);
      ready.erase(it);
      lock.unlock();
      status = use(frame);
      lock.lock();
      if (!status) break;
      ++next_use;
      changed.notify_all();
    }
    quit = true;
    changed.notify_all();
  }
  for (std::thread& t : pool) t.join();
  return status;
}

}  // namespace surfkit
