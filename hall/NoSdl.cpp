// The SDL and SDL_mixer functions the rules and the shared layer call, as a
// machine without a display, a sound device or a picture would answer them:
// the hall plays runs undrawn and unheard, so it links neither SDL, SDL_mixer
// nor what they load (ALSA, X11). The rules' only use of SDL while a run is
// proved is the key array, which the session writes before each frame's
// HandleKeys; the sound the rules start is refused, as a mixer without a
// device refuses it. Everything else reports that there is no device.
#include <SDL.h>
#include <SDL_mixer.h>

static char noDevice[] = "rockjaw-hall has no display, sound device or pictures";

static Uint8 keys[SDLK_LAST];

int SDL_Init(Uint32)
{
    return -1;
}

void SDL_Quit() {}

char* SDL_GetError()
{
    return noDevice;
}

Uint8* SDL_GetKeyState(int* numkeys)
{
    if (numkeys)
        *numkeys = SDLK_LAST;
    return keys;
}

int SDL_PollEvent(SDL_Event*)
{
    return 0;
}

SDL_Surface* SDL_SetVideoMode(int, int, int, Uint32)
{
    return nullptr;
}

SDL_Surface* SDL_GetVideoSurface()
{
    return nullptr;
}

void SDL_WM_SetCaption(const char*, const char*) {}

int SDL_WM_ToggleFullScreen(SDL_Surface*)
{
    return 0;
}

int SDL_Flip(SDL_Surface*)
{
    return -1;
}

SDL_RWops* SDL_RWFromConstMem(const void*, int)
{
    return nullptr;
}

SDL_Surface* SDL_LoadBMP_RW(SDL_RWops*, int)
{
    return nullptr;
}

SDL_Surface* SDL_CreateRGBSurface(Uint32, int, int, int, Uint32, Uint32, Uint32, Uint32)
{
    return nullptr;
}

SDL_Surface* SDL_ConvertSurface(SDL_Surface*, SDL_PixelFormat*, Uint32)
{
    return nullptr;
}

// No surface is ever made, so none is ever handed back but the null one.
void SDL_FreeSurface(SDL_Surface*) {}

int SDL_LockSurface(SDL_Surface*)
{
    return -1;
}

void SDL_UnlockSurface(SDL_Surface*) {}

Uint32 SDL_MapRGB(const SDL_PixelFormat* const, const Uint8, const Uint8, const Uint8)
{
    return 0;
}

int SDL_SetColorKey(SDL_Surface*, Uint32, Uint32)
{
    return -1;
}

int SDL_SetAlpha(SDL_Surface*, Uint32, Uint8)
{
    return -1;
}

int SDL_FillRect(SDL_Surface*, SDL_Rect*, Uint32)
{
    return -1;
}

int SDL_UpperBlit(SDL_Surface*, SDL_Rect*, SDL_Surface*, SDL_Rect*)
{
    return -1;
}

void SDL_LockAudio() {}

void SDL_UnlockAudio() {}

int Mix_OpenAudio(int, Uint16, int, int)
{
    return -1;
}

Mix_Chunk* Mix_LoadWAV_RW(SDL_RWops*, int)
{
    return nullptr;
}

int Mix_PlayChannelTimed(int, Mix_Chunk*, int, int)
{
    return -1;
}

int Mix_HaltChannel(int)
{
    return 0;
}

int Mix_Volume(int, int)
{
    return MIX_MAX_VOLUME;
}
