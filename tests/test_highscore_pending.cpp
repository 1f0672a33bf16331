// A best that cannot be saved now stays pending: the frame loop never waits
// for the folder's lock, tries again a few times a second, and the end of the
// game waits a little for it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "desktop/GameFolder.h"
#include "desktop/HighScore.h"
#include "desktop/HighScorePath.h"
#include "support/Process.h"
#include "support/Spies.h"
#include "support/TestWorld.h"

namespace {

using Clock = std::chrono::steady_clock;

// Another copy of the game holding the folder's lock (stopped in its save,
// say) until Release, or until it ends by itself after `holdFor`.
class LockHolder {
public:
    explicit LockHolder(std::chrono::milliseconds holdFor = std::chrono::milliseconds(30000))
    {
        int locked[2];
        EXPECT_EQ(pipe(locked), 0);
        holder = fork();
        if (holder == 0) {
            const int folder = open(".", O_RDONLY | O_DIRECTORY);
            flock(folder, LOCK_EX);
            close(locked[0]);
            close(locked[1]); // says "held"
            std::this_thread::sleep_for(holdFor);
            _exit(0);
        }
        close(locked[1]);
        char byte;
        EXPECT_EQ(read(locked[0], &byte, 1), 0);
        close(locked[0]);
    }
    ~LockHolder()
    {
        Release();
    }
    void Release()
    {
        if (holder <= 0)
            return;
        kill(holder, SIGKILL);
        waitpid(holder, nullptr, 0);
        holder = -1;
    }

private:
    pid_t holder = -1;
};

class PendingHighScore : public WorldTest {
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        WriteFile("GameEngine.dat", "10");
        PlaceHighScore(kOwnGameFolder);
        LoadHighScore(&HighScore);
    }
};

TEST_F(PendingHighScore, AHeldLockNeverStallsTheGameOverScreenAndTheBestFollowsItsRelease)
{
    LockHolder otherCopy;
    EndGameWith(20);
    const long triesBefore = FlockCalls();
    const auto start = Clock::now();
    StepFrames(60);
    // Waiting 200 ms a frame for the lock took 200 tries a frame; one try and
    // one every quarter of a second are all there may be.
    const long quarters = (Clock::now() - start) / std::chrono::milliseconds(250);
    EXPECT_LE(FlockCalls() - triesBefore, 2 + quarters) << "the frame loop waited on the lock";
    EXPECT_EQ(ReadFile("GameEngine.dat"), "10");

    otherCopy.Release();
    const auto released = Clock::now();
    while (ReadFile("GameEngine.dat") != "20" &&
           Clock::now() - released < std::chrono::seconds(1)) {
        StepFrame();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(ReadFile("GameEngine.dat"), "20") << "not saved within a second of the release";
}

TEST_F(PendingHighScore, TheEndOfTheGameWaitsForTheLockAndSavesThePendingBest)
{
    LockHolder otherCopy(std::chrono::milliseconds(300));
    EndGameWith(20);
    StepFrames(3);
    Press(SDLK_RETURN); // a new game: the game-over screen saves no more
    StepFrames(3);
    ReleaseAllKeys();
    ::testing::internal::CaptureStderr();
    FinishHighScore();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(ReadFile("GameEngine.dat"), "20");
}

TEST_F(PendingHighScore, ABestStillLockedOutAtTheEndIsNamedInOneLine)
{
    LockHolder otherCopy;
    EndGameWith(20);
    StepFrames(3);
    ::testing::internal::CaptureStderr();
    FinishHighScore();
    const std::string errors = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(errors,
              "rockjaw: the high score 20 is not saved to \"GameEngine.dat\": another copy of "
              "the game holds its folder\n");
    EXPECT_EQ(ReadFile("GameEngine.dat"), "10");
}

const int kNoMount = 255;

// Ends the child with kNoMount and the step that failed on standard error.
void CannotMount(const char* step)
{
    std::fprintf(stderr, "cannot %s: %s\n", step, std::strerror(errno));
    _exit(kNoMount);
}

// The game's folder and the per-user folder both on a read-only mount, in a
// mount namespace of a child's own so that nothing outlives it. The child
// plays two seconds of game-over frames; its exit status is the number of
// attempts at making the per-user folder, or kNoMount.
int AttemptsWithNowhereToSave(const std::string& folder)
{
    const pid_t child = fork();
    if (child == 0) {
        if (unshare(CLONE_NEWNS) != 0)
            CannotMount("have a mount namespace of its own");
        // Else the mounts below would show outside; a chroot's / that is no
        // mount point (pbuilder's, sbuild's) cannot be made private.
        if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            CannotMount("keep its mounts to itself (make / private)");
        if (mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) != 0 ||
            mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0)
            CannotMount("mount the folder read-only");
        if (chdir(folder.c_str()) != 0) // onto the mount, from the folder under it
            CannotMount("enter the read-only folder");
        setenv("XDG_DATA_HOME", (folder + "/user-data").c_str(), 1);
        PlaceHighScore(kOwnGameFolder);
        int best = 0;
        LoadHighScore(&best);
        const long before = MkdirCalls();
        const auto start = Clock::now();
        for (int frame = 0; Clock::now() - start < std::chrono::seconds(2); ++frame) {
            SaveHighScore(300);
            RetryHighScore();
            std::this_thread::sleep_for(std::chrono::milliseconds(16)); // a frame's pace
        }
        _exit(static_cast<int>(std::min(MkdirCalls() - before, kNoMount - 1L)));
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(WorldTest, WithNowhereToSaveTheSaveIsTriedAFewTimesASecondNotEveryFrame)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root for a read-only bind mount in a mount namespace";
    ::testing::internal::CaptureStderr();
    const int attempts = AttemptsWithNowhereToSave(folder.path);
    const std::string errors = ::testing::internal::GetCapturedStderr();
    if (attempts == kNoMount)
        GTEST_SKIP() << "needs a read-only mount of its own, but " << errors;
    ASSERT_GE(attempts, 0) << "the child ended by a signal";
    EXPECT_GE(attempts, 1);
    EXPECT_LE(attempts, 10) << "two seconds of frames, at most four tries a second and the first";
    EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
}

} // namespace
