// The high score survives a process killed at any moment while writing it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <random>
#include <string>
#include <thread>

#include "desktop/HighScore.h"
#include "support/TestWorld.h"

namespace {

// A child of this process writes rising scores from `from` as fast as it can
// until it is killed; it says so through the pipe once the first is written.
// Forked without exec, so that each round costs a millisecond, not the tens
// that loading SDL again would take.
pid_t StartWriter(int from)
{
    int ready[2];
    if (pipe(ready) != 0)
        return -1;
    const pid_t writer = fork();
    if (writer == 0) {
        close(ready[0]);
        WriteHighScore(kHighScoreFile, from + 5);
        const char written = 1;
        if (write(ready[1], &written, 1) != 1)
            _exit(1);
        for (int score = from + 10;; score += 5)
            WriteHighScore(kHighScoreFile, score);
    }
    close(ready[1]);
    char written = 0;
    const bool started = writer > 0 && read(ready[0], &written, 1) == 1;
    close(ready[0]);
    return started ? writer : -1;
}

// A /dev/shm the user may not write, or none: the tests work in the
// temporary folder instead.
TEST(TestFolders, AParentThatTakesNoFolderGivesWayToTheTemporaryFolder)
{
    for (const char* parent : {"/proc", "/no/such/folder"}) {
        GameFolder folder(GameFolder::Linked, parent);
        EXPECT_EQ(folder.path.rfind(TemporaryFolder() + "/rockjaw-test-", 0), 0u) << folder.path;
        EXPECT_TRUE(std::filesystem::is_regular_file("Text.tex"))
            << "entered, with the game's files";
    }
}

TEST(HighScoreCrash, KilledWriterAlwaysLeavesAValidScoreThatNeverFalls)
{
    // In memory where there is such a folder the user may write, so the kills
    // land among writes rather than in waits for the disk.
    GameFolder inMemory(GameFolder::Linked, "/dev/shm");
    ASSERT_EQ(WriteHighScore(kHighScoreFile, 100), 1);
    std::mt19937 chance(20261211);
    std::uniform_int_distribution<int> microseconds(0, 1000);
    int previous = 100;
    const int kills = 300;
    for (int kill = 0; kill < kills; ++kill) {
        const pid_t writer = StartWriter(previous);
        ASSERT_GT(writer, 0) << "the writer wrote its first score";
        std::this_thread::sleep_for(std::chrono::microseconds(microseconds(chance)));
        ::kill(writer, SIGKILL);
        int status = 0;
        waitpid(writer, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer was still writing when killed";

        int score = 0;
        ASSERT_EQ(ReadHighScore(kHighScoreFile, &score), 1)
            << "after kill " << kill << " the file holds \"" << ReadFile(kHighScoreFile) << "\"";
        ASSERT_GE(score, previous + 5) << "after kill " << kill;
        ASSERT_EQ(ReadFile(kHighScoreFile), std::to_string(score)) << "plain digits, no line end";
        previous = score;
    }
}

} // namespace
