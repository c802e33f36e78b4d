// temporary_cleanup.h: private to files/: named temporary files removed when a
// signal ends the process while they exist (SIGINT, SIGTERM, SIGHUP, SIGXFSZ).
// The handlers are installed with the first name kept and removed with the last;
// a signal whose disposition was "ignore" is left ignored. A handler removes
// every kept file, puts back the disposition it found and raises the signal
// again, so a host program's handler (or the default action) runs as before.
#ifndef SURFKIT_FILES_TEMPORARY_CLEANUP_H
#define SURFKIT_FILES_TEMPORARY_CLEANUP_H

#include <pthread.h>

#include <csignal>

namespace surfkit {

// Those signals as a set, for blocking them where a step must not be parted
// from the next (a named file and its keeping, a link and its rename).
sigset_t temporary_cleanup_signals();

// Those signals blocked on the calling thread while the guard lives; the mask
// before it is put back when it goes.
class CleanupSignalsBlocked {
 public:
  CleanupSignalsBlocked() {
    const sigset_t block = temporary_cleanup_signals();
    pthread_sigmask(SIG_BLOCK, &block, &old_);
  }
  ~CleanupSignalsBlocked() { pthread_sigmask(SIG_SETMASK, &old_, nullptr); }
  CleanupSignalsBlocked(const CleanupSignalsBlocked&) = delete;
  CleanupSignalsBlocked& operator=(const CleanupSignalsBlocked&) = delete;

 private:
  sigset_t old_;
};

// Keeps path (copied) for removal on those signals; a slot number for
// release_temporary, or -1 when every slot is taken (then it is not kept).
int keep_temporary(const char* path);

// True when a signal's handler has removed the file of slot (false for -1).
bool temporary_removed(int slot);

// Forgets the file of slot (no-op for -1), once it is renamed or removed.
void release_temporary(int slot);

}  // namespace surfkit

#endif
