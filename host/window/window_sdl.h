// The SDL functions the window host calls, looked up when a window is asked
// for. Shared by the parts of the window host; not for use elsewhere.
#pragma once

#include <SDL.h>

#include <string>

namespace host::window_sdl {

// SDL is loaded when a window is asked for, not linked: the terminal and
// --png runs then start without its fifty-odd libraries.
#define VORN_SDL_FUNCTIONS(X)       \
    X(SDL_ConvertPixels)            \
    X(SDL_CreateWindow)             \
    X(SDL_DestroyWindow)            \
    X(SDL_FillRect)                 \
    X(SDL_FlashWindow)              \
    X(SDL_GetCurrentDisplayMode)    \
    X(SDL_GetCurrentVideoDriver)    \
    X(SDL_GetDisplayUsableBounds)   \
    X(SDL_GetError)                 \
    X(SDL_GetModState)              \
    X(SDL_GetWindowBordersSize)     \
    X(SDL_GetWindowDisplayIndex)    \
    X(SDL_GetWindowPosition)        \
    X(SDL_GetWindowSurface)         \
    X(SDL_Init)                     \
    X(SDL_LockSurface)              \
    X(SDL_MapRGB)                   \
    X(SDL_PollEvent)                \
    X(SDL_Quit)                     \
    X(SDL_SetHintWithPriority)      \
    X(SDL_SetRelativeMouseMode)     \
    X(SDL_SetWindowPosition)        \
    X(SDL_SetWindowSize)            \
    X(SDL_SetWindowTitle)           \
    X(SDL_UnlockSurface)            \
    X(SDL_UpdateWindowSurface)      \
    X(SDL_UpdateWindowSurfaceRects) \
    X(SDL_WaitEventTimeout)

struct SdlApi {
#define VORN_SDL_MEMBER(f) decltype(&::f) f = nullptr;
    VORN_SDL_FUNCTIONS(VORN_SDL_MEMBER)
#undef VORN_SDL_MEMBER
};
extern SdlApi sdl;

// Opens SDL and looks its functions up, once. False, and why, when it cannot.
bool load_sdl(std::string& error);

}  // namespace host::window_sdl
