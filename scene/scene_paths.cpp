// scene_paths.cpp: where the names a scene gives may lead. A scene file is
// often someone else's: what it names is written inside the output directory
// (the current one, or the one the caller chose), never elsewhere.
#include <surfkit/scene/scene_values.h>

namespace surfkit {

std::string scene_output_name_problem(const std::string& name) {
  if (name.find('\0') != std::string::npos) return "holds a NUL character, which no file name can";
  if (!name.empty() && name[0] == '/')
    return "'" + name + "' is an absolute path: a scene writes only inside the output directory";
  for (std::size_t start = 0; start <= name.size();) {
    std::size_t end = name.find('/', start);
    if (end == std::string::npos) end = name.size();
    if (name.compare(start, end - start, "..") == 0)
      return "'" + name + "' leads out of the output directory through '..'";
    start = end + 1;
  }
  return "";
}

}  // namespace surfkit
