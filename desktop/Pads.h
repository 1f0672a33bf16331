#ifndef ROCKJAW_DESKTOP_PADS_H
#define ROCKJAW_DESKTOP_PADS_H

class GameEngine;

#include <SDL.h>

// Game pads, as sdl12-compat shows every pad SDL2 knows when asked to (one
// layout whatever the make): buttons in SDL's game-controller order, axes 0
// and 1 the left stick.
enum PadButton {
    kPadSouth,
    kPadEast,
    kPadWest,
    kPadNorth,
    kPadBack,
    kPadGuide,
    kPadStart,
    kPadLeftStick,
    kPadRightStick,
    kPadLeftShoulder,
    kPadRightShoulder,
    kPadUp,
    kPadDown,
    kPadLeft,
    kPadRight,
    kPadButtonCount
};

// The left stick's axes.
const int kStickXAxis = 0;
const int kStickYAxis = 1;

// A stick pushed less than this far (of 32767) is at rest: a worn stick
// never quite centres.
const int kStickDeadZone = 8000;

// One pad's state in a frame.
struct PadState {
    Uint32 buttons = 0; // bit n: button n held
    int stickX = 0;     // -32768 (left) to 32767 (right)
    int stickY = 0;     // -32768 (up) to 32767 (down)
};

// The game keys a pad holds: the d-pad and the stick move, North slams the
// top row, West and East the middle, South the bottom; Start is Enter on the
// title and game-over screens (`playing` is 0), never while Back is held.
Uint8 GameKeysOfPad(const PadState& pad, int playing);

// What a pad's button press asks of the switches.
enum PadCommand { kNoPadCommand, kPadPause, kPadQuit, kPadMute, kPadFullscreen };

// Start pauses and resumes a game; with Back held, Start quits, the left
// shoulder mutes and the right one toggles fullscreen.
PadCommand CommandOfPress(int button, int backHeld, int playing);

// Before SDL_Init: asks sdl12-compat to show every pad in the one layout,
// unless the user's environment says otherwise.
void PreparePads();

// Opens every pad connected; the joystick subsystem started when none is.
void OpenPads();

// While paused: with no pad open, looks again for one at most every
// kPadScanMs (or when SDL2 counts another); a pad unplugged during play pauses
// the game.
void WatchPads();

// Once a frame, after the events are drained: watches the pads as above and
// acts on the buttons pressed since the last frame (sdl12-compat queues no pad
// events). Returns 1 when a pad asks to quit.
int HandlePads();

// True when a pad's buttons changed since the last frame: a paused game wakes.
int PadsChanged();

// The number of pads open.
int PadsOpen();

// On the title, while a pad is open, a line that says so and how to start.
void DrawPadMark(GameEngine* engine);

// The game keys every open pad holds, together.
Uint8 ReadPads();

// Closes every pad and stops the joystick subsystem.
void ClosePads();

const Uint32 kPadScanMs = 2000;

#endif
