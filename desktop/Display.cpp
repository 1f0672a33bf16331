#include "desktop/Display.h"

#include <SDL.h>
#include <X11/Xlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

// Xlib's own handler calls exit, whose SDL_Quit then waits forever on the
// dead connection: say so and leave without running the exit handlers.
static int LoseDisplay(Display*)
{
    static const char kLine[] = "rockjaw: lost the connection to the display\n";
    [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, kLine, sizeof kLine - 1);
    _exit(1);
}

static bool ShowsNothing(const char* driver)
{
    return std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0;
}

static void RefuseInvisibleWindow()
{
    char driver[32];
    if (std::getenv("SDL_VIDEODRIVER") || !SDL_VideoDriverName(driver, sizeof driver) ||
        !ShowsNothing(driver))
        return;
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display)
        std::fprintf(stderr, "rockjaw: no display to open a window on (DISPLAY is not set)\n");
    else
        std::fprintf(stderr, "rockjaw: no display to open a window on (cannot reach \"%s\")\n",
                     display);
    std::exit(1);
}

void RefuseUnseenWindowAndWatchDisplay()
{
    RefuseInvisibleWindow();
    XSetIOErrorHandler(LoseDisplay);
}
