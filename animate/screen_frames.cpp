// screen_frames.cpp: a screen scene's frames, each drawn by render_scene in one
// of a few child processes (the toolkit's screen and view are process-wide),
// which send back the 640x480 colour numbers through a pipe.
//
// A child ignores SIGINT and SIGTERM and ends when its command pipe closes,
// after the frame it is drawing: so an interrupted animation leaves none of the
// children's private patch files behind.
#include <poll.h>
#include <surfkit/animate/frame_plan.h>
#include <surfkit/animate/frame_source.h>
#include <surfkit/platform/graphics.h>
#include <surfkit/scene/scene_reuse.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>

namespace surfkit {

namespace {

// Draws an animation's frames in parallel in forked children and hands them to the caller in frame
// order. start() forks the workers, run() sends frame numbers down their command pipes and gathers
// the answers from their result pipes, and stop_workers() closes the pipes and reaps the children.
// A child loops in child_main, answering a frame number with a header and then pixels or an error
// message. When curves can be shared, the first child draws frame 0 during start(), and its packed
// curves reach the later children through the memory they inherit at fork. Frames that finish
// early wait in a map in run() until their turn.
constexpr int screen_bytes = frame_width * frame_height;
// Bounds how long a stop request can go unnoticed while the parent waits on a silent child.
constexpr int poll_interval_ms = 50;

// What a child sends for each frame: this, then `length` bytes: the pixels
// when ok, else the one-line message.
struct FrameHeader {
  // run() reads these two fields as Worker::header[0] and header[1], so their order and width must
  // stay in step with it.
  std::int32_t ok;
  std::int32_t length;
};

// A pipe may accept part of the data, so the loop advances past what was taken and retries after a
// signal. On false, errno is what write left, and some of the bytes may already have been sent.
bool write_all(int fd, const void* data, std::size_t count) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  while (count > 0) {
    const ssize_t n = write(fd, bytes, count);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes += n, count -= static_cast<std::size_t>(n);
  }
  return true;
}

// End of file counts as false, even after part of the data has come. That is how a child's command
// loop learns that the parent has closed its pipe.
bool read_all(int fd, void* data, std::size_t count) {
  auto* bytes = static_cast<unsigned char*>(data);
  while (count > 0) {
    const ssize_t n = read(fd, bytes, count);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes += n, count -= static_cast<std::size_t>(n);
  }
  return true;
}

// ---- The kept curves and meshes, sent from the first drawing process to the others
// Their own bytes: the processes are copies of one program on one machine.
template <class T>
void put(std::vector<unsigned char>& out, const T* values, std::size_t count) {
  // Copying raw bytes is valid only for trivially copyable T, so a type holding pointers or
  // vectors must be packed member by member, as pack_reuse does.
  const auto* bytes = reinterpret_cast<const unsigned char*>(values);
  out.insert(out.end(), bytes, bytes + count * sizeof(T));
}

template <class T>
bool take(const std::vector<unsigned char>& in, std::size_t& at, T* values, std::size_t count) {
  // Dividing the bytes left, rather than multiplying count, keeps a huge count from overflowing.
  // With 20 bytes in, at = 8 and an 8-byte T, 12 / 8 gives 1: one value is taken, two are refused
  // and at stays put.
  if (count > (in.size() - at) / sizeof(T)) return false;
  if (count == 0) return true;  // values may be an empty vector's null data()
  std::memcpy(static_cast<void*>(values), in.data() + at, count * sizeof(T));
  at += count * sizeof(T);
  return true;
}

// The layout is a layer count, then for each layer four 64-bit numbers, its points, its mesh
// points and starts, and its branches with their own two-number heads. A single empty layer
// therefore takes 8 + 32 = 40 bytes. unpack_reuse must read in exactly this order.
std::vector<unsigned char> pack_reuse(const SceneReuse& reuse) {
  std::vector<unsigned char> out;
  const std::uint64_t layers = reuse.layers.size();
  put(out, &layers, 1);
  for (const SceneReuse::Layer& l : reuse.layers) {
    // One count stands for both mesh.points and mesh.starts, so the two must have the same length;
    // otherwise the reader loses its place.
    const std::uint64_t head[4] = {l.kept, l.points.size(), l.curve.branches.size(), l.mesh.points.size()};
    put(out, head, 4);
    put(out, l.points.data(), l.points.size());
    put(out, l.mesh.points.data(), l.mesh.points.size());
    put(out, l.mesh.starts.data(), l.mesh.starts.size());
    for (const CurveBranch& b : l.curve.branches) {
      const std::uint64_t branch[2] = {b.closed, b.points.size()};
      put(out, branch, 2);
      put(out, b.points.data(), b.points.size());
    }
  }
  return out;
}

bool unpack_reuse(const std::vector<unsigned char>& in, SceneReuse& reuse) {
  std::size_t at = 0;
  std::uint64_t layers = 0;
  // Counts are checked against the size of the input before anything is resized, so a garbled
  // count cannot ask for an enormous allocation. take() then makes the exact check.
  if (!take(in, at, &layers, 1) || layers > in.size()) return false;
  reuse.layers.assign(layers, {});
  for (SceneReuse::Layer& l : reuse.layers) {
    std::uint64_t head[4];
    if (!take(in, at, head, 4) || head[1] > in.size() || head[2] > in.size() || head[3] > in.size()) return false;
    l.kept = head[0] != 0;
    l.points.resize(head[1]);
    l.curve.branches.resize(head[2]);
    l.mesh.points.resize(head[3]);
    l.mesh.starts.resize(head[3]);
    if (!take(in, at, l.points.data(), l.points.size()) || !take(in, at, l.mesh.points.data(), l.mesh.points.size()) ||
        !take(in, at, l.mesh.starts.data(), l.mesh.starts.size()))
      return false;
    for (CurveBranch& b : l.curve.branches) {
      std::uint64_t branch[2];
      if (!take(in, at, branch, 2) || branch[1] > in.size()) return false;
      b.closed = branch[0] != 0;
      b.points.resize(branch[1]);
      if (!take(in, at, b.points.data(), b.points.size())) return false;
    }
  }
  // Leftover bytes mean that writer and reader disagree on the layout, so they count as failure
  // too. On false, reuse may be half filled and the caller has to reset it.
  return at == in.size();
}

// Whether frames may share their curves and meshes: none is swept, and there is one.
bool curves_shared(const Scene& base) {
  if (!base.animation.sweeps.empty()) return false;
  for (const SceneLayer& layer : base.layers)
    if (layer.kind == LayerKind::intersection || layer.kind == LayerKind::wire) return true;
  return false;
}

// What a child is to do before it takes frames.
struct ChildStart {
  // Draw frame 0 at once on this many threads, keep it, and send its curves
  // (or why it failed) as the first message; 0: do not.
  int first_threads = 0;
  // The curves the first child sent, or null.
  const std::vector<unsigned char>* shared = nullptr;
};

[[noreturn]] void child_main(int commands, int results, const AnimationSource& source, const Scene& base,
                             const ChildStart& start) {
  // Ctrl-C reaches the whole foreground process group, and the child must outlive it to finish its
  // frame. With SIGPIPE ignored, writing to a parent that has gone makes write_all return false
  // instead of killing the child midway.
  std::signal(SIGINT, SIG_IGN);
  std::signal(SIGTERM, SIG_IGN);
  std::signal(SIGPIPE, SIG_IGN);
  // The signal mask is inherited through fork, so whatever the parent had blocked is unblocked
  // here.
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  // Without a sweep every frame is the same scene at another view: the curves
  // traced once serve every frame.
  const bool same_scene = base.animation.sweeps.empty();
  SceneReuse reuse;
  // Curves that do not unpack are dropped whole, and this child then starts from an empty reuse
  // like the first one.
  if (start.shared && !unpack_reuse(*start.shared, reuse)) reuse = SceneReuse{};
  // Draws one frame from opening the graphics to closing them. The pixels are copied before
  // closegraph, and only on success, so after a failure the vector is left as it was.
  auto draw = [&](int frame, int threads, std::vector<std::uint8_t>& pixels) {
    Scene scene;
    Status status = animation_frame_scene(source, base, frame, scene);
    if (!status) return status;
    set_window_allowed(false);
    int driver = detect_driver, mode = 0;
    initgraph(&driver, &mode, "");
    RenderOptions render;
    render.private_files = true;
    render.threads = threads;
    // Reuse is passed only when the frames share one scene; with a sweep the shapes change, and
    // curves kept from another frame would be wrong.
    status = same_scene ? render_scene(scene, render, reuse) : render_scene(scene, render);
    if (status) pixels.assign(frame_pixels(), frame_pixels() + screen_bytes);
    closegraph();
    return status;
  };
  auto send = [&](const Status& status, const std::vector<std::uint8_t>& bytes) {
    const std::string& message = status.message();
    // On failure the payload is the message: a 12-character one goes out as the header {0, 12}
    // followed by its 12 bytes.
    const FrameHeader header{status ? 1 : 0, static_cast<std::int32_t>(status ? bytes.size() : message.size())};
    return write_all(results, &header, sizeof header) &&
           write_all(results, status ? static_cast<const void*>(bytes.data()) : message.data(),
                     static_cast<std::size_t>(header.length));
  };
  std::vector<std::uint8_t> first;
  // The reply carries the packed curves, not the pixels; those stay in first until the parent asks
  // for frame 0. After a failed drawing the message is sent instead, and the child goes on to wait
  // for commands.
  if (start.first_threads > 0) {
    const Status status = draw(0, start.first_threads, first);
    if (!send(status, status ? pack_reuse(reuse) : std::vector<unsigned char>{})) _exit(0);
  }
  std::int32_t frame = 0;
  while (read_all(commands, &frame, sizeof frame)) {
    std::vector<std::uint8_t> pixels;
    // A default Status means success, which is what a kept frame 0 is sent with.
    Status status;
    if (frame == 0 && !first.empty())
      pixels = std::move(first);
    else
      status = draw(frame, 1, pixels);
    if (!send(status, pixels)) break;
  }
  // _exit skips the exit handlers and the stdio flushing that the child inherited from the parent.
  _exit(0);
}

}  // namespace

// Without sweeps the frame is a copy of base; with them the scene text is loaded again, with the
// frame's overrides added after the source's own. Either way the frame's view is set last,
// starting from the view of the scene just made. Of several load errors, the first is reported.
Status animation_frame_scene(const AnimationSource& source, const Scene& base, int frame, Scene& out) {
  if (base.animation.sweeps.empty()) {
    out = base;
  } else {
    SceneInput input = source.input;
    for (std::string& o : animation_frame_overrides(base.animation, frame)) input.overrides.push_back(std::move(o));
    std::vector<std::string> errors;
    if (!load_scene_text(source.text, source.name, input, out, errors))
      return Status::failure(errors.empty() ? "the scene cannot be read" : errors.front());
  }
  out.view = animation_frame_view(out.view, base.animation, frame);
  return {};
}

ScreenFrames::~ScreenFrames() { stop_workers(); }

// All pipes are closed before any child is waited for: an idle child ends at end of file, one
// blocked sending a frame gets a write error, and they wind down side by side. Waiting first would
// hang on a child still expecting commands. A second call finds no workers and does nothing.
void ScreenFrames::stop_workers() {
  for (Worker& w : workers_) {
    if (w.commands >= 0) close(w.commands);
    if (w.results >= 0) close(w.results);
    w.commands = w.results = -1;
  }
  for (Worker& w : workers_) {
    if (w.pid <= 0) continue;
    while (waitpid(w.pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    w.pid = -1;
  }
  workers_.clear();
}

Status ScreenFrames::fork_worker(const AnimationSource& source, const Scene& base, int first_threads) {
  int commands[2], results[2];
  if (pipe(commands) != 0) return Status::failure(std::string("cannot make a pipe: ") + std::strerror(errno));
  if (pipe(results) != 0) {
    close(commands[0]), close(commands[1]);
    return Status::failure(std::string("cannot make a pipe: ") + std::strerror(errno));
  }
  const pid_t pid = fork();
  if (pid < 0) {
    close(commands[0]), close(commands[1]), close(results[0]), close(results[1]);
    return Status::failure(std::string("cannot start a drawing process: ") + std::strerror(errno));
  }
  if (pid == 0) {
    // The child inherits the parent's ends of the earlier workers' pipes. Keeping them open would
    // hide end of file from those workers until this child itself had exited.
    for (Worker& w : workers_) close(w.commands), close(w.results);
    close(commands[1]), close(results[0]);
    // The source, base and shared_ passed here are the child's own copies made by fork, so the
    // parent may later free or change its own.
    child_main(commands[0], results[1], source, base, {first_threads, shared_.empty() ? nullptr : &shared_});
  }
  // The parent must drop the child's ends. If it kept the write end of results, a dead child would
  // never show as end of file, and later children would inherit that end as well.
  close(commands[0]), close(results[1]);
  Worker w;
  w.pid = pid;
  w.commands = commands[1];
  w.results = results[0];
  workers_.push_back(std::move(w));
  return {};
}

namespace {

// Reads count bytes from fd, asking stop every poll interval while none come.
Status read_stoppable(int fd, void* data, std::size_t count, const AnimateOptions& options) {
  auto* bytes = static_cast<unsigned char*>(data);
  while (count > 0) {
    if (options.stop && options.stop(options.stop_context)) return Status::failure("stopped");
    pollfd p = {fd, POLLIN, 0};
    const int ready = poll(&p, 1, poll_interval_ms);
    if (ready < 0 && errno != EINTR) return Status::failure(std::string("poll: ") + std::strerror(errno));
    // A timeout or an interrupting signal brings no data, so the loop goes round and asks stop
    // again.
    if (ready <= 0) continue;
    const ssize_t n = read(fd, bytes, count);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return Status::failure("a drawing process ended while drawing frame 0");
    bytes += n, count -= static_cast<std::size_t>(n);
  }
  return {};
}

}  // namespace

// Must succeed before run(). With 4 workers and shareable curves, one child draws frame 0 on 4
// threads, and the other three are forked after its curves arrive. On failure the children already
// forked stay in workers_ for stop_workers() to reap.
Status ScreenFrames::start(const AnimationSource& source, const Scene& base, int workers,
                           const AnimateOptions& options) {
  frames_ = base.animation.frames;
  // Output still buffered at fork would be duplicated in the child, which could then write it a
  // second time.
  std::fflush(nullptr);
  // The first child draws frame 0 on every thread and sends the curves it traced;
  // the others, forked after, start from them (they would each trace them again).
  const bool share = workers > 1 && curves_shared(base);
  if (Status s = fork_worker(source, base, share ? workers : 0); !s) return s;
  if (share) {
    FrameHeader header{};
    const int from = workers_.front().results;
    if (Status s = read_stoppable(from, &header, sizeof header, options); !s) return s;
    if (header.length < 0) return Status::failure("a drawing process sent a broken frame");
    std::vector<unsigned char> bytes(static_cast<std::size_t>(header.length));
    if (Status s = read_stoppable(from, bytes.data(), bytes.size(), options); !s) return s;
    if (!header.ok) return Status::failure(std::string(bytes.begin(), bytes.end()));
    shared_ = std::move(bytes);
  }
  for (int i = 1; i < workers; ++i)
    if (Status s = fork_worker(source, base, 0); !s) return s;
  // Swapping with an empty vector releases the memory, which clear() would not.
  std::vector<unsigned char>().swap(shared_);  // each child has its copy now
  return {};
}

// Hands out frames, uses those whose turn has come, then polls the busy workers, until frames_
// have been used. window must be at least 1, or no frame could start. Any failure returns at once
// with workers possibly still drawing, which leaves the cleanup to stop_workers().
Status ScreenFrames::run(int window, const AnimateOptions& options, const FrameUse& use) {
  std::map<int, AnimationFrame> ready;
  int next_start = 0, next_use = 0;
  std::vector<pollfd> polled;
  std::vector<Worker*> polled_workers;
  while (next_use < frames_) {
    if (options.stop && options.stop(options.stop_context)) return Status::failure("stopped");
    for (Worker& w : workers_) {
      // The window limits how many finished frames can pile up in ready. With next_use 10 and
      // window 4, frames 10 to 13 may start, and 14 waits until 10 has been used.
      if (w.frame >= 0 || next_start >= frames_ || next_start >= next_use + window) continue;
      const std::int32_t frame = next_start;
      if (!write_all(w.commands, &frame, sizeof frame))
        return Status::failure(std::string("a drawing process is gone: ") + std::strerror(errno));
      w.frame = next_start++;
      w.header_got = w.payload_got = 0;
    }
    // With frames 3 and 5 ready and next_use 3, frame 3 is used and the loop ends at the missing
    // 4, leaving 5 in the map.
    for (auto it = ready.find(next_use); it != ready.end(); it = ready.find(next_use)) {
      if (Status s = use(it->second); !s) return s;
      ready.erase(it);
      ++next_use;
      if (options.stop && options.stop(options.stop_context)) return Status::failure("stopped");
    }
    if (next_use >= frames_) break;
    polled.clear();
    polled_workers.clear();
    for (Worker& w : workers_) {
      if (w.frame < 0) continue;
      polled.push_back({w.results, POLLIN, 0});
      polled_workers.push_back(&w);
    }
    // Nobody is drawing, yet frames remain: using the ready ones has moved the window on, so go
    // back and hand out more.
    if (polled.empty()) continue;
    const int n = poll(polled.data(), polled.size(), poll_interval_ms);
    if (n < 0 && errno != EINTR) return Status::failure(std::string("poll: ") + std::strerror(errno));
    if (n <= 0) continue;
    for (std::size_t i = 0; i < polled.size(); ++i) {
      // POLLHUP and POLLERR are let through so that the read below meets the end of file and the
      // dead child gets reported.
      if (!(polled[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      Worker& w = *polled_workers[i];
      ssize_t got = 0;
      // One read per worker per round, and only after poll reported it, so a slow child does not
      // hold up the others. A frame of 307200 bytes may come in many pieces; header_got and
      // payload_got remember the place between rounds.
      if (w.header_got < sizeof w.header) {
        got = read(w.results, reinterpret_cast<char*>(&w.header) + w.header_got, sizeof w.header - w.header_got);
        if (got > 0) {
          w.header_got += static_cast<std::size_t>(got);
          if (w.header_got == sizeof w.header) {
            if (w.header[1] < 0 || w.header[1] > screen_bytes)
              return Status::failure("a drawing process sent a broken frame");
            w.payload.assign(static_cast<std::size_t>(w.header[1]), 0);
          }
        }
      } else {
        got = read(w.results, w.payload.data() + w.payload_got, w.payload.size() - w.payload_got);
        if (got > 0) w.payload_got += static_cast<std::size_t>(got);
      }
      if (got == 0) return Status::failure("a drawing process ended while drawing frame " + std::to_string(w.frame));
      if (got < 0 && errno != EINTR && errno != EAGAIN)
        return Status::failure(std::string("cannot read a frame: ") + std::strerror(errno));
      // An empty payload is complete as soon as its header is, so the payload read is not asked
      // for 0 bytes, whose result would look like end of file.
      if (w.header_got < sizeof w.header || w.payload_got < w.payload.size()) continue;
      if (!w.header[0])
        return Status::failure(std::string(reinterpret_cast<const char*>(w.payload.data()), w.payload.size()));
      if (w.payload.size() != static_cast<std::size_t>(screen_bytes))
        return Status::failure("a drawing process sent a broken frame");
      // Workers finish in any order, so the frame is filed under its number. Setting w.frame to -1
      // below makes the worker free for the next round.
      AnimationFrame& frame = ready[w.frame];
      frame.width = frame_width;
      frame.height = frame_height;
      frame.indexed = true;
      frame.pixels = std::move(w.payload);
      w.payload.clear();
      w.frame = -1;
    }
  }
  return {};
}

}  // namespace surfkit
