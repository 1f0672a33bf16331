#include "desktop/WindowScale.h"

#include <SDL.h>

#include <cstdlib>
#include <string>

#include "actors/Geometry.h"
#include "desktop/Options.h"

int ScaleForDesktop(int desktopWidth, int desktopHeight)
{
    int factor = 1;
    // Within 90 %: 10 × size ≤ 9 × desktop, in whole numbers.
    while (factor < kMaxScale && 10 * kFieldWidth * (factor + 1) <= 9 * desktopWidth &&
           10 * kFieldHeight * (factor + 1) <= 9 * desktopHeight)
        ++factor;
    return factor;
}

void FindDesktopSize(int* width, int* height)
{
    *width = *height = 0;
    if (SDL_Init(SDL_INIT_VIDEO) < 0)
        return;
    const SDL_VideoInfo* info = SDL_GetVideoInfo();
    if (info) {
        *width = info->current_w;
        *height = info->current_h;
    }
    SDL_Quit();
}

void SetVideoEnvironment(int scale)
{
    // Linear scaling would blur the pixel art, in a bigger window and in fullscreen.
    setenv("SDL12COMPAT_SCALE_METHOD", "nearest", 0);
    if (std::getenv("SDL12COMPAT_WINDOW_SCALING"))
        return;
    if (scale == 0) {
        int width, height;
        FindDesktopSize(&width, &height);
        scale = ScaleForDesktop(width, height);
    }
    if (scale > 1)
        setenv("SDL12COMPAT_WINDOW_SCALING", std::to_string(scale).c_str(), 0);
}
