#ifndef ROCKJAW_DESKTOP_DISPLAYHOLD_H
#define ROCKJAW_DESKTOP_DISPLAYHOLD_H

// An X server without -noreset resets when its last client leaves, and a
// connection made during the reset is refused. Start-up measures the desktop
// with one start of SDL and opens the window with another: alone on the
// server, the game would drop its last connection in between. HoldDisplay
// connects first, trying again for about two seconds while a local server's
// socket is there but refuses (a reset under way), and keeps the connection;
// ReleaseDisplay closes it once the window is open.
void HoldDisplay();
void ReleaseDisplay();

#endif
