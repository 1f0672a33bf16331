/*
 * Chooses the window's size before SDL starts and passes it to sdl12-compat through environment
 * variables. SetVideoEnvironment asks FindScreenRoom for the desktop size, taken from a brief SDL
 * start and stop, cut to the window manager's work area and paired with its frame. It hands that
 * to WindowFactor and then sets the scale method and factor. WholeFactorWithin does the integer
 * fitting for both the frame-bound and the 90 % limits.
 */
#include "desktop/WindowScale.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "actors/Geometry.h"
#include "desktop/Options.h"
#include "desktop/WorkArea.h"

// The largest whole factor by which the field fits within `percent` of the
// desktop, 0 when not even 1× does.
static int WholeFactorWithin(int percent, int desktopWidth, int desktopHeight)
{
    int factor = 0;
    // Each next factor is tried while it fits, so the loop stops at the largest fitting one,
    // capped at kMaxScale. Multiplying by 100 on one side and by percent on the other compares
    // against a percentage without floating point.
    while (factor < kMaxScale && 100 * kFieldWidth * (factor + 1) <= percent * desktopWidth &&
           100 * kFieldHeight * (factor + 1) <= percent * desktopHeight)
        ++factor;
    return factor;
}

static const int kFitPercent = 90;        // of the room, for the window chosen by itself
static const int kWholeRoomPercent = 100; // never more, with the frame
static const int kHundredths = 100;

int ScaleForDesktop(int desktopWidth, int desktopHeight)
{
    return std::max(1, WholeFactorWithin(kFitPercent, desktopWidth, desktopHeight));
}

double WindowFactor(const ScreenRoom& room, int requested)
{
    if (room.width <= 0 || room.height <= 0)
        return requested > 0 ? requested : 1;
    const int freeWidth = room.width - room.frameWidth;
    const int freeHeight = room.height - room.frameHeight;
    const int holds = WholeFactorWithin(kWholeRoomPercent, freeWidth, freeHeight);
    // A fraction is used when the field fits not even once in the room less the frame, or not once
    // within 90 % of the room.
    if (std::min(holds, WholeFactorWithin(kFitPercent, room.width, room.height)) == 0) {
        const int byWidth =
            std::min(kFitPercent * room.width, kWholeRoomPercent * freeWidth) / kFieldWidth;
        const int byHeight =
            std::min(kFitPercent * room.height, kWholeRoomPercent * freeHeight) / kFieldHeight;
        // byWidth and byHeight are the scale in hundredths that fits both limits on each side. The
        // smaller one wins, floored at 1 so the factor is at least 0.01; for instance, a byWidth
        // of 85 gives 0.85.
        return std::max(1, std::min(byWidth, byHeight)) / double(kHundredths);
    }
    // Here holds is at least 1, so a request is cut to what the room holds with its frame and is
    // never raised.
    if (requested > 0)
        return std::min(requested, holds);
    return std::min(ScaleForDesktop(room.width, room.height), holds);
}

bool IsWholeFactor(double factor)
{
    return factor >= 1 && factor == static_cast<int>(factor);
}

void FindDesktopSize(int* width, int* height)
{
    *width = *height = 0;
    // When SDL cannot start video, the size stays 0 × 0 and the room counts as unknown.
    if (SDL_Init(SDL_INIT_VIDEO) < 0)
        return;
    const SDL_VideoInfo* info = SDL_GetVideoInfo();
    if (info) {
        *width = info->current_w;
        *height = info->current_h;
    }
    SDL_Quit();
}

ScreenRoom FindScreenRoom()
{
    ScreenRoom room;
    FindDesktopSize(&room.width, &room.height);
    const WindowManagerRoom manager = AskWindowManager();
    // The work area only narrows a known desktop size; with no display size the room stays
    // unknown, even when a window manager answers.
    if (manager.workWidth > 0 && manager.workHeight > 0 && room.width > 0) {
        room.width = std::min(room.width, manager.workWidth);
        room.height = std::min(room.height, manager.workHeight);
    }
    room.frameWidth = manager.frameWidth;
    room.frameHeight = manager.frameHeight;
    return room;
}

static std::string FactorText(double factor)
{
    char text[16];
    std::snprintf(text, sizeof text, "%g", factor);
    return text;
}

void SetVideoEnvironment(int scale)
{
    // A scale the user set is left alone; only the method is defaulted, and setenv's last argument
    // 0 keeps any method already set.
    if (std::getenv("SDL12COMPAT_WINDOW_SCALING")) {
        // Linear scaling would blur the pixel art, in a bigger window and in fullscreen.
        setenv("SDL12COMPAT_SCALE_METHOD", "nearest", 0);
        return;
    }
    const double factor = WindowFactor(FindScreenRoom(), scale);
    setenv("SDL12COMPAT_SCALE_METHOD", IsWholeFactor(factor) ? "nearest" : "linear", 0);
    // At factor 1 the variable stays unset. A fraction such as 0.85 is written by %g as "0.85".
    if (factor != 1)
        setenv("SDL12COMPAT_WINDOW_SCALING", FactorText(factor).c_str(), 0);
}
