#ifndef ROCKJAW_DESKTOP_WINDOWSCALE_H
#define ROCKJAW_DESKTOP_WINDOWSCALE_H

// The largest whole factor by which the field, scaled, stays within 90 % of
// the desktop's width and height; at least 1.
int ScaleForDesktop(int desktopWidth, int desktopHeight);

// The window's size in multiples of the field. `requested` (0: none) is the
// --scale asked for. On a desktop where the field fits within 90 % at 1×,
// a whole factor: the one requested, but no larger than fits the desktop
// (the window is never larger than the screen), else ScaleForDesktop's. On a
// smaller desktop, the fraction below 1 (in hundredths) that fits within
// 90 %. A desktop of unknown size (0 × 0) takes the request, or 1.
double WindowFactor(int desktopWidth, int desktopHeight, int requested);

// A whole factor keeps every pixel a square of equal pixels (nearest-pixel
// scaling); a fraction below 1 is drawn smoothed, or rows would be dropped.
bool IsWholeFactor(double factor);

// The desktop's size, from a video-only start of SDL that is shut down again,
// so that no SDL thread runs when it returns; 0 × 0 when there is no display.
void FindDesktopSize(int* width, int* height);

// Asks sdl12-compat for a window WindowFactor times the field (sharp
// pixels for a whole factor, smoothed below 1) and for the presenting path
// the game runs best on. Called before SDL starts; a value the user set in
// the environment stays.
void SetVideoEnvironment(int scale);

#endif
