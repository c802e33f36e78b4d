// safe_save.h: saves that never destroy the previous file and leave nothing
// behind. The new content goes to an unnamed file (O_TMPFILE) in the target's
// directory and gets its name only once complete: linked as the target where
// there is none yet, else linked under a unique temporary name renamed over the
// target (only SIGKILL between those two steps can leave that name behind). Where the filesystem cannot
// make unnamed files, a named temporary file beside the target takes its place,
// removed if SIGINT, SIGTERM, SIGHUP or SIGXFSZ ends the process meanwhile. A
// save that fails half way leaves the old file as it was and no temporary file.
// Those signals are blocked on the saving thread between such steps; the
// toolkit's workers block them always; a host's other threads must block them
// for the promise to hold there too.
//
// What this costs a caller: a save also fails (and keeps the old file) where the
// directory refuses a new file or lacks room for both copies at once, even if
// the old file itself could have been overwritten in place.
// A name that is a symbolic link is saved through to the file it points at (a
// dangling link's target is created); the link itself stays. A file with other
// hard links is replaced by a new file: the other names keep the old content.
// The new file keeps the old one's permission bits (and, where the process may
// give them, its owner and group); a new file gets 0666 less the umask.
#ifndef SURFKIT_FILES_SAFE_SAVE_H
#define SURFKIT_FILES_SAFE_SAVE_H

#include <climits>

#include <surfkit/files/stream.h>

namespace surfkit {

// One save in progress, between safe_save_begin and safe_save_commit, publish or abort.
struct SafeSave {
  char target[PATH_MAX];     // the file replaced at commit: the name with its links followed
  char temporary[PATH_MAX];  // the named temporary file where one was needed; "" for an unnamed file
  int descriptor;            // the new file, held open to sync and name it
  int kept;                  // the named temporary's slot for removal on signals; -1 when none
  FileStream* stream;        // where the caller writes; owned by the save until publish
};

// The calls that can fail leave the system's reason in errno (EISDIR or ENOTSUP
// for a name that is not a regular file), for the caller's set_failure.

// Creates the new file for file_name and returns a stream positioned at its
// start, open for reading and writing. nullptr, with nothing created and errno
// set, when the name is (or leads to) something other than a regular file, the
// links do not resolve within the path buffer, or the file cannot be created.
// After a non-null result call exactly one of safe_save_commit,
// safe_save_publish and safe_save_abort, and nothing else on the stream but
// seeks, reads and writes.
FileStream* safe_save_begin(const char* file_name, SafeSave& save);

// Closes the stream, syncs the file and gives it the target's name. 1 when the
// target now holds everything written; 0 (errno set) when any write, the sync or
// the naming failed: then the new file is gone and the target is untouched.
int safe_save_commit(SafeSave& save);

// For files read on once complete: flushes the stream and gives the file the
// target's name without syncing it. The stream stays open either way and is the
// caller's to close with stream_close. 1 when the target now holds everything
// written; 0 (errno set) as for commit, the target untouched.
int safe_save_publish(SafeSave& save);

// Drops the save: closes the stream and removes the new file; errno is kept.
void safe_save_abort(SafeSave& save);

// A descriptor of a new scratch file in directory, read-write and without a
// name, so that nothing is left whatever ends the process: unnamed
// (O_TMPFILE), else a named one removed at once, the signals above blocked in
// between. -1 with errno set when none can be made.
int open_scratch_file(const char* directory);

}  // namespace surfkit

#endif
