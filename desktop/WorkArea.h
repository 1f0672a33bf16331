#ifndef ROCKJAW_DESKTOP_WORKAREA_H
#define ROCKJAW_DESKTOP_WORKAREA_H

// What an X window manager leaves a window: its work area (the screen less
// the docks and panels that reserve a side, _NET_WORKAREA of the current
// desktop) and the frame it puts around a window (_NET_FRAME_EXTENTS, asked for
// before the window exists). Each is 0 × 0 where there is no X display or no
// window manager that says.
struct WindowManagerRoom {
    int workWidth = 0, workHeight = 0;
    int frameWidth = 0, frameHeight = 0; // left and right, top and bottom together
};

WindowManagerRoom AskWindowManager();

#endif
