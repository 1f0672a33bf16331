#include "engine/SDL_main.h"

#include "engine/FramePacer.h"
#include "engine/GameEngine.h"
#include "engine/GameFolder.h"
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
    }
    return running;
}

void RunFrame(GameEngine* engine, int* running)
{
    HandleKeys();
    *running = DrainEvents(*running);
    BackGround(engine);
    GameLoop(engine);
    SDL_Flip(engine->screen);
}

int SDL_main(int, char**)
{
    PlaceHighScore(EnterGameFolder());
    GameEngine engine;
    GameStart(&engine);
    FramePacer pacer(std::chrono::nanoseconds(1000000000 / 60));
    int running = 1;
    while (running == 1) {
        RunFrame(&engine, &running);
        pacer.Wait();
    }
    return 0;
}
