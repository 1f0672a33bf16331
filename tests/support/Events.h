#ifndef ROCKJAW_TESTS_EVENTS_H
#define ROCKJAW_TESTS_EVENTS_H

#include <SDL.h>

// Events as SDL would queue them, for pushing into the real frame loop.
SDL_Event KeyEvent(Uint8 type, SDLKey key, SDLMod mod = KMOD_NONE);
SDL_Event KeyPress(SDLKey key, SDLMod mod = KMOD_NONE);
SDL_Event FocusChange(Uint8 state, Uint8 gain);
SDL_Event QuitEvent();
SDL_Event MotionEvent();

#endif
