// ffmpeg_library.cpp: the FFmpeg table filled from its libraries by dlopen.
#include <surfkit/animate/ffmpeg_library.h>

#include <dlfcn.h>

#include <string>

namespace surfkit {

namespace {

// Expands to avutil_index = 0, swscale_index = 1, avcodec_index = 2 and avformat_index = 3, which
// leaves library_count at 4.
enum FfmpegLibraryIndex {
#define SURFKIT_FFMPEG_INDEX(library, soname) library##_index,
  SURFKIT_FFMPEG_LIBRARIES(SURFKIT_FFMPEG_INDEX)
#undef SURFKIT_FFMPEG_INDEX
      library_count
};

// Built from the same list as the indices, so a library's name and its handle share one position
// even if the list is reordered.
constexpr const char* build_names[library_count] = {
#define SURFKIT_FFMPEG_SONAME(library, soname) soname,
    SURFKIT_FFMPEG_LIBRARIES(SURFKIT_FFMPEG_SONAME)
#undef SURFKIT_FFMPEG_SONAME
};

struct Loaded {
  FfmpegLibrary table;
  Status status;
};

}  // namespace

const char* ffmpeg_library_names() {
  // The joined string is static because callers keep only the pointer from c_str().
  static const std::string names = [] {
    std::string list;
    for (const char* name : build_names) list += (list.empty() ? "" : ", ") + std::string(name);
    return list;
  }();
  return names.c_str();
}

// The names must follow the order of FfmpegLibraryIndex, since each function is looked up through
// its library's index.
Status load_ffmpeg_library(const char* const names[4], FfmpegLibrary& table) {
  static_assert(library_count == 4);
  void* handles[library_count] = {};
  const auto close_all = [&handles] {
    for (void*& handle : handles)
      if (handle) dlclose(handle), handle = nullptr;
  };
  for (int i = 0; i < library_count; ++i) {
    // RTLD_NOW binds every symbol at once, so an unusable library fails here and not in the middle
    // of encoding. RTLD_LOCAL keeps its symbols from resolving references in libraries loaded
    // later.
    handles[i] = dlopen(names[i], RTLD_NOW | RTLD_LOCAL);
    if (!handles[i]) {
      // dlerror names the file missing: this library or one it needs (libx264...).
      const char* why = dlerror();
      // The text is copied before close_all, because dlclose may overwrite the message that
      // dlerror returned.
      std::string reason = std::string("MP4 needs FFmpeg's libraries at run time: ") + (why ? why : names[i]);
      close_all();
      return Status::failure(reason);
    }
  }
  // Filled apart from the caller's table, so a function missing halfway leaves that table as it
  // was.
  FfmpegLibrary found;
#define SURFKIT_FFMPEG_RESOLVE(library, name)                                                          \
  found.name = reinterpret_cast<decltype(found.name)>(dlsym(handles[library##_index], #name));         \
  if (!found.name) {                                                                                   \
    close_all();                                                                                       \
    return Status::failure(std::string("MP4: FFmpeg's ") + names[library##_index] + " has no " #name); \
  }
  SURFKIT_FFMPEG_FUNCTIONS(SURFKIT_FFMPEG_RESOLVE)
#undef SURFKIT_FFMPEG_RESOLVE
  table = found;
  // The handles are dropped without dlclose: the table's pointers are good only while the
  // libraries stay mapped.
  return {};
}

const FfmpegLibrary* ffmpeg_library(Status& status) {
  // Loaded once: the libraries (and x264's) are never unloaded while a process runs.
  static const Loaded loaded = [] {
    Loaded l;
    l.status = load_ffmpeg_library(build_names, l.table);
    return l;
  }();
  status = loaded.status;
  return status ? &loaded.table : nullptr;
}

}  // namespace surfkit
