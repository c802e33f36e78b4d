// safe_save.cpp: the new content in an unnamed file (or a named temporary one)
// beside the target, synced, then named over it, so the old file is replaced
// whole or not at all.
#include <surfkit/files/safe_save.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <surfkit/files/safe_save_local.h>
#include <surfkit/files/temporary_cleanup.h>

namespace surfkit {

namespace {

// The most symbolic links followed from a name to the file it saves, and the name
// of a temporary file or link beside that file (the X's filled in).
constexpr int save_link_limit = 40;
constexpr const char* save_temporary_pattern = ".surfkit-XXXXXX";

// Length of the directory part of path, its last '/' included; 0 when it has none.
std::size_t directory_length(const char* path) {
  const char* slash = std::strrchr(path, '/');
  return slash ? static_cast<std::size_t>(slash - path) + 1 : 0;
}

// Follows name's symbolic links to the file a save replaces. 1 with its path in
// out, and exists telling whether it is there (then its status is in old); 0 when
// it is not a regular file, a path does not fit, or the links do not end (errno
// says which).
int resolve_target(const char* name, char (&out)[PATH_MAX], struct stat& old, bool& exists) {
  const std::size_t name_length = strnlen(name, PATH_MAX);
  if (name_length == 0 || name_length >= PATH_MAX) {
    errno = name_length == 0 ? ENOENT : ENAMETOOLONG;
    return 0;
  }
  std::memcpy(out, name, name_length + 1);
  for (int hop = 0; hop <= save_link_limit; ++hop) {
    if (lstat(out, &old) != 0) {
      exists = false;  // a new file, or the target of a dangling link: created at commit
      return errno == ENOENT ? 1 : 0;
    }
    if (!S_ISLNK(old.st_mode)) {
      exists = true;
      if (S_ISREG(old.st_mode)) return 1;
      errno = S_ISDIR(old.st_mode) ? EISDIR : ENOTSUP;
      return 0;
    }
    char link[PATH_MAX];
    const ssize_t length = readlink(out, link, sizeof link);
    if (length <= 0 || length >= static_cast<ssize_t>(sizeof link)) {
      if (length >= 0) errno = length == 0 ? ENOENT : ENAMETOOLONG;
      return 0;
    }
    // A relative link is read from the directory that holds the link.
    const std::size_t keep = link[0] == '/' ? 0 : directory_length(out);
    if (keep + static_cast<std::size_t>(length) >= PATH_MAX) {
      errno = ENAMETOOLONG;
      return 0;
    }
    std::memcpy(out + keep, link, static_cast<std::size_t>(length));
    out[keep + static_cast<std::size_t>(length)] = '\0';
  }
  errno = ELOOP;
  return 0;
}

// Gives the new file the old one's owner where the process may, and its
// permission bits; set-id bits only with the owner or group they belong to.
int copy_permissions(int descriptor, const struct stat& old) {
  if (old.st_uid != geteuid() || old.st_gid != getegid()) {
    if (fchown(descriptor, old.st_uid, old.st_gid) != 0) {
      // Not permitted: the file stays ours, as a file created anew would be.
    }
  }
  struct stat now;
  if (fstat(descriptor, &now) != 0) return 0;
  mode_t mode = old.st_mode & 07777;
  if (now.st_uid != old.st_uid) mode &= ~static_cast<mode_t>(S_ISUID);
  if (now.st_gid != old.st_gid) mode &= ~static_cast<mode_t>(S_ISGID);
  return fchmod(descriptor, mode) == 0 ? 1 : 0;
}

// The mode a file created by "wb" would get.
int default_permissions(int descriptor) {
  const mode_t mask = umask(0);  // umask can only be read by setting it
  umask(mask);
  return fchmod(descriptor, 0666 & ~mask) == 0 ? 1 : 0;
}

// The target's directory as a path to open: its directory part, or ".".
void directory_of(const char* target, char (&out)[PATH_MAX]) {
  const std::size_t length = directory_length(target);
  if (length == 0) {
    std::memcpy(out, ".", 2);
    return;
  }
  std::memcpy(out, target, length);
  out[length] = '\0';
}

// The save pattern beside target (its directory part, then the pattern's
// name with its X's); false when that is too long for a path.
bool pattern_beside(const char* target, char (&out)[PATH_MAX]) {
  const std::size_t directory = directory_length(target);
  const std::size_t pattern_length = std::strlen(save_temporary_pattern);
  if (directory + pattern_length >= PATH_MAX) return false;
  std::memcpy(out, target, directory);
  std::memcpy(out + directory, save_temporary_pattern, pattern_length + 1);
  return true;
}

// Makes the rename itself durable. Best effort: the new file is complete either way.
void sync_directory(const char* target) {
  char directory[PATH_MAX];
  directory_of(target, directory);
  const int descriptor = open(directory, O_RDONLY | O_DIRECTORY);
  if (descriptor < 0) return;
  if (fsync(descriptor) != 0) {
    // Some file systems cannot sync a directory; the data is already synced.
  }
  close(descriptor);
}

bool named_only = false;  // the test seam: as on a filesystem without unnamed files

// An unnamed file in directory, or -1 where the filesystem cannot make one
// (or /proc, through which it is named, is missing).
int create_unnamed(const char* directory) {
  if (named_only || access("/proc/self/fd", X_OK) != 0) return -1;
  return open(directory, O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
}

// The pattern's X's beside target made into letters and digits no save has used.
bool unique_name(const char* target, char (&out)[PATH_MAX]) {
  static std::atomic<std::uint64_t> counter{0};
  if (!pattern_beside(target, out)) return false;
  const std::size_t directory = directory_length(target);
  timespec now = {};
  clock_gettime(CLOCK_REALTIME, &now);
  // splitmix64 of the process, the time and a counter: distinct across runs and calls.
  std::uint64_t x = (static_cast<std::uint64_t>(getpid()) << 40) ^ static_cast<std::uint64_t>(now.tv_nsec) ^
                    (static_cast<std::uint64_t>(now.tv_sec) << 20) ^ (counter.fetch_add(1) * 0x9E3779B97F4A7C15ull);
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  x ^= x >> 31;
  static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  for (char* c = std::strchr(out + directory, 'X'); c && *c == 'X'; ++c) {
    *c = letters[x % 62];
    x /= 62;
  }
  return true;
}

// Links the unnamed file under name; linkat's result, errno set.
int link_descriptor(int descriptor, const char* name) {
  char by_descriptor[32];
  std::snprintf(by_descriptor, sizeof by_descriptor, "/proc/self/fd/%d", descriptor);
  const int linked = linkat(AT_FDCWD, by_descriptor, AT_FDCWD, name, AT_SYMLINK_FOLLOW);
  if (linked == 0 || errno != ENOENT) return linked;
  return linkat(descriptor, "", AT_FDCWD, name, AT_EMPTY_PATH);  // where /proc is not what it seems
}

// Puts the file at link in target's place and unlinks what was there, as
// rename(link, target) does, but by exchanging the two names where the
// filesystem can: renamed over a file, ext4 writes the new file's data out at
// once (auto_da_alloc), tens of milliseconds for a large patch file that
// publish leaves unsynced on purpose. 0, or -1 with errno set.
int replace_by(const char* link, const char* target) {
  if (renameat2(AT_FDCWD, link, AT_FDCWD, target, RENAME_EXCHANGE) == 0) {
    if (unlink(link) == 0) return 0;
    // What stood at target was no file (a directory put there since): back, and
    // let rename refuse it as it does.
    renameat2(AT_FDCWD, link, AT_FDCWD, target, RENAME_EXCHANGE);
  }
  return std::rename(link, target);
}

// Names the unnamed file: a new name is linked at once; an existing one is
// replaced by a link under a unique name put in its place (a link cannot
// replace a name). The signals wait until every step is done, so none but
// SIGKILL can leave that link behind.
int name_unnamed(int descriptor, const char* target) {
  const CleanupSignalsBlocked blocked;
  int named = link_descriptor(descriptor, target) == 0 ? 1 : 0;
  int error = named ? 0 : errno;
  for (int attempt = 0; attempt < 100 && error == EEXIST; ++attempt) {
    char link[PATH_MAX];
    if (!unique_name(target, link)) {
      error = ENAMETOOLONG;
      break;
    }
    if (link_descriptor(descriptor, link) != 0) {
      error = errno;  // EEXIST: another name is drawn
      continue;
    }
    error = 0;
    if (replace_by(link, target) == 0) {
      named = 1;
    } else {
      error = errno;
      unlink(link);
    }
  }
  errno = error;
  return named;
}

// A named temporary file beside target, kept for removal on signals; -1 when it
// cannot be made.
int create_named(const char* target, char (&temporary)[PATH_MAX], int& kept) {
  if (!pattern_beside(target, temporary)) {
    errno = ENAMETOOLONG;
    return -1;
  }
  int descriptor = -1, error = 0;
  {
    const CleanupSignalsBlocked blocked;
    descriptor = mkostemp(temporary, O_CLOEXEC);
    error = errno;
    if (descriptor >= 0) kept = keep_temporary(temporary);
  }
  if (descriptor < 0) {
    temporary[0] = '\0';  // nothing was created
    errno = error;
  }
  return descriptor;
}

}  // namespace

int open_scratch_file(const char* directory) {
  const int unnamed = named_only ? -1 : ::open(directory, O_TMPFILE | O_RDWR | O_EXCL | O_CLOEXEC, 0600);
  if (unnamed >= 0) return unnamed;
  std::string name = std::string(directory) + "/.surfkit-scratch-XXXXXX";
  const CleanupSignalsBlocked blocked;
  const int named = mkostemp(name.data(), O_CLOEXEC);
  const int error = errno;
  if (named >= 0) ::unlink(name.c_str());  // at once: the descriptor keeps the file
  errno = error;
  return named;
}

namespace {

// Gives the complete new file the target's name; 1, or 0 with errno set.
int give_name(SafeSave& save) {
  if (save.temporary[0] == '\0') return name_unnamed(save.descriptor, save.target);
  if (std::rename(save.temporary, save.target) != 0) {
    // A signal's handler removed the file and the program went on (its own
    // handler returned): the save was interrupted, not refused by the disk.
    if (temporary_removed(save.kept)) errno = EINTR;
    return 0;
  }
  release_temporary(save.kept);
  save.kept = -1;
  save.temporary[0] = '\0';
  return 1;
}

// Removes what the save made and closes its descriptors, errno kept.
void drop(SafeSave& save) {
  const int error = errno;
  if (save.stream) stream_close(save.stream);
  if (save.descriptor >= 0) close(save.descriptor);
  if (save.temporary[0] != '\0') unlink(save.temporary);
  release_temporary(save.kept);
  save.stream = nullptr;
  save.descriptor = -1;
  save.kept = -1;
  save.temporary[0] = '\0';
  errno = error;
}

}  // namespace

void safe_save_use_named_temporaries(bool on) { named_only = on; }

FileStream* safe_save_begin(const char* file_name, SafeSave& save) {
  save.temporary[0] = '\0';
  save.descriptor = -1;
  save.kept = -1;
  save.stream = nullptr;
  struct stat old;
  bool exists = false;
  if (!resolve_target(file_name, save.target, old, exists)) return nullptr;

  // The new file goes into the target's directory, so that rename never copies.
  char directory[PATH_MAX];
  directory_of(save.target, directory);
  save.descriptor = create_unnamed(directory);
  if (save.descriptor < 0) save.descriptor = create_named(save.target, save.temporary, save.kept);
  if (save.descriptor < 0) return nullptr;

  // Both kinds of file are made 0600.
  if (!(exists ? copy_permissions(save.descriptor, old) : default_permissions(save.descriptor))) {
    drop(save);
    return nullptr;
  }
  // The stream has a descriptor of its own; the save keeps the first to sync and name the file.
  save.stream = stream_open_descriptor(fcntl(save.descriptor, F_DUPFD_CLOEXEC, 0), "r+b");
  if (!save.stream) {
    drop(save);
    return nullptr;
  }
  return save.stream;
}

int safe_save_commit(SafeSave& save) {
  bool complete = stream_close(save.stream) == 1;
  save.stream = nullptr;
  complete = complete && fsync(save.descriptor) == 0;
  complete = complete && give_name(save) == 1;
  if (!complete) {
    drop(save);
    return 0;
  }
  close(save.descriptor);
  save.descriptor = -1;
  sync_directory(save.target);
  return 1;
}

int safe_save_publish(SafeSave& save) {
  FileStream* stream = save.stream;
  save.stream = nullptr;  // the caller's from now on
  const bool named = stream_flush(stream) == 1 && give_name(save) == 1;
  drop(save);  // after a naming only the descriptor is left to close
  return named ? 1 : 0;
}

void safe_save_abort(SafeSave& save) { drop(save); }

}  // namespace surfkit
