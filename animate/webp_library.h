// webp_library.h: private to animate/: libwebp and libwebpmux, loaded when a
// WebP is first written. Included after every other header, it turns each call
// of the functions below into a call through the loaded table (the headers'
// inline wrappers as the calls they make), so that a program that writes no
// WebP never maps them.
#ifndef SURFKIT_ANIMATE_WEBP_LIBRARY_H
#define SURFKIT_ANIMATE_WEBP_LIBRARY_H

#include <webp/encode.h>
#include <webp/mux.h>

#include <surfkit/platform/status.h>

namespace surfkit {

// The functions the WebP encoder calls.
#define SURFKIT_WEBP_FUNCTIONS(X)                                                                               \
  X(WebPConfigInitInternal) X(WebPValidateConfig) X(WebPPictureInitInternal) X(WebPPictureImportRGB)           \
  X(WebPPictureFree) X(WebPFree) X(WebPAnimEncoderOptionsInitInternal) X(WebPAnimEncoderNewInternal)           \
  X(WebPAnimEncoderAdd) X(WebPAnimEncoderAssemble) X(WebPAnimEncoderGetError) X(WebPAnimEncoderDelete)

struct WebpLibrary {
#define SURFKIT_WEBP_MEMBER(name) decltype(&::name) name;
  SURFKIT_WEBP_FUNCTIONS(SURFKIT_WEBP_MEMBER)
#undef SURFKIT_WEBP_MEMBER
};

// The table, loaded at the first call from any thread (SURFKIT_WEBP_SONAMES, the
// libraries this build was linked against); null when they cannot be loaded,
// and webp_library_status() then says why. The encoder checks it before it starts.
const WebpLibrary* webp_library();
Status webp_library_status();

}  // namespace surfkit

#ifndef SURFKIT_WEBP_LIBRARY_TABLE_ONLY
#define WebPValidateConfig (webp_library()->WebPValidateConfig)
#define WebPPictureImportRGB (webp_library()->WebPPictureImportRGB)
#define WebPPictureFree (webp_library()->WebPPictureFree)
#define WebPAnimEncoderAdd (webp_library()->WebPAnimEncoderAdd)
#define WebPAnimEncoderAssemble (webp_library()->WebPAnimEncoderAssemble)
#define WebPAnimEncoderGetError (webp_library()->WebPAnimEncoderGetError)
#define WebPAnimEncoderDelete (webp_library()->WebPAnimEncoderDelete)
#define WebPConfigInit(config) \
  (webp_library()->WebPConfigInitInternal((config), WEBP_PRESET_DEFAULT, 75.f, WEBP_ENCODER_ABI_VERSION))
#define WebPPictureInit(picture) (webp_library()->WebPPictureInitInternal((picture), WEBP_ENCODER_ABI_VERSION))
#define WebPAnimEncoderOptionsInit(options) \
  (webp_library()->WebPAnimEncoderOptionsInitInternal((options), WEBP_MUX_ABI_VERSION))
#define WebPAnimEncoderNew(width, height, options) \
  (webp_library()->WebPAnimEncoderNewInternal((width), (height), (options), WEBP_MUX_ABI_VERSION))
#define WebPDataClear(data) (webp_library()->WebPFree(const_cast<std::uint8_t*>((data)->bytes)), WebPDataInit(data))
#endif

#endif
