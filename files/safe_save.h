// safe_save.h: saves that never destroy the previous file. The new content goes
// to a temporary file beside the old one and replaces it by rename only once it
// is complete and on disk; a save that fails half way leaves the old file as it
// was and no temporary file behind.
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

// One save in progress, between safe_save_begin and safe_save_commit or abort.
struct SafeSave {
  char target[PATH_MAX];     // the file replaced at commit: the name with its links followed
  char temporary[PATH_MAX];  // the new content, in the target's directory, until commit or abort
  int descriptor;            // the temporary file, held open to sync it to disk
  FileStream* stream;        // where the caller writes; owned by the save
};

// Both calls that can fail leave the system's reason in errno (EISDIR or ENOTSUP
// for a name that is not a regular file), for the caller's set_failure.

// Creates the temporary file for file_name and returns a stream positioned at
// its start. nullptr, with nothing created, when the name is (or leads to)
// something other than a regular file, the links do not resolve within the path
// buffer, or the temporary file cannot be created. After a non-null result call
// exactly one of safe_save_commit and safe_save_abort, and nothing else on the
// stream but seeks and writes.
FileStream* safe_save_begin(const char* file_name, SafeSave& save);

// Closes the stream, syncs the file and renames it over the target. 1 when the
// target now holds everything written; 0 when any write, the sync or the rename
// failed: then the temporary file is removed and the target is untouched.
int safe_save_commit(SafeSave& save);

// Drops the save: closes the stream and removes the temporary file; errno is kept.
void safe_save_abort(SafeSave& save);

}  // namespace surfkit

#endif
