// small_filesystem.h: a tmpfs of a given size mounted in the current directory
// and made the working directory for the fixture's length: a disk that fills.
// Mounting needs root (CAP_SYS_ADMIN); without it mounted() is false.
#ifndef SURFKIT_TESTS_SMALL_FILESYSTEM_H
#define SURFKIT_TESTS_SMALL_FILESYSTEM_H

#include <string>

namespace surfkit_test {

class SmallFilesystem {
 public:
  explicit SmallFilesystem(long bytes);
  ~SmallFilesystem();
  bool mounted() const { return mounted_; }
  // Writes a file of zeros that leaves at most `left` bytes free; true when done.
  bool fill_leaving(long left) const;
  // Bytes free for an ordinary user (f_bavail).
  long free_bytes() const;

 private:
  std::string path_, previous_;
  bool mounted_ = false;
};

}  // namespace surfkit_test

#endif
