// small_filesystem.cpp: the tmpfs fixture.
#include "support/small_filesystem.h"

#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

namespace surfkit_test {

// Mounts a tmpfs of limited size and moves into it, so tests can run a disk full. The constructor
// stops silently at the first step that fails, so check mounted() before using the rest. The
// destructor steps out first, then detaches the mount and removes its directory.
SmallFilesystem::SmallFilesystem(long bytes) {
  char cwd[4096];
  if (!getcwd(cwd, sizeof cwd)) return;
  previous_ = cwd;
  path_ = previous_ + "/small-fs";
  if (mkdir(path_.c_str(), 0777) != 0) return;
  const std::string options = "size=" + std::to_string(bytes);
  if (mount("tmpfs", path_.c_str(), "tmpfs", 0, options.c_str()) != 0) return;
  mounted_ = chdir(path_.c_str()) == 0;
}

SmallFilesystem::~SmallFilesystem() {
  if (!previous_.empty() && chdir(previous_.c_str()) != 0) std::perror("chdir");
  // A lazy detach works even while files there are open, where a plain unmount would report busy.
  if (mounted_) umount2(path_.c_str(), MNT_DETACH);
  rmdir(path_.c_str());
}

long SmallFilesystem::free_bytes() const {
  struct statvfs fs;
  if (statvfs(path_.c_str(), &fs) != 0) return -1;
  return static_cast<long>(fs.f_bavail * fs.f_frsize);
}

bool SmallFilesystem::fill_leaving(long left) const {
  const long fill = free_bytes() - left;
  if (fill < 0) return false;
  std::FILE* f = std::fopen((path_ + "/filler").c_str(), "wb");
  if (!f) return false;
  const std::vector<char> zeros(static_cast<std::size_t>(fill));
  const bool written = std::fwrite(zeros.data(), 1, zeros.size(), f) == zeros.size();
  // fclose can fail when it flushes the last bytes, and free space is measured again because tmpfs
  // allocates whole pages.
  return std::fclose(f) == 0 && written && free_bytes() <= left;
}

}  // namespace surfkit_test
