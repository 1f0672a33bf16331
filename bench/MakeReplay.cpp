// Records the scripted player through the real frame loop on SDL's dummy
// display and writes the replay: the long run that --timedemo times.
//   rockjaw_make_replay FILE FRAMES SEED
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "desktop/Recording.h"
#include "desktop/SDL_main.h"
#include "engine/GameEngine.h"
#include "fixtures/ScriptedPlay.h"
#include "game/MainFile.h"
#include "game/Platform.h"
#include "shared/GameKeys.h"
#include "shared/SafeFile.h"

static unsigned seed = 0;

static unsigned GivenSeed()
{
    return seed;
}

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: rockjaw_make_replay FILE FRAMES SEED\n");
        return 2;
    }
    const std::string file =
        argv[1][0] == '/' ? argv[1] : std::string(getcwd(nullptr, 0)) + "/" + argv[1];
    const long frames = std::atol(argv[2]);
    seed = static_cast<unsigned>(std::strtoul(argv[3], nullptr, 10));
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    if (chdir(ROCKJAW_GAME_DIR) != 0) {
        std::perror(ROCKJAW_GAME_DIR);
        return 1;
    }
    platform.seed = GivenSeed;
    RecordSession();
    GameEngine engine;
    GameStart(&engine);
    int running = 1;
    for (long frame = 0; frame < frames; ++frame) {
        WriteGameKeys(SDL_GetKeyState(nullptr), ScriptedKeys(frame));
        RunFrame(&engine, &running);
    }
    const std::string bytes = EncodeReplay(replaySession.replay);
    if (!WriteFileSafely(file.c_str(), bytes.data(), bytes.size())) {
        std::perror(file.c_str());
        return 1;
    }
    std::printf("%ld frames; score %d, high score %d\n", frames, points, HighScore);
    return 0;
}
