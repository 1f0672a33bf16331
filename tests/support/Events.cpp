/*
 * Builds SDL events by hand. Each one is zeroed first so unset fields read as 0, and its type goes
 * both in the union's tag and in the member struct that SDL reads.
 */
#include "support/Events.h"

SDL_Event KeyEvent(Uint8 type, SDLKey key, SDLMod mod)
{
    SDL_Event event = {};
    event.type = type;
    event.key.type = type;
    // Any type other than SDL_KEYDOWN, SDL_KEYUP included, gives SDL_RELEASED.
    event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.sym = key;
    event.key.keysym.mod = mod;
    return event;
}

SDL_Event KeyPress(SDLKey key, SDLMod mod)
{
    return KeyEvent(SDL_KEYDOWN, key, mod);
}

SDL_Event FocusChange(Uint8 state, Uint8 gain)
{
    SDL_Event event = {};
    event.type = SDL_ACTIVEEVENT;
    event.active.type = SDL_ACTIVEEVENT;
    event.active.state = state;
    event.active.gain = gain;
    return event;
}

SDL_Event QuitEvent()
{
    SDL_Event event = {};
    event.type = SDL_QUIT;
    return event;
}

SDL_Event MotionEvent()
{
    SDL_Event event = {};
    event.type = SDL_MOUSEMOTION;
    event.motion.type = SDL_MOUSEMOTION;
    return event;
}
