#ifndef ROCKJAW_TESTS_SPIES_H
#define ROCKJAW_TESTS_SPIES_H

#include <SDL.h>
#include <SDL_mixer.h>

#include <functional>
#include <vector>

// Every sound the game started, with the arguments it passed.
struct SoundCall {
    int channel;
    Mix_Chunk* chunk;
    int loops;
    int ticks;
};
std::vector<SoundCall>& SoundsPlayed();

// Surfaces made through SDL's creating calls and not yet freed.
long LiveSurfaces();

// Locks taken on the surface through SDL_LockSurface and not given back.
int LocksHeldOn(const SDL_Surface* surface);

// Frames flipped onto the display so far.
long Flips();

// Calls of SDL_Delay so far; `act` is called after each with the count
// (nullptr for nothing).
long Delays();
void OnDelay(std::function<void(long)> act);

// Calls of flock and mkdir made in this process so far: the high-score
// save's tries at its folder's lock and at making its folder.
long FlockCalls();
long MkdirCalls();

#endif
