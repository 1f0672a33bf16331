// Start-up on hostile ground: an X server that resets between connections, a
// closed standard error, no display and no runtime folder, a full disk
// behind --help.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/Process.h"
#include "support/TestWorld.h"
#include "support/XServer.h"

namespace {

// A server without -noreset resets whenever its last client leaves; a game
// alone on it must never drop its last connection during start-up, and a
// start that meets a reset tries again. Each start below follows the end of
// the one before, so it lands on a server that is resetting.
TEST(StartUpOnAResettingServer, TwentyStartsInARowOnABusyMachineAllOpenTheWindow)
{
    XServer server(1024, 768);
    ASSERT_FALSE(server.display.empty()) << "no Xvfb to test with";
    GameFolder folder;
    BusyMachine busy(2);
    for (int start = 0; start < 20; ++start) {
        ProcessResult run;
        EXPECT_TRUE(ReachesFirstFrame({ROCKJAW_BINARY}, folder.path, 30, &run,
                                      {"SDL_VIDEODRIVER", "DISPLAY=" + server.display}))
            << "start " << start << ": status " << run.status << ": " << run.errors;
    }
}

// Ends the program with SIGTERM once it has flipped its first frame; true
// when it then exits with status 0.
bool EndsOnSigterm(const std::vector<std::string>& argv, const std::string& folder,
                   const std::vector<std::string>& environment, std::string* errors)
{
    const pid_t child = StartWatchedProgram(argv, folder, environment);
    ProcessResult run;
    if (!AwaitFirstFrame(child, folder, 20, &run)) {
        *errors = "no first frame: status " + std::to_string(run.status) + ": " + run.errors;
        return false;
    }
    kill(child, SIGTERM);
    run = AwaitProgram(child, folder + "/.stderr", 10);
    *errors = run.errors;
    return run.exited && run.status == 0;
}

// A sanitized game that drew in X ends with a leak inside Mesa's GL driver
// that no suppression can name (see tests/e2e/CMakeLists.txt), and reports it
// where standard error points: here /dev/null, leaving only the status. The
// first-frame probe's own setting stays.
std::string WithoutLeakCheck()
{
    const char* options = std::getenv("ASAN_OPTIONS");
    return std::string("ASAN_OPTIONS=") + (options ? options : "") +
           ":verify_asan_link_order=0:detect_leaks=0";
}

TEST(StartUpWithStandardErrorClosed, TheGameStartsWithAFailingSoundDeviceAndEndsOnSigterm)
{
    XServer server(1024, 768, {"-noreset"});
    ASSERT_FALSE(server.display.empty()) << "no Xvfb to test with";
    GameFolder folder;
    WriteFile("alsa.conf", ""); // no sound device at all: the game says so on fd 2
    std::string errors;
    EXPECT_TRUE(
        EndsOnSigterm({"/bin/sh", "-c", "exec \"$0\" 2>&-", ROCKJAW_BINARY}, folder.path,
                      {"SDL_VIDEODRIVER", "DISPLAY=" + server.display, "SDL_AUDIODRIVER=alsa",
                       "ALSA_CONFIG_PATH=" + folder.path + "/alsa.conf", WithoutLeakCheck()},
                      &errors))
        << errors;
}

TEST(StartUpWithoutADisplay, NoRuntimeFolderStillGivesOnlyTheGamesOwnLine)
{
    GameFolder folder;
    const ProcessResult run =
        RunProgram({ROCKJAW_BINARY}, folder.path, 10,
                   {"SDL_VIDEODRIVER", "DISPLAY", "WAYLAND_DISPLAY", "XDG_RUNTIME_DIR"});
    ASSERT_TRUE(run.exited);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.errors, "rockjaw: no display to open a window on (DISPLAY is not set)\n");
}

struct OutputCase {
    const char* name;
    const char* option;
};

class FailedOutputTest : public ::testing::TestWithParam<OutputCase> {};

TEST_P(FailedOutputTest, AFullDiskBehindStandardOutputIsAFailure)
{
    GameFolder folder;
    const ProcessResult run = RunProgram(
        {"/bin/sh", "-c", "exec \"$0\" \"$1\" > /dev/full", ROCKJAW_BINARY, GetParam().option},
        folder.path, 10);
    ASSERT_TRUE(run.exited);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.errors, "rockjaw: write error: No space left on device\n");
}

const OutputCase kOutputCases[] = {{"Help", "--help"}, {"Version", "--version"}};

INSTANTIATE_TEST_SUITE_P(Options, FailedOutputTest, ::testing::ValuesIn(kOutputCases),
                         [](const ::testing::TestParamInfo<OutputCase>& info) {
                             return info.param.name;
                         });

} // namespace
