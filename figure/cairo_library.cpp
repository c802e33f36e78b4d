// cairo_library.cpp: the cairo table filled from its libraries by dlopen.
#define SURFKIT_CAIRO_LIBRARY_TABLE_ONLY
#include <surfkit/figure/cairo_library.h>

#include <dlfcn.h>

#include <string>

namespace surfkit {

namespace {

// The outcome of the single load attempt. The table may be partly filled when status is a failure,
// so it is handed out only through cairo_library(), which tests status first.
struct Loaded {
  CairoLibrary table{};
  Status status;
};

Loaded load() {
  Loaded loaded;
  // Never closed: cairo keeps caches and callbacks into them for the process's life.
  void* freetype = dlopen(freetype_soname, RTLD_NOW | RTLD_LOCAL);
  // Tried only after FreeType opened, so dlerror() below describes whichever library failed first.
  void* cairo = freetype ? dlopen(cairo_soname, RTLD_NOW | RTLD_LOCAL) : nullptr;
  if (!cairo) {
    const char* why = dlerror();
    loaded.status = Status::failure(std::string("annotations, SVG and PDF need cairo and FreeType at run time: ") +
                                    (why ? why : cairo_soname));
    return loaded;
  }
// The library argument names a local handle, so comparing it with cairo picks the soname for the
// message. The first missing function ends the load.
#define SURFKIT_CAIRO_RESOLVE(library, name)                                                 \
  loaded.table.name = reinterpret_cast<decltype(loaded.table.name)>(dlsym(library, #name)); \
  if (!loaded.table.name) {                                                                  \
    loaded.status = Status::failure(std::string("cairo: ") + #name + " missing from " +      \
                                    (library == cairo ? cairo_soname : freetype_soname));    \
    return loaded;                                                                           \
  }
  SURFKIT_CAIRO_FUNCTIONS(SURFKIT_CAIRO_RESOLVE)
#undef SURFKIT_CAIRO_RESOLVE
  return loaded;
}

const Loaded& loaded() {
  // Initialised once even with concurrent first callers. A failed load is kept too, not retried.
  static const Loaded once = load();
  return once;
}

}  // namespace

const CairoLibrary* cairo_library() {
  const Loaded& l = loaded();
  return l.status ? &l.table : nullptr;
}

Status cairo_library_status() { return loaded().status; }

}  // namespace surfkit
