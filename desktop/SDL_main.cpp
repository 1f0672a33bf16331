#include "desktop/SDL_main.h"

#include "desktop/Alsa.h"
#include "desktop/Display.h"
#include "desktop/DisplayHold.h"
#include "desktop/FramePacer.h"
#include "desktop/GameFolder.h"
#include "desktop/HighScore.h"
#include "desktop/HighScorePath.h"
#include "desktop/Options.h"
#include "desktop/Pads.h"
#include "desktop/PlayerKeys.h"
#include "desktop/Recording.h"
#include "desktop/Settings.h"
#include "desktop/Wayland.h"
#include "desktop/WholePixels.h"
#include "desktop/WindowScale.h"
#include "engine/GameEngine.h"
#include "game/MainFile.h"
#include "shared/GameKeys.h"
#include "shared/Switches.h"

int DrainEvents(int running)
{
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        if (event.type == SDL_QUIT)
            running = 0;
        if (event.type == SDL_KEYDOWN && event.key.keysym.sym == SDLK_ESCAPE)
            running = 0;
        HandleSwitchEvent(event);
        RememberSwitches();
    }
    if (HandlePads())
        running = 0;
    return running;
}

// The game keys held this frame, from every source the desktop reads.
static Uint8 GameKeysOfFrame()
{
    return KeysOfFrame(ReadPlayerKeys());
}

// The frame as drawn, with what the switches and the pads add to it.
static void Present(GameEngine* engine)
{
    DrawSwitchMarks(engine);
    DrawPadMark(engine);
    SDL_Flip(engine->screen);
}

void RunFrame(GameEngine* engine, int* running)
{
    RetryHighScore();
    if (switches.hidden) { // a minimized window: the world waits, unseen
        *running = DrainEvents(*running);
        // Shown again while paused, the paused screen is shown at once: the
        // loop then waits for a key, and a fullscreen window stayed black.
        if (!switches.hidden && switches.paused)
            Present(engine);
        return;
    }
    const int paused = switches.paused;
    if (!paused)
        HandleGameKeys(GameKeysOfFrame());
    *running = DrainEvents(*running);
    if (!paused) {
        BackGround(engine);
        GameLoop(engine);
    }
    UnpauseUnlessPlaying();
    Present(engine);
}

// SDL_WaitEvent looks a hundred times a second, which alone costs a paused
// game over 1 % of a core; twenty times is quick enough to answer a key.
const Uint32 kPausedLookMs = 50;

void WaitWhilePaused()
{
    while ((switches.paused || switches.hidden) && !SDL_PollEvent(nullptr) && !PadsChanged()) {
        SDL_Delay(kPausedLookMs);
        WatchPads(); // a pad plugged back in can resume the game
    }
}

int SDL_main(int argc, char** argv)
{
    const Options options = ParseOptions(argc, argv);
    int status = AnswerOptions(options);
    if (status >= 0)
        return status;
    KeepHighScoreInFile();
    status = StartReplay(options);
    if (status >= 0)
        return status;
    LoadSettings(options);
    PreparePads();
    PlaceHighScore(EnterGameFolder());
    QuietIdleWaylandProbe();
    HoldDisplay();
    SetVideoEnvironment(settings.scale);
    QuietAlsa();
    // Static: the engine's pictures stay held through SDL_Quit at exit.
    static GameEngine engine;
    engine.checkDisplay = RefuseUnseenWindowAndWatchDisplay;
    GameStart(&engine);
    ReleaseDisplay();
    KeepWholePixelsInFullscreen();
    OpenPads();
    ApplySettings();
    FramePacer pacer(kFramePeriod);
    int running = 1;
    while (running == 1 && !PlaybackOver()) {
        WaitWhilePaused();
        RunFrame(&engine, &running);
        if (PacesFrames())
            pacer.Wait();
    }
    FinishHighScore();
    return EndReplay();
}
