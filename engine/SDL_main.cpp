/*
 * Runs the desktop program. It answers the options first, then places the high score, sets the
 * video environment and starts the game. A frame loop paced to kFramePeriod then runs until the
 * running flag stops being 1.
 */
#include "engine/SDL_main.h"

#include "desktop/Alsa.h"
#include "desktop/Display.h"
#include "desktop/FramePacer.h"
#include "desktop/GameFolder.h"
#include "desktop/HighScore.h"
#include "desktop/HighScorePath.h"
#include "desktop/Options.h"
#include "desktop/WindowScale.h"
#include "engine/GameEngine.h"
#include "game/MainFile.h"
#include "platform/GameKeys.h"
#include "platform/Switches.h"

int DrainEvents(int running)
{
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        if (event.type == SDL_QUIT)
            running = 0;
        if (event.type == SDL_KEYDOWN && event.key.keysym.sym == SDLK_ESCAPE)
            running = 0;
        HandleSwitchEvent(event);
    }
    return running;
}

// The game keys held this frame, from every source the desktop reads.
static Uint8 GameKeysOfFrame()
{
    return ReadGameKeys(SDL_GetKeyState(nullptr));
}

void RunFrame(GameEngine* engine, int* running)
{
    // Paused is read once at the start of the frame, so a pause toggled by this frame's events
    // takes effect on the next one. While paused, events are still drained, so Esc and closing the
    // window still end the loop, and the switch marks are still drawn and flipped.
    const int paused = switches.paused;
    if (!paused)
        HandleGameKeys(GameKeysOfFrame());
    *running = DrainEvents(*running);
    if (!paused) {
        BackGround(engine);
        GameLoop(engine);
    }
    DrawSwitchMarks(engine);
    SDL_Flip(engine->screen);
}

int SDL_main(int argc, char** argv)
{
    const Options options = ParseOptions(argc, argv);
    const int status = AnswerOptions(options);
    // A status of 0 or 2 means help, the version or a refusal was answered, and the game never
    // starts.
    if (status >= 0)
        return status;
    PlaceHighScore(EnterGameFolder());
    KeepHighScoreInFile();
    SetVideoEnvironment(options.scale);
    QuietAlsa();
    GameEngine engine;
    engine.watchDisplay = WatchDisplay;
    GameStart(&engine);
    // Fullscreen is toggled only after GameStart has set the video mode.
    if (options.fullscreen)
        ToggleFullscreen();
    FramePacer pacer(kFramePeriod);
    int running = 1;
    while (running == 1) {
        WaitWhilePaused();
        RunFrame(&engine, &running);
        pacer.Wait();
    }
    return 0;
}
