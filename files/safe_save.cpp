// safe_save.cpp: the new content in a temporary file beside the target, synced,
// then renamed over it, so the old file is replaced whole or not at all.
#include <surfkit/files/safe_save.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>


namespace surfkit {

namespace {

// The most symbolic links followed from a name to the file it saves, and the name
// of the temporary file beside that file (mkstemp fills the X's).
constexpr int save_link_limit = 40;
constexpr const char* save_temporary_pattern = ".surfkit-XXXXXX";

// Length of the directory part of path, its last '/' included; 0 when it has none.
std::size_t directory_length(const char* path) {
  const char* slash = std::strrchr(path, '/');
  return slash ? static_cast<std::size_t>(slash - path) + 1 : 0;
}

// Returns 0 with errno set to error.
int fail_with(int error) {
  errno = error;
  return 0;
}

// Follows name's symbolic links to the file a save replaces. 1 with its path in
// out, and exists telling whether it is there (then its status is in old); 0 with
// errno set when it is not a regular file, a path does not fit, or the links do not end.
int resolve_target(const char* name, char (&out)[PATH_MAX], struct stat& old, bool& exists) {
  const std::size_t name_length = strnlen(name, PATH_MAX);
  if (name_length == 0) return fail_with(ENOENT);
  if (name_length >= PATH_MAX) return fail_with(ENAMETOOLONG);
  std::memcpy(out, name, name_length + 1);
  for (int hop = 0; hop <= save_link_limit; ++hop) {
    if (lstat(out, &old) != 0) {
      exists = false;  // a new file, or the target of a dangling link: created at commit
      return errno == ENOENT ? 1 : 0;
    }
    if (!S_ISLNK(old.st_mode)) {
      exists = true;
      if (S_ISREG(old.st_mode)) return 1;
      return fail_with(S_ISDIR(old.st_mode) ? EISDIR : ENOTSUP);
    }
    char link[PATH_MAX];
    const ssize_t length = readlink(out, link, sizeof link);
    if (length < 0) return 0;
    if (length == 0) return fail_with(ENOENT);
    if (length >= static_cast<ssize_t>(sizeof link)) return fail_with(ENAMETOOLONG);
    // A relative link is read from the directory that holds the link.
    const std::size_t keep = link[0] == '/' ? 0 : directory_length(out);
    if (keep + static_cast<std::size_t>(length) >= PATH_MAX) return fail_with(ENAMETOOLONG);
    std::memcpy(out + keep, link, static_cast<std::size_t>(length));
    out[keep + static_cast<std::size_t>(length)] = '\0';
  }
  return fail_with(ELOOP);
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

// Makes the rename itself durable. Best effort: the new file is complete either way.
void sync_directory(const char* target) {
  char directory[PATH_MAX] = ".";
  const std::size_t length = directory_length(target);
  if (length > 0) {
    std::memcpy(directory, target, length);
    directory[length] = '\0';
  }
  const int descriptor = open(directory, O_RDONLY | O_DIRECTORY);
  if (descriptor < 0) return;
  if (fsync(descriptor) != 0) {
    // Some file systems cannot sync a directory; the data is already synced.
  }
  close(descriptor);
}

}  // namespace

FileStream* safe_save_begin(const char* file_name, SafeSave& save) {
  save.temporary[0] = '\0';
  save.descriptor = -1;
  save.stream = nullptr;
  struct stat old;
  bool exists = false;
  if (!resolve_target(file_name, save.target, old, exists)) return nullptr;

  // The temporary file goes into the target's directory, so that rename never copies.
  const std::size_t directory = directory_length(save.target);
  const std::size_t pattern_length = std::strlen(save_temporary_pattern);
  if (directory + pattern_length >= PATH_MAX) {
    errno = ENAMETOOLONG;
    return nullptr;
  }
  std::memcpy(save.temporary, save.target, directory);
  std::memcpy(save.temporary + directory, save_temporary_pattern, pattern_length + 1);
  save.descriptor = mkstemp(save.temporary);
  if (save.descriptor < 0) {
    save.temporary[0] = '\0';  // nothing was created
    return nullptr;
  }

  // mkstemp made the file 0600.
  if (!(exists ? copy_permissions(save.descriptor, old) : default_permissions(save.descriptor))) {
    safe_save_abort(save);
    return nullptr;
  }
  // "r+b" opens the new empty file without truncating whatever the name may
  // have come to mean since mkstemp made it.
  save.stream = stream_open(save.temporary, "r+b");
  if (!save.stream) {
    safe_save_abort(save);
    return nullptr;
  }
  return save.stream;
}

int safe_save_commit(SafeSave& save) {
  int error = 0;  // the first step's failure
  if (stream_close(save.stream) != 1) error = errno;
  save.stream = nullptr;
  if (error == 0 && fsync(save.descriptor) != 0) error = errno;
  if (close(save.descriptor) != 0 && error == 0) error = errno;
  save.descriptor = -1;
  if (error == 0 && std::rename(save.temporary, save.target) != 0) error = errno;
  if (error != 0) {
    safe_save_abort(save);
    errno = error;
    return 0;
  }
  save.temporary[0] = '\0';
  sync_directory(save.target);
  return 1;
}

void safe_save_abort(SafeSave& save) {
  const int error = errno;  // a failure's reason outlives the clean-up
  if (save.stream) stream_close(save.stream);
  if (save.descriptor >= 0) close(save.descriptor);
  if (save.temporary[0] != '\0') unlink(save.temporary);
  save.stream = nullptr;
  save.descriptor = -1;
  save.temporary[0] = '\0';
  errno = error;
}

}  // namespace surfkit
