#include "desktop/WindowScale.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "actors/Geometry.h"
#include "desktop/Options.h"

// The largest whole factor by which the field fits within `percent` of the
// desktop, 0 when not even 1× does.
static int WholeFactorWithin(int percent, int desktopWidth, int desktopHeight)
{
    int factor = 0;
    while (factor < kMaxScale && 100 * kFieldWidth * (factor + 1) <= percent * desktopWidth &&
           100 * kFieldHeight * (factor + 1) <= percent * desktopHeight)
        ++factor;
    return factor;
}

static const int kFitPercent = 90;
static const int kHundredths = 100;

int ScaleForDesktop(int desktopWidth, int desktopHeight)
{
    return std::max(1, WholeFactorWithin(kFitPercent, desktopWidth, desktopHeight));
}

double WindowFactor(int desktopWidth, int desktopHeight, int requested)
{
    if (desktopWidth <= 0 || desktopHeight <= 0)
        return requested > 0 ? requested : 1;
    if (WholeFactorWithin(kFitPercent, desktopWidth, desktopHeight) == 0) {
        const int byWidth = kFitPercent * desktopWidth / kFieldWidth;
        const int byHeight = kFitPercent * desktopHeight / kFieldHeight;
        return std::max(1, std::min(byWidth, byHeight)) / double(kHundredths);
    }
    if (requested > 0)
        return std::min(requested, WholeFactorWithin(100, desktopWidth, desktopHeight));
    return ScaleForDesktop(desktopWidth, desktopHeight);
}

bool IsWholeFactor(double factor)
{
    return factor >= 1 && factor == static_cast<int>(factor);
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

static std::string FactorText(double factor)
{
    char text[16];
    std::snprintf(text, sizeof text, "%g", factor);
    return text;
}

void SetVideoEnvironment(int scale)
{
    if (std::getenv("SDL12COMPAT_WINDOW_SCALING")) {
        // Linear scaling would blur the pixel art, in a bigger window and in fullscreen.
        setenv("SDL12COMPAT_SCALE_METHOD", "nearest", 0);
        return;
    }
    int width, height;
    FindDesktopSize(&width, &height);
    const double factor = WindowFactor(width, height, scale);
    setenv("SDL12COMPAT_SCALE_METHOD", IsWholeFactor(factor) ? "nearest" : "linear", 0);
    if (factor != 1)
        setenv("SDL12COMPAT_WINDOW_SCALING", FactorText(factor).c_str(), 0);
}
