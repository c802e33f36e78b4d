// directory.cpp: directory listings for the tests.
#include "support/directory.h"

#include <algorithm>
#include <dirent.h>

namespace surfkit_test {

// Collects the entry names of one directory and sorts them, since readdir promises no order; a
// directory that cannot be opened gives the same empty list as an empty one.
std::vector<std::string> directory_names(const std::string& path) {
  std::vector<std::string> names;
  DIR* dir = opendir(path.c_str());
  if (!dir) return names;
  while (const dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  closedir(dir);
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace surfkit_test
