#ifndef ROCKJAW_DESKTOP_WINDOWSCALE_H
#define ROCKJAW_DESKTOP_WINDOWSCALE_H

// The largest whole factor by which the field, scaled, stays within 90 % of
// the desktop's width and height; at least 1.
int ScaleForDesktop(int desktopWidth, int desktopHeight);

// Where the window may go: the desktop's size, or the work area a window
// manager leaves of it (less its docks and panels), and the frame the window
// manager puts around the window.
struct ScreenRoom {
    int width = 0, height = 0; // 0 × 0: unknown
    int frameWidth = 0, frameHeight = 0;
};

// The window's size in multiples of the field. `requested` (0: none) is the
// --scale asked for. Where the field fits within 90 % of the room at 1× and
// within the room with its frame, a whole factor: the one requested, but no
// larger than the room holds with the frame (the window never reaches under a
// panel or off the screen), else ScaleForDesktop's, as long as the room holds
// it. In a smaller room, the fraction below 1 (in hundredths) that fits within
// 90 % and within the room with the frame. A room of unknown size (0 × 0)
// takes the request, or 1.
double WindowFactor(const ScreenRoom& room, int requested);

// A whole factor keeps every pixel a square of equal pixels (nearest-pixel
// scaling); a fraction below 1 is drawn smoothed, or rows would be dropped.
bool IsWholeFactor(double factor);

// The desktop's size, from a video-only start of SDL that is shut down again,
// so that no SDL thread runs when it returns; 0 × 0 when there is no display.
void FindDesktopSize(int* width, int* height);

// The room for the window: the desktop's size, cut to an X window manager's
// work area, with the frame it puts around a window.
ScreenRoom FindScreenRoom();

// Asks sdl12-compat for a window WindowFactor times the field (sharp
// pixels for a whole factor, smoothed below 1) and for the presenting path
// the game runs best on. Called before SDL starts; a value the user set in
// the environment stays.
void SetVideoEnvironment(int scale);

#endif
