#include "shared/Frame.h"

#include <SDL_mixer.h>

#include "engine/GameEngine.h"
#include "game/MainFile.h"
#include "shared/GameKeys.h"
#include "shared/Session.h"
#include "shared/Study.h"
#include "shared/Switches.h"

void DrainSdlEvents(void (*also)(const SDL_Event& event))
{
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        HandleSwitchEvent(event);
        if (also)
            also(event);
    }
}

static void DrainEvents(const FrameHost& host)
{
    if (host.drainEvents)
        host.drainEvents();
}

// HandleKeys runs before the events are drained: it sees the keys as the
// last frame's drain left them.
static void PlayFrame(GameEngine* engine, const FrameHost& host)
{
    const Uint8 held = host.playerKeys ? host.playerKeys() : 0;
    if (SessionClosesNow(held)) {
        if (host.sessionClosed)
            host.sessionClosed(session);
        StartNextSession();
    }
    const int screenBefore = GameOver;
    HandleGameKeys(SessionKeys(held));
    DrainEvents(host);
    BackGround(engine);
    GameLoop(engine);
    TallyFrame(screenBefore);
}

static void ShowFrame(GameEngine* engine, const FrameHost& host, bool played)
{
    EndStudiedFrame(engine, played);
    DrawSwitchMarks(engine);
    DrawStudyMark(engine);
    if (host.drawMarks)
        host.drawMarks(engine);
    if (host.present)
        host.present(engine);
}

void RunFrame(GameEngine* engine, const FrameHost& host)
{
    if (switches.hidden) { // a minimized window: the world waits, unseen
        DrainEvents(host);
        // Shown again while paused, the paused screen is shown at once: the
        // loop then waits for a key, and a fullscreen window stayed black.
        if (!switches.hidden && switches.paused)
            ShowFrame(engine, host, false);
        return;
    }
    const bool plays = !switches.paused && PlaysStudiedFrame();
    if (plays)
        PlayFrame(engine, host);
    else
        DrainEvents(host);
    UnpauseUnlessPlaying();
    ShowFrame(engine, host, plays);
}

SDL_Surface* CopyOfScreen(const GameEngine* engine)
{
    return SDL_ConvertSurface(engine->screen, engine->screen->format, SDL_SWSURFACE);
}

void FlipScreen(GameEngine* engine)
{
    SDL_Flip(engine->screen);
}

void RunUndrawnFrame()
{
    static GameEngine undrawn;
    PlayFrame(&undrawn, FrameHost());
}

Unheard::Unheard()
{
    SDL_LockAudio();
}

Unheard::~Unheard()
{
    Mix_HaltChannel(-1);
    SDL_UnlockAudio();
}
