// Runs the suite headless: SDL's dummy video and audio drivers, and the real
// start-up, once, in a folder of its own that holds the game's files.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "desktop/HighScore.h"
#include "desktop/Pads.h"
#include "support/TestWorld.h"

namespace {

int highScoreAtStartUp = 0;

class StartedGame : public ::testing::Environment {
public:
    void SetUp() override
    {
        folder = std::make_unique<GameFolder>();
        WriteFile(kHighScoreFile, std::to_string(kHighScoreBeforeStartUp));
        KeepHighScoreInFile();
        GameStart(Engine());
        highScoreAtStartUp = HighScore;
    }
    std::unique_ptr<GameFolder> folder;
};

} // namespace

int HighScoreAtStartUp()
{
    return highScoreAtStartUp;
}

int main(int argc, char** argv)
{
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    PreparePads();
    // The dummy display's window never has the focus a pad's input needs.
    setenv("SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS", "1", 0);
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new StartedGame);
    return RUN_ALL_TESTS();
}
