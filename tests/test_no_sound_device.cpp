// Without a sound device the game says so in one line of its own: ALSA's
// library, which SDL tries, adds none of its own.
#include <gtest/gtest.h>

#include <string>

#include "support/Process.h"
#include "support/TestWorld.h"

namespace {

TEST(NoSoundDevice, OnlyTheGamesOwnLineIsWritten)
{
    GameFolder folder;
    // An ALSA configuration without a single device, whatever the machine has.
    WriteFile("alsa.conf", "");
    ProcessResult run;
    EXPECT_TRUE(ReachesFirstFrame(
        {ROCKJAW_BINARY}, folder.path, 20, &run,
        {"SDL_AUDIODRIVER=alsa", "ALSA_CONFIG_PATH=" + folder.path + "/alsa.conf"}))
        << "status " << run.status << ": " << run.errors;
    EXPECT_EQ(run.errors.rfind("rockjaw: playing without sound: ", 0), 0u) << run.errors;
    EXPECT_EQ(std::count(run.errors.begin(), run.errors.end(), '\n'), 1) << run.errors;
}

} // namespace
