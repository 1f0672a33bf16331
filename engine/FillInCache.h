#ifndef ROCKJAW_ENGINE_FILLINCACHE_H
#define ROCKJAW_ENGINE_FILLINCACHE_H

#include <SDL.h>

// SDL_FillRect's result, clipped the same way, written through the cache.
void FillInCache(SDL_Surface* display, SDL_Rect area, Uint32 value);

#endif
