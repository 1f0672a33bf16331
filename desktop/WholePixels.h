#ifndef ROCKJAW_DESKTOP_WHOLEPIXELS_H
#define ROCKJAW_DESKTOP_WHOLEPIXELS_H

// In fullscreen, sdl12-compat stretches the field over the whole screen by
// whatever fraction fits: at 2560 × 1440 that is 2.67, and some columns come
// out twice as wide as their neighbours. Once the window is open, this asks
// SDL for whole multiples instead (the largest that fits, centred, with a
// black border), where the screen and the window hold the field at least
// once; a smaller screen keeps the smoothed fit. The window itself is a
// whole multiple already (WindowFactor), so only fullscreen changes.
void KeepWholePixelsInFullscreen();

#endif
