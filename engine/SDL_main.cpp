#include "engine/SDL_main.h"

#include "engine/FramePacer.h"
#include "engine/GameEngine.h"
#include "engine/GameFolder.h"
#include "engine/Options.h"
#include "engine/Switches.h"
#include "engine/WindowScale.h"
#include "game/HighScorePath.h"
#include "game/MainFile.h"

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

void RunFrame(GameEngine* engine, int* running)
{
    const int paused = switches.paused;
    if (!paused)
        HandleKeys();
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
    if (status >= 0)
        return status;
    PlaceHighScore(EnterGameFolder());
    SetVideoEnvironment(options.scale);
    GameEngine engine;
    GameStart(&engine);
    if (options.fullscreen)
        ToggleFullscreen();
    FramePacer pacer(std::chrono::nanoseconds(1000000000 / 60));
    int running = 1;
    while (running == 1) {
        WaitWhilePaused();
        RunFrame(&engine, &running);
        pacer.Wait();
    }
    return 0;
}
