// scene_paths.cpp: where the names a scene gives may lead. A scene file is
// often someone else's: what it names is written inside the output directory
// (the current one, or the one the caller chose), never elsewhere.
#include <surfkit/scene/scene_values.h>

#include <sys/stat.h>
#include <unistd.h>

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

namespace {

// What a path names for writing: the file it reaches through any links, or,
// for one not yet made, its directory and its name there.
struct Identity {
  bool known = false;
  dev_t device = 0;
  ino_t inode = 0;
  std::string leaf;  // "" for an existing file
};

std::string directory_part(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

Identity identity(std::string path) {
  Identity id;
  struct stat st;
  if (stat(path.c_str(), &st) == 0) {
    id.known = true;
    id.device = st.st_dev;
    id.inode = st.st_ino;
    return id;
  }
  // A link to a file not yet made: writing makes its target.
  for (int hops = 0; hops < 40 && lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode); ++hops) {
    std::string target(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 4096) + 1, '\0');
    const ssize_t n = readlink(path.c_str(), target.data(), target.size());
    if (n <= 0 || static_cast<std::size_t>(n) >= target.size()) return id;
    target.resize(static_cast<std::size_t>(n));
    path = target[0] == '/' ? target : directory_part(path) + "/" + target;
  }
  const std::size_t slash = path.rfind('/');
  const std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  if (stat(dir.c_str(), &st) != 0) return id;
  id.known = true;
  id.device = st.st_dev;
  id.inode = st.st_ino;
  id.leaf = slash == std::string::npos ? path : path.substr(slash + 1);
  return id;
}

bool same(const Identity& a, const Identity& b) {
  return a.known && b.known && a.device == b.device && a.inode == b.inode && a.leaf == b.leaf;
}

}  // namespace

std::string output_clash(const std::vector<NamedFile>& inputs, const std::vector<NamedFile>& outputs) {
  std::vector<Identity> ids;
  ids.reserve(outputs.size());
  for (const NamedFile& out : outputs) ids.push_back(identity(out.path));
  for (const NamedFile& in : inputs) {
    const Identity id = identity(in.path);
    for (std::size_t i = 0; i < outputs.size(); ++i)
      if (same(id, ids[i]))
        return "cannot write '" + outputs[i].path + "' (" + outputs[i].what + "): it is " + in.what + " '" + in.path +
               "' this run reads";
  }
  for (std::size_t i = 0; i < outputs.size(); ++i)
    for (std::size_t j = 0; j < i; ++j)
      if (!(outputs[i].layer_file && outputs[j].layer_file) && same(ids[i], ids[j]))
        return "cannot write '" + outputs[i].path + "' (" + outputs[i].what + "): it is also '" + outputs[j].path +
               "' (" + outputs[j].what + ") of this run";
  return "";
}

}  // namespace surfkit
