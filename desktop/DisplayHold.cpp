/*
 * Keeps one X connection open in a file-wide pointer from HoldDisplay until ReleaseDisplay; a
 * failed open is retried every 20 ms for up to 2 s, only while a local socket file exists.
 */
#include "desktop/DisplayHold.h"

#include <X11/Xlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

static Display* held = nullptr;

// A reset takes a few milliseconds, a busy machine's a few hundred.
static const std::chrono::milliseconds kResetWait(2000);
static const std::chrono::milliseconds kResetLook(20);

// The socket of a local display (":N", ":N.S", "unix:N"); "" for others.
static std::string LocalSocket(const std::string& display)
{
    const size_t colon = display.find(':');
    if (colon == std::string::npos || (colon != 0 && display.compare(0, colon, "unix") != 0))
        return "";
    // Takes the digits between the colon and the first dot after it: ":1.0" gives "1", "unix:12"
    // gives "12".
    const std::string number = display.substr(colon + 1, display.find('.', colon) - colon - 1);
    if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos)
        return "";
    return "/tmp/.X11-unix/X" + number;
}

void HoldDisplay()
{
    const char* display = std::getenv("DISPLAY");
    if (held || !display || !*display)
        return;
    const std::string socket = LocalSocket(display);
    const auto deadline = std::chrono::steady_clock::now() + kResetWait;
    // An empty socket path, or a socket file that has gone, stops the retries after the first
    // failure.
    while (!(held = XOpenDisplay(display)) && !socket.empty() &&
           access(socket.c_str(), F_OK) == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(kResetLook);
}

void ReleaseDisplay()
{
    if (held)
        XCloseDisplay(held);
    held = nullptr;
}
