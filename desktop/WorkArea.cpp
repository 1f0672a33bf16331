/*
 * Asks an X window manager, over a short-lived display connection, for the current desktop's work
 * area and for the frame it would put around a window. Cardinals reads 32-bit list properties, and
 * ReadWorkArea picks the current desktop's entry from _NET_WORKAREA. AskFrame runs only when the
 * manager lists frame requests in _NET_SUPPORTED. It creates an unmapped 1×1 window, requests its
 * extents, waits up to half a second in FrameArrives for the property to change, and then reads
 * it. Any field nobody answers for stays 0.
 */
#include "desktop/WorkArea.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>

#include <chrono>
#include <vector>

// A window manager that answers at all answers at once; one that does not
// leaves the frame unknown after this long.
static const std::chrono::milliseconds kFrameAnswerWait(500);

// A property of 32-bit values; empty when the window has none.
static std::vector<long> Cardinals(Display* display, Window window, const char* name)
{
    std::vector<long> values;
    // With only_if_exists set to True, an atom nobody created comes back as None, so the property
    // is treated as absent and no atom is created.
    const Atom property = XInternAtom(display, name, True);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    // Up to 1024 values are read. Xlib returns format-32 data as an array of long whatever long's
    // width is, so the values are copied as longs.
    if (property != None &&
        XGetWindowProperty(display, window, property, 0, 1024, False, AnyPropertyType, &type,
                           &format, &count, &after, &data) == Success &&
        format == 32 && (type == XA_CARDINAL || type == XA_ATOM)) {
        const long* longs = reinterpret_cast<const long*>(data);
        values.assign(longs, longs + count);
    }
    // Freed whether or not the values were taken, since a call that succeeds can return data of an
    // unwanted type.
    if (data)
        XFree(data);
    return values;
}

static bool Supports(Display* display, const char* name)
{
    const Atom wanted = XInternAtom(display, name, True);
    // A missing _NET_SUPPORTED or an unknown atom gives false, so AskFrame sends nothing.
    for (long atom : Cardinals(display, DefaultRootWindow(display), "_NET_SUPPORTED"))
        if (wanted != None && static_cast<Atom>(atom) == wanted)
            return true;
    return false;
}

static void ReadWorkArea(Display* display, WindowManagerRoom* room)
{
    const Window root = DefaultRootWindow(display);
    const std::vector<long> current = Cardinals(display, root, "_NET_CURRENT_DESKTOP");
    const std::vector<long> areas = Cardinals(display, root, "_NET_WORKAREA");
    // Without _NET_CURRENT_DESKTOP, desktop 0 is used. _NET_WORKAREA holds x, y, width and height
    // per desktop, so desktop 2 needs at least 12 values and reads its width at index 10 and its
    // height at 11.
    const size_t desktop = current.empty() ? 0 : current[0];
    if (areas.size() < 4 * (desktop + 1))
        return;
    room->workWidth = static_cast<int>(areas[4 * desktop + 2]);
    room->workHeight = static_cast<int>(areas[4 * desktop + 3]);
}

// Waits for the window manager to set the frame on the window.
static bool FrameArrives(Display* display, Window window, Atom frame)
{
    const auto deadline = std::chrono::steady_clock::now() + kFrameAnswerWait;
    for (;;) {
        // Queued events are drained first, because poll wakes only on new socket data and would
        // miss events Xlib has already read in.
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == PropertyNotify && event.xproperty.window == window &&
                event.xproperty.atom == frame)
                return true;
        }
        // The time left is recomputed each round, so unrelated events cannot stretch the wait past
        // the deadline.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd connection = {ConnectionNumber(display), POLLIN, 0};
        // A timeout or a poll error gives up, and the frame then stays 0.
        if (left.count() <= 0 || poll(&connection, 1, static_cast<int>(left.count())) <= 0)
            return false;
    }
}

static void AskFrame(Display* display, WindowManagerRoom* room)
{
    if (!Supports(display, "_NET_REQUEST_FRAME_EXTENTS"))
        return;
    const Window root = DefaultRootWindow(display);
    // The window is never mapped; the request is made for a window that is not yet on screen.
    const Window window = XCreateSimpleWindow(display, root, 0, 0, 1, 1, 0, 0, 0);
    // The mask is selected before the request is sent, so the PropertyNotify the manager triggers
    // is delivered to this connection.
    XSelectInput(display, window, PropertyChangeMask);
    XEvent request = {};
    request.xclient.type = ClientMessage;
    request.xclient.window = window;
    request.xclient.message_type = XInternAtom(display, "_NET_REQUEST_FRAME_EXTENTS", False);
    request.xclient.format = 32;
    // The message goes to the root window with the substructure masks, where a window manager
    // listens for requests about client windows.
    XSendEvent(display, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &request);
    XFlush(display);
    const Atom frame = XInternAtom(display, "_NET_FRAME_EXTENTS", False);
    if (FrameArrives(display, window, frame)) {
        const std::vector<long> sides = Cardinals(display, window, "_NET_FRAME_EXTENTS");
        if (sides.size() == 4) {
            // Extents arrive as left, right, top and bottom; for example 1, 1, 28 and 1 give a
            // frame 2 wide and 29 high.
            room->frameWidth = static_cast<int>(sides[0] + sides[1]);
            room->frameHeight = static_cast<int>(sides[2] + sides[3]);
        }
    }
    XDestroyWindow(display, window);
}

WindowManagerRoom AskWindowManager()
{
    WindowManagerRoom room;
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return room;
    // Both queries share one connection, which is closed before returning, so no X connection
    // outlives the call.
    ReadWorkArea(display, &room);
    AskFrame(display, &room);
    XCloseDisplay(display);
    return room;
}
