#ifndef ROCKJAW_WEB_SDL12_H
#define ROCKJAW_WEB_SDL12_H

// Given to every source of the browser build ahead of its own includes: the
// one SDL 1.2 function the game uses that emscripten's SDL implements but
// its headers do not declare.

#include <SDL.h>

#ifdef __cplusplus
extern "C" {
#endif
Uint8* SDL_GetKeyState(int* numkeys);
#ifdef __cplusplus
}
#endif

#endif
