// sdl_library.h: private to platform/: SDL2, loaded at run time. Every SDL call of
// the toolkit goes through this one table, so that a program that never opens a
// window never maps libSDL2 or the display libraries it pulls in.
#ifndef SURFKIT_PLATFORM_SDL_LIBRARY_H
#define SURFKIT_PLATFORM_SDL_LIBRARY_H

#define SDL_MAIN_HANDLED
#include <SDL.h>

namespace surfkit {

// The SDL functions the window uses. SDL_BlitSurface is a macro for SDL_UpperBlit.
#define SURFKIT_SDL_FUNCTIONS(X)                                                                            \
  X(SDL_LogSetOutputFunction) X(SDL_SetHint) X(SDL_InitSubSystem) X(SDL_Quit) X(SDL_GetCurrentVideoDriver) \
  X(SDL_CreateWindow) X(SDL_DestroyWindow) X(SDL_SetWindowTitle) X(SDL_SetWindowMinimumSize)               \
  X(SDL_StopTextInput) X(SDL_CreateRGBSurfaceWithFormatFrom) X(SDL_FreeSurface) X(SDL_SetPaletteColors)    \
  X(SDL_GetWindowSurface) X(SDL_UpdateWindowSurface) X(SDL_UpperBlit) X(SDL_FillRect) X(SDL_MapRGB)         \
  X(SDL_LockSurface) X(SDL_UnlockSurface) X(SDL_GetTicks64) X(SDL_PumpEvents) X(SDL_FlushEvents)            \
  X(SDL_WaitEventTimeout) X(SDL_PollEvent)

struct SdlLibrary {
#define SURFKIT_SDL_POINTER(name) decltype(&::name) name;
  SURFKIT_SDL_FUNCTIONS(SURFKIT_SDL_POINTER)
#undef SURFKIT_SDL_POINTER
};

// Loads libSDL2-2.0.so.0 on the first call and resolves the whole table; nullptr
// (and nothing loaded) when the library or any of its functions is missing. Later
// calls give the same answer without trying again.
const SdlLibrary* sdl_library();

}  // namespace surfkit

#endif
