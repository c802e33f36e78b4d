// gif_library.h: private to animate/: giflib, loaded when a GIF is first
// written. Included after every other header, it turns each call of the
// functions below into a call through the loaded table, so that a program that
// writes no GIF never maps libgif.
#ifndef SURFKIT_ANIMATE_GIF_LIBRARY_H
#define SURFKIT_ANIMATE_GIF_LIBRARY_H

#include <gif_lib.h>

#include <surfkit/platform/status.h>

namespace surfkit {

// The functions the GIF encoder calls.
#define SURFKIT_GIF_FUNCTIONS(X)                                                                               \
  X(EGifOpen) X(EGifSetGifVersion) X(EGifPutScreenDesc) X(EGifPutExtension) X(EGifPutExtensionLeader)          \
  X(EGifPutExtensionBlock) X(EGifPutExtensionTrailer) X(EGifPutImageDesc) X(EGifPutLine) X(EGifCloseFile)      \
  X(EGifGCBToExtension) X(GifMakeMapObject) X(GifFreeMapObject) X(GifErrorString)

struct GifLibrary {
#define SURFKIT_GIF_MEMBER(name) decltype(&::name) name;
  SURFKIT_GIF_FUNCTIONS(SURFKIT_GIF_MEMBER)
#undef SURFKIT_GIF_MEMBER
};

// The table, loaded at the first call from any thread (SURFKIT_GIF_SONAME, the
// library this build was linked against); null when it cannot be loaded, and
// gif_library_status() then says why. The encoder checks it before it starts.
const GifLibrary* gif_library();
Status gif_library_status();

}  // namespace surfkit

#ifndef SURFKIT_GIF_LIBRARY_TABLE_ONLY
#define EGifOpen (gif_library()->EGifOpen)
#define EGifSetGifVersion (gif_library()->EGifSetGifVersion)
#define EGifPutScreenDesc (gif_library()->EGifPutScreenDesc)
#define EGifPutExtension (gif_library()->EGifPutExtension)
#define EGifPutExtensionLeader (gif_library()->EGifPutExtensionLeader)
#define EGifPutExtensionBlock (gif_library()->EGifPutExtensionBlock)
#define EGifPutExtensionTrailer (gif_library()->EGifPutExtensionTrailer)
#define EGifPutImageDesc (gif_library()->EGifPutImageDesc)
#define EGifPutLine (gif_library()->EGifPutLine)
#define EGifCloseFile (gif_library()->EGifCloseFile)
#define EGifGCBToExtension (gif_library()->EGifGCBToExtension)
#define GifMakeMapObject (gif_library()->GifMakeMapObject)
#define GifFreeMapObject (gif_library()->GifFreeMapObject)
#define GifErrorString (gif_library()->GifErrorString)
#endif

#endif
