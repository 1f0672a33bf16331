// Runs the suite headless: SDL's dummy video and audio drivers, and the real
// start-up, once, in a folder of its own that holds the game's files.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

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

// ctest counts a program that ends so as skipped (SKIP_RETURN_CODE).
const int kSkipped = 77;

// Every test works in a folder of its own: without one, nothing can run.
bool CanMakeTestFolders()
{
    std::string problem;
    const std::string folder = MakeTestFolder(TemporaryFolder(), &problem);
    if (folder.empty()) {
        std::fprintf(stderr, "rockjaw_tests: %s; skipping every test\n", problem.c_str());
        return false;
    }
    rmdir(folder.c_str());
    return true;
}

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
    if (!CanMakeTestFolders())
        return kSkipped;
    ::testing::AddGlobalTestEnvironment(new StartedGame);
    return RUN_ALL_TESTS();
}
