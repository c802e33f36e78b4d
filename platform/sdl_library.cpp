// sdl_library.cpp: the SDL table filled from libSDL2 by dlopen.
#include <surfkit/platform/sdl_library.h>

#include <dlfcn.h>

namespace surfkit {

namespace {

// The library stays loaded once opened: SDL and the display libraries it loads
// register handlers of their own that must outlive any window.
const SdlLibrary* load() {
  void* handle = dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) return nullptr;
  static SdlLibrary table;
  bool complete = true;
#define SURFKIT_SDL_RESOLVE(name)                                          \
  table.name = reinterpret_cast<decltype(table.name)>(dlsym(handle, #name)); \
  complete = complete && table.name != nullptr;
  SURFKIT_SDL_FUNCTIONS(SURFKIT_SDL_RESOLVE)
#undef SURFKIT_SDL_RESOLVE
  if (!complete) {
    dlclose(handle);
    return nullptr;
  }
  return &table;
}

}  // namespace

const SdlLibrary* sdl_library() {
  static const SdlLibrary* const library = load();
  return library;
}

}  // namespace surfkit
