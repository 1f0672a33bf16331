// Records a player through the real frame on SDL's dummy display and writes
// the replay: the long run that --timedemo times, and the archive of
// tests/replays/.
//   rockjaw_make_replay FILE FRAMES SEED [scripted|random|idle]
// The scripted player is fixtures/ScriptedPlay's; the random one is seeded
// with SEED too; the idle one presses nothing.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/GameEngine.h"
#include "fixtures/ScriptedPlay.h"
#include "game/MainFile.h"
#include "game/Platform.h"
#include "shared/Frame.h"
#include "shared/SafeFile.h"
#include "shared/Session.h"

static unsigned seed = 0;
static long frame = 0;
static RandomPlayer* randomPlayer = nullptr;

static unsigned GivenSeed()
{
    return seed;
}

static Uint8 ScriptedPlayer()
{
    return ScriptedKeys(frame);
}

static Uint8 PlayAtRandom()
{
    return randomPlayer->Keys();
}

static Uint8 (*PlayerNamed(const std::string& name))()
{
    if (name == "scripted")
        return ScriptedPlayer;
    if (name == "random")
        return PlayAtRandom;
    if (name == "idle")
        return nullptr;
    std::fprintf(stderr, "rockjaw_make_replay: no player called \"%s\"\n", name.c_str());
    std::exit(2);
}

static const char* const kScreenNames[] = {"playing", "game over", "the title"};

int main(int argc, char** argv)
{
    if (argc != 4 && argc != 5) {
        std::fprintf(stderr,
                     "usage: rockjaw_make_replay FILE FRAMES SEED [scripted|random|idle]\n");
        return 2;
    }
    const std::string file =
        argv[1][0] == '/' ? argv[1] : std::string(getcwd(nullptr, 0)) + "/" + argv[1];
    const long frames = std::atol(argv[2]);
    seed = static_cast<unsigned>(std::strtoul(argv[3], nullptr, 10));
    Uint8 (*player)() = PlayerNamed(argc == 5 ? argv[4] : "scripted");
    RandomPlayer random(seed);
    randomPlayer = &random;
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    if (chdir(ROCKJAW_GAME_DIR) != 0) {
        std::perror(ROCKJAW_GAME_DIR);
        return 1;
    }
    platform.seed = GivenSeed;
    GameEngine engine;
    GameStart(&engine);
    RecordStartedWorld();
    for (frame = 0; frame < frames; ++frame)
        RunFrame(&engine, {player, nullptr, nullptr, nullptr, nullptr});
    const std::string bytes = EncodeReplay(session.replay);
    if (!WriteFileSafely(file.c_str(), bytes.data(), bytes.size())) {
        std::perror(file.c_str());
        return 1;
    }
    std::printf("%ld frames, ending on %s; score %d, high score %d\n", frames,
                kScreenNames[GameOver], points, HighScore);
    return 0;
}
