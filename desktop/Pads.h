#ifndef ROCKJAW_DESKTOP_PADS_H
#define ROCKJAW_DESKTOP_PADS_H

#include <SDL.h>

#include "shared/PadTable.h"

class GameEngine;

// Game pads, as sdl12-compat shows every pad SDL2 knows when asked to: one
// layout whatever the make (shared/PadTable.h), axes 0 and 1 the left stick.
const int kStickXAxis = 0;
const int kStickYAxis = 1;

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

const Uint32 kPadScanMs = 2000;

#endif
