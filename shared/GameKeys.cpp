/*
 * Converts the eight game keys between SDL's key-state array and one byte, where bit n stands for
 * kGameKeys[n] in GameKeyBit order.
 */
#include "shared/GameKeys.h"

#include "game/MainFile.h"

const SDLKey kGameKeys[kGameKeyCount] = {SDLK_UP, SDLK_DOWN, SDLK_LEFT, SDLK_RIGHT,
                                         SDLK_q,  SDLK_a,    SDLK_z,    SDLK_RETURN};

Uint8 ReadGameKeys(const Uint8* keys)
{
    Uint8 held = 0;
    for (int bit = 0; bit < kGameKeyCount; ++bit)
        if (keys[kGameKeys[bit]])
            held |= 1 << bit;
    return held;
}

void WriteGameKeys(Uint8* keys, Uint8 held)
{
    for (int bit = 0; bit < kGameKeyCount; ++bit)
        keys[kGameKeys[bit]] = (held >> bit) & 1;
}

void HandleGameKeys(Uint8 held)
{
    // HandleKeys reads SDL's own array, so its eight entries are overwritten for that call and put
    // back afterwards.
    Uint8* keys = SDL_GetKeyState(nullptr);
    Uint8 keyboard[kGameKeyCount];
    for (int bit = 0; bit < kGameKeyCount; ++bit)
        keyboard[bit] = keys[kGameKeys[bit]];
    WriteGameKeys(keys, held);
    HandleKeys();
    for (int bit = 0; bit < kGameKeyCount; ++bit)
        keys[kGameKeys[bit]] = keyboard[bit];
}
