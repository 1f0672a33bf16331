#ifndef ROCKJAW_ENGINE_KEYFREECOPY_H
#define ROCKJAW_ENGINE_KEYFREECOPY_H

#include <SDL.h>

// A picture holding no magenta pixel draws exactly the same keyed magenta as
// unkeyed, row by row. Looked at once, when the picture is loaded.
void NoteKeyFree(SDL_Surface* picture);

// Copies a noted picture to (x, y) of the display, within its clip
// rectangle, as a blit keyed magenta would, and returns true; returns false,
// copying nothing, for any other picture or a display it cannot write as is.
bool CopyKeyFree(SDL_Surface* picture, SDL_Surface* screen, int x, int y);

#endif
