#ifndef ROCKJAW_DESKTOP_DISPLAY_H
#define ROCKJAW_DESKTOP_DISPLAY_H

// Called once the video mode is set. A window nobody can see ends the game:
// when SDL fell back to a driver that shows nothing (offscreen, dummy) and
// the user did not ask for one through SDL_VIDEODRIVER, one line says why
// and the exit status is 1. From then on, losing the X display (the server
// gone, the window destroyed by another client) ends the game at once with
// one line and status 1, rather than Xlib's exit hanging in SDL_Quit.
void RefuseUnseenWindowAndWatchDisplay();

#endif
