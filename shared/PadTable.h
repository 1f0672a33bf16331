#ifndef ROCKJAW_SHARED_PADTABLE_H
#define ROCKJAW_SHARED_PADTABLE_H

#include <SDL.h>

class GameEngine;

// A game pad in one layout whatever its make, as SDL's game controllers and
// the browser's standard gamepads both give it: buttons in SDL's
// game-controller order, the left stick's two axes.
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

// What a pad's presses ask of the switches.
enum PadCommand { kNoPadCommand, kPadPause, kPadQuit, kPadMute, kPadFullscreen };

// The one command of the buttons pressed since the last frame (`held` is the
// pad's state now): Start pauses and resumes a game; with Back held, Start
// quits, the left shoulder mutes and the right one toggles fullscreen. A chord
// asks for one thing only, the first of quit, pause, mute, fullscreen.
PadCommand CommandOfPresses(Uint32 pressed, Uint32 held, int playing);

// On the title, while at least one pad is connected, the line that says so
// and how to start: every program shows the same.
void DrawPadLine(GameEngine* engine, int padsConnected);

#endif
