/*
 * Turns this frame's keyboard state, read through the player's bound keys, and every open pad into
 * one bitmask of game keys, one bit per key.
 */
#include "desktop/PlayerKeys.h"

#include "desktop/Pads.h"
#include "desktop/Settings.h"
#include "shared/GameKeys.h"

Uint8 ReadBoundKeys(const Uint8* keys, const SDLKey* bound)
{
    Uint8 held = 0;
    for (int bit = 0; bit < kGameKeyCount; ++bit) {
        const SDLKey key = bit <= kBottomRowAction ? bound[bit] : kGameKeys[bit];
        if (keys[key])
            held |= 1 << bit;
    }
    return held;
}

Uint8 ReadPlayerKeys()
{
    return ReadBoundKeys(SDL_GetKeyState(nullptr), settings.keys) | ReadPads();
}
