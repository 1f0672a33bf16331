#include "desktop/WholePixels.h"

#include <dlfcn.h>

#include "actors/Geometry.h"

// The few SDL 2 calls sdl12-compat has no SDL 1.2 form of, from the SDL 2
// library it loaded; its own SDL12COMPAT_GetWindow hands out the window.
struct Sdl2Calls {
    void* (*getWindow)();
    void* (*getRenderer)(void* window);
    int (*setIntegerScale)(void* renderer, int enable);
    int (*getWindowDisplayIndex)(void* window);
    int (*getDesktopDisplayMode)(int display, void* mode);
    void (*getWindowSize)(void* window, int* width, int* height);
};

// SDL_DisplayMode's layout: format, w, h, refresh rate, driver data.
struct DisplayMode {
    unsigned format;
    int w, h, refreshRate;
    void* driverData;
};

template <typename Function> static bool Find(void* library, const char* name, Function* call)
{
    *call = reinterpret_cast<Function>(dlsym(library, name));
    return *call != nullptr;
}

static bool FindSdl2Calls(Sdl2Calls* calls)
{
    void* sdl2 = dlopen("libSDL2-2.0.so.0", RTLD_LAZY | RTLD_NOLOAD);
    return sdl2 && Find(RTLD_DEFAULT, "SDL12COMPAT_GetWindow", &calls->getWindow) &&
           Find(sdl2, "SDL_GetRenderer", &calls->getRenderer) &&
           Find(sdl2, "SDL_RenderSetIntegerScale", &calls->setIntegerScale) &&
           Find(sdl2, "SDL_GetWindowDisplayIndex", &calls->getWindowDisplayIndex) &&
           Find(sdl2, "SDL_GetDesktopDisplayMode", &calls->getDesktopDisplayMode) &&
           Find(sdl2, "SDL_GetWindowSize", &calls->getWindowSize);
}

void KeepWholePixelsInFullscreen()
{
    Sdl2Calls calls;
    if (!FindSdl2Calls(&calls))
        return;
    void* window = calls.getWindow();
    void* renderer = window ? calls.getRenderer(window) : nullptr;
    DisplayMode desktop = {};
    if (!renderer ||
        calls.getDesktopDisplayMode(calls.getWindowDisplayIndex(window), &desktop) != 0)
        return;
    // A window smaller than the field (a small screen's) is drawn smoothed.
    int width = 0, height = 0;
    calls.getWindowSize(window, &width, &height);
    if (desktop.w >= kFieldWidth && desktop.h >= kFieldHeight && width >= kFieldWidth &&
        height >= kFieldHeight)
        calls.setIntegerScale(renderer, 1);
}
