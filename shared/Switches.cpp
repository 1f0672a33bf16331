#include "shared/Switches.h"

#include <SDL_mixer.h>

#include <cstring>
#include <string>

#include "actors/Geometry.h"
#include "engine/GameEngine.h"
#include "game/MainFile.h"
#include "shared/Frame.h"

Switches switches;

const Uint8 kPausedShade = 128; // the paused world shows at half brightness

void ToggleFullscreen()
{
    if (SDL_Surface* screen = SDL_GetVideoSurface())
        SDL_WM_ToggleFullScreen(screen);
}

void SetMuted(int muted)
{
    switches.muted = muted;
    // The squash still plays, unheard, so nothing else of the game changes.
    Mix_Volume(-1, muted ? 0 : MIX_MAX_VOLUME);
}

void SetPaused(int paused)
{
    switches.paused = paused;
    if (!paused)
        switches.pausedByPad = 0;
    if (!paused && switches.pausedPicture) {
        SDL_FreeSurface(switches.pausedPicture);
        switches.pausedPicture = nullptr;
    }
}

static bool IsKeyPress(const SDL_Event& event, SDLKey key)
{
    return event.type == SDL_KEYDOWN && event.key.keysym.sym == key;
}

static bool IsFocusLoss(const SDL_Event& event)
{
    return event.type == SDL_ACTIVEEVENT && (event.active.state & SDL_APPINPUTFOCUS) &&
           event.active.gain == 0;
}

// SDL says when the window is minimized (iconified) and shown again.
static bool IsVisibilityChange(const SDL_Event& event)
{
    return event.type == SDL_ACTIVEEVENT && (event.active.state & SDL_APPACTIVE);
}

// Enter is a game key, read by state: Alt+Enter must not also start a game,
// so Return counts as up until it is pressed again.
static void ToggleFullscreenForAltEnter()
{
    SDL_GetKeyState(nullptr)[SDLK_RETURN] = 0;
    ToggleFullscreen();
}

void HandleSwitchEvent(const SDL_Event& event)
{
    if (IsKeyPress(event, SDLK_F11))
        ToggleFullscreen();
    if (IsKeyPress(event, SDLK_RETURN) && (event.key.keysym.mod & KMOD_ALT))
        ToggleFullscreenForAltEnter();
    if (IsKeyPress(event, switches.muteKey))
        SetMuted(!switches.muted);
    if (IsKeyPress(event, switches.pauseKey) || IsKeyPress(event, SDLK_PAUSE))
        SetPaused(!switches.paused && GameOver == kPlayingScreen);
    if (IsFocusLoss(event) && GameOver == kPlayingScreen)
        SetPaused(1);
    if (IsVisibilityChange(event))
        switches.hidden = event.active.gain == 0;
}

static void DrawCentred(GameEngine* engine, const char* text, int y)
{
    const int width =
        kPenAdvance * static_cast<int>(std::strlen(text)) + (kGlyphSize - kPenAdvance);
    engine->DText(text, (kFieldWidth - width) / 2 - kPenAdvance, y, 0);
}

// What resumes the game as the player has it: the pause key, or Start when a
// pad paused it.
static std::string ResumeLine()
{
    return (switches.pausedByPad ? "Start" : switches.pauseKeyName) + " - Resume";
}

// The world as last drawn, dimmed, with the way back written over it.
static SDL_Surface* MakePausedPicture(GameEngine* engine)
{
    SDL_Surface* shade = CopyOfScreen(engine);
    SDL_FillRect(shade, nullptr, SDL_MapRGB(shade->format, 0, 0, 0));
    SDL_SetAlpha(shade, SDL_SRCALPHA, kPausedShade);
    SDL_BlitSurface(shade, nullptr, engine->screen, nullptr);
    SDL_FreeSurface(shade);
    DrawCentred(engine, "PAUSED", kFieldHeight / 2 - kGlyphSize * 2);
    DrawCentred(engine, ResumeLine().c_str(), kFieldHeight / 2);
    return CopyOfScreen(engine);
}

static void DrawPaused(GameEngine* engine)
{
    if (switches.pausedPicture)
        SDL_BlitSurface(switches.pausedPicture, nullptr, engine->screen, nullptr);
    else
        switches.pausedPicture = MakePausedPicture(engine);
}

void UnpauseUnlessPlaying()
{
    if (GameOver != kPlayingScreen) // the game ended in the frame that paused it
        SetPaused(0);
}

void DrawSwitchMarks(GameEngine* engine)
{
    if (!engine->screen) // nothing is shown, so nothing marks it
        return;
    if (switches.paused)
        DrawPaused(engine);
    if (switches.muted && GameOver != kTitleScreen)
        engine->DText("Muted", 0, kFieldHeight - kGlyphSize - 4, 0);
}
