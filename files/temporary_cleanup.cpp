// temporary_cleanup.cpp: the signal handlers that remove named temporary files.
#include <surfkit/files/temporary_cleanup.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <mutex>
#include <unistd.h>

namespace surfkit {

namespace {

constexpr int slot_count = 16;
constexpr int cleanup_signals[] = {SIGINT, SIGTERM, SIGHUP, SIGXFSZ};
constexpr int signal_count = sizeof cleanup_signals / sizeof cleanup_signals[0];

struct Slot {
  std::atomic<bool> used;
  std::atomic<bool> removed;  // by a handler, while the process went on
  char path[PATH_MAX];
};

Slot slots[slot_count];
std::mutex guard;  // slots' claiming and the handlers' installation
int kept = 0;
struct sigaction previous[signal_count];
std::atomic<bool> installed[signal_count];  // written by a handler too

int signal_index(int signal) {
  for (int i = 0; i < signal_count; ++i)
    if (cleanup_signals[i] == signal) return i;
  return -1;
}

// Async-signal-safe: unlink, sigaction and raise only.
void remove_kept_files(int signal) {
  const int saved_errno = errno;
  for (Slot& slot : slots) {
    if (slot.used.load(std::memory_order_acquire) && unlink(slot.path) == 0)
      slot.removed.store(true, std::memory_order_release);
  }
  const int i = signal_index(signal);
  if (i >= 0) {
    // Blocked while this handler runs, the signal raised again is delivered on
    // return under the disposition found at installation.
    sigaction(signal, &previous[i], nullptr);
    installed[i] = false;
    raise(signal);
  }
  errno = saved_errno;
}

void install_handlers() {
  struct sigaction ours = {};
  ours.sa_handler = remove_kept_files;
  sigemptyset(&ours.sa_mask);
  for (const int signal : cleanup_signals) sigaddset(&ours.sa_mask, signal);
  ours.sa_flags = SA_RESTART;
  for (int i = 0; i < signal_count; ++i) {
    installed[i] = false;
    if (sigaction(cleanup_signals[i], nullptr, &previous[i]) != 0) continue;
    // An ignored signal ends nothing, so the files need no removal.
    if (!(previous[i].sa_flags & SA_SIGINFO) && previous[i].sa_handler == SIG_IGN) continue;
    installed[i] = sigaction(cleanup_signals[i], &ours, nullptr) == 0;
  }
}

void remove_handlers() {
  for (int i = 0; i < signal_count; ++i) {
    if (!installed[i]) continue;
    struct sigaction now;
    // Only our own handler is put back; one the host set meanwhile stays.
    if (sigaction(cleanup_signals[i], nullptr, &now) == 0 && !(now.sa_flags & SA_SIGINFO) &&
        now.sa_handler == remove_kept_files)
      sigaction(cleanup_signals[i], &previous[i], nullptr);
    installed[i] = false;
  }
}

}  // namespace

sigset_t temporary_cleanup_signals() {
  sigset_t set;
  sigemptyset(&set);
  for (const int signal : cleanup_signals) sigaddset(&set, signal);
  return set;
}

int keep_temporary(const char* path) {
  const std::size_t length = strnlen(path, PATH_MAX);
  if (length >= PATH_MAX) return -1;
  const std::lock_guard<std::mutex> lock(guard);
  for (int k = 0; k < slot_count; ++k) {
    if (slots[k].used.load(std::memory_order_relaxed)) continue;
    std::memcpy(slots[k].path, path, length + 1);
    slots[k].removed.store(false, std::memory_order_relaxed);
    slots[k].used.store(true, std::memory_order_release);
    if (kept++ == 0) install_handlers();
    return k;
  }
  return -1;
}

bool temporary_removed(int slot) {
  return slot >= 0 && slot < slot_count && slots[slot].removed.load(std::memory_order_acquire);
}

void release_temporary(int slot) {
  if (slot < 0 || slot >= slot_count) return;
  const std::lock_guard<std::mutex> lock(guard);
  if (!slots[slot].used.load(std::memory_order_relaxed)) return;
  slots[slot].used.store(false, std::memory_order_release);
  if (--kept == 0) remove_handlers();
}

}  // namespace surfkit
