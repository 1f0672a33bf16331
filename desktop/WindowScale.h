#ifndef ROCKJAW_DESKTOP_WINDOWSCALE_H
#define ROCKJAW_DESKTOP_WINDOWSCALE_H

// The largest whole factor by which the field, scaled, stays within 90 % of
// the desktop's width and height; at least 1.
int ScaleForDesktop(int desktopWidth, int desktopHeight);

// The desktop's size, from a video-only start of SDL that is shut down again,
// so that no SDL thread runs when it returns; 0 × 0 when there is no display.
void FindDesktopSize(int* width, int* height);

// Asks sdl12-compat for a crisp window `scale` times the field (0: fitted to
// the desktop) and for the presenting path the game runs best on. Called
// before SDL starts; a value the user set in the environment stays.
void SetVideoEnvironment(int scale);

#endif
