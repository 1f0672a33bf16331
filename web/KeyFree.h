#ifndef ROCKJAW_WEB_KEYFREE_H
#define ROCKJAW_WEB_KEYFREE_H

#include <SDL.h>

// Every picture the game draws is blitted with its colour key (magenta), so
// every blit would test every pixel against it; most pictures hold no pixel
// of that colour at all, and are copied row by row as they are. Each picture
// is looked through once for its key, as SDL's own run-length acceleration
// does, and again after anything draws on it. On the playing screen this
// takes the blits from 1.1 ms to 0.5 ms of the main thread a frame on the
// shared build machine (a CPU profile of the page playing a replay): the
// field's ground alone is 388,800 pixels.

// True when no pixel of the picture has the key's colour. The display is
// never counted on, as the engine also writes its pixels directly.
bool HoldsNoKey(SDL_Surface* picture, Uint32 key);

// The picture is drawn on, freed, or given another key: it is looked through again.
void ForgetKeyScan(const SDL_Surface* picture);

#endif
