#ifndef ROCKJAW_WEB_SURFACES_H
#define ROCKJAW_WEB_SURFACES_H

#include <SDL.h>

// A new picture, cleared, drawn in memory as SDL 1.2 draws.
SDL_Surface* NewPicture(int width, int height);

void SetPicturePixel(SDL_Surface* picture, int x, int y, Uint8 r, Uint8 g, Uint8 b);

#endif
