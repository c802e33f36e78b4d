// codec_libraries.cpp: the giflib and libwebp tables filled by dlopen, each at
// its first use, from the libraries in any order.
#define SURFKIT_GIF_LIBRARY_TABLE_ONLY
#define SURFKIT_WEBP_LIBRARY_TABLE_ONLY

#include <dlfcn.h>

#include <string>

#if SURFKIT_ANIMATE_GIF
#include <surfkit/animate/gif_library.h>
#endif
#if SURFKIT_ANIMATE_WEBP
#include <surfkit/animate/webp_library.h>
#endif

namespace surfkit {

namespace {

template <class Table>
struct Loaded {
  Table table{};
  Status status;
};

// Opens the libraries named (kept open for the process's life); false, with
// status saying why, when one cannot be.
bool open_all(const char* const* names, int count, void** handles, const char* what, Status& status) {
  for (int i = 0; i < count; ++i) {
    handles[i] = dlopen(names[i], RTLD_NOW | RTLD_LOCAL);
    if (!handles[i]) {
      const char* why = dlerror();
      status = Status::failure(std::string(what) + " needs its library at run time: " + (why ? why : names[i]));
      return false;
    }
  }
  return true;
}

// The function of that name in the first of the libraries that has it.
void* find(void* const* handles, int count, const char* name) {
  for (int i = 0; i < count; ++i)
    if (void* f = dlsym(handles[i], name)) return f;
  return nullptr;
}

}  // namespace

#define SURFKIT_RESOLVE(name)                                                                      \
  loaded.table.name = reinterpret_cast<decltype(loaded.table.name)>(find(handles, count, #name));  \
  if (!loaded.table.name) {                                                                        \
    loaded.status = Status::failure(std::string(what) + ": " #name " missing from its library");  \
    return loaded;                                                                                 \
  }

#if SURFKIT_ANIMATE_GIF
namespace {
Loaded<GifLibrary> load_gif() {
  Loaded<GifLibrary> loaded;
  static const char* const names[] = {SURFKIT_GIF_SONAME};
  constexpr int count = sizeof names / sizeof names[0];
  const char* what = "GIF";
  void* handles[count] = {};
  if (!open_all(names, count, handles, what, loaded.status)) return loaded;
  SURFKIT_GIF_FUNCTIONS(SURFKIT_RESOLVE)
  return loaded;
}
const Loaded<GifLibrary>& gif() {
  static const Loaded<GifLibrary> once = load_gif();
  return once;
}
}  // namespace
const GifLibrary* gif_library() { return gif().status ? &gif().table : nullptr; }
Status gif_library_status() { return gif().status; }
#endif

#if SURFKIT_ANIMATE_WEBP
namespace {
Loaded<WebpLibrary> load_webp() {
  Loaded<WebpLibrary> loaded;
  static const char* const names[] = {SURFKIT_WEBP_SONAMES};
  constexpr int count = sizeof names / sizeof names[0];
  const char* what = "WebP";
  void* handles[count] = {};
  if (!open_all(names, count, handles, what, loaded.status)) return loaded;
  SURFKIT_WEBP_FUNCTIONS(SURFKIT_RESOLVE)
  return loaded;
}
const Loaded<WebpLibrary>& webp() {
  static const Loaded<WebpLibrary> once = load_webp();
  return once;
}
}  // namespace
const WebpLibrary* webp_library() { return webp().status ? &webp().table : nullptr; }
Status webp_library_status() { return webp().status; }
#endif

}  // namespace surfkit
