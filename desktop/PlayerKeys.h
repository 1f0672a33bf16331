#ifndef ROCKJAW_DESKTOP_PLAYERKEYS_H
#define ROCKJAW_DESKTOP_PLAYERKEYS_H

#include <SDL.h>

// The game keys a keyboard's state holds when the actions are on these keys
// (the settings' order); Enter is always Enter.
Uint8 ReadBoundKeys(const Uint8* keys, const SDLKey* bound);

// The game keys the player holds this frame: the keyboard, read through the
// settings' keys, and every pad.
Uint8 ReadPlayerKeys();

#endif
