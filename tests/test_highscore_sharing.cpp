// The high-score file among other copies of the game, other users' umasks
// and modes, crashes and odd things in its place: nothing is lost, nothing is
// replaced that the player may not write, nothing blocks.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "desktop/HighScore.h"
#include "support/Accounts.h"
#include "support/Process.h"
#include "support/TestWorld.h"

namespace {

namespace fs = std::filesystem;

// Runs the saver program in the current folder with the given scores as its arguments, under the
// same time limit used elsewhere for a run.
ProcessResult Save(const std::vector<std::string>& scores)
{
    std::vector<std::string> argv = {ROCKJAW_HIGHSCORE_SAVER};
    argv.insert(argv.end(), scores.begin(), scores.end());
    return RunProgram(argv, fs::current_path().string(), 10);
}

TEST(HighScoreCopies, AHigherScoreAnotherCopyWroteIsNeverLowered)
{
    GameFolder folder;
    ASSERT_TRUE(Save({"55"}).exited);
    EXPECT_EQ(ReadFile(kHighScoreFile), "55");
    // A lower score must neither replace the file nor write anything to standard error.
    const ProcessResult later = Save({"10"});
    ASSERT_TRUE(later.exited);
    EXPECT_EQ(ReadFile(kHighScoreFile), "55");
    EXPECT_EQ(later.errors, "");
    ASSERT_TRUE(Save({"60"}).exited);
    EXPECT_EQ(ReadFile(kHighScoreFile), "60");
}

TEST(HighScoreCopies, TwoCopiesSavingAtOnceLeaveTheHigherScore)
{
    GameFolder folder;
    std::vector<std::string> odd, even;
    // The first list holds 1001, 1003 and so on up to 1199, and the second holds 2, 4 and so on up
    // to 200, with 100 scores each. A copy that wrote its own score without rereading the file
    // could leave 200 last, so only 1199 shows that neither copy lowered the other's best.
    for (int score = 1; score <= 200; score += 2) {
        odd.push_back(std::to_string(score + 1000));
        even.push_back(std::to_string(score + 1));
    }
    // The first copy runs on another thread, so the two saver processes overlap rather than taking
    // turns.
    auto first = std::async(std::launch::async, [&] { return Save(odd); });
    const ProcessResult second = Save(even);
    ASSERT_TRUE(first.get().exited);
    ASSERT_TRUE(second.exited);
    EXPECT_EQ(ReadFile(kHighScoreFile), "1199");
}

TEST_F(WorldTest, AHighScoreFileDeletedDuringTheGameIsWrittenAgain)
{
    EndGameWith(250);
    GameLoop(Engine());
    ASSERT_EQ(ReadFile(kHighScoreFile), "250");
    // The best of 250 stays in memory, so the next loop must notice the file is gone and write it
    // again.
    fs::remove(kHighScoreFile);
    GameLoop(Engine());
    EXPECT_EQ(ReadFile(kHighScoreFile), "250");
}

TEST_F(WorldTest, AFifoInPlaceOfTheHighScoreFileReadsAsNoScoreWithoutBlocking)
{
    ASSERT_EQ(mkfifo(kHighScoreFile, 0644), 0);
    // Opening a FIFO for reading waits for a writer, so the load runs on its own thread and gets
    // two seconds.
    auto load = std::async(std::launch::async, LoadHighScore, &HighScore);
    if (load.wait_for(std::chrono::seconds(2)) != std::future_status::ready) {
        // Let a blocked reader go, so that the failure does not hang the suite.
        close(open(kHighScoreFile, O_WRONLY | O_NONBLOCK));
        // Opening the write end without blocking lets the waiting open go on, and closing it right
        // away gives the reader an end of file.
        load.wait();
        FAIL() << "reading a FIFO blocked start-up";
    }
    EXPECT_EQ(HighScore, 0);
}

// What a copy that died between making its temporary file and the rename
// leaves behind.
const char* const kStale = "GameEngine.dat.aZ09xQ";

TEST_F(WorldTest, TemporaryFilesOfACopyThatDiedAreRemovedAtStartUp)
{
    // Only a name of "GameEngine.dat." plus six characters counts as a copy's leftover. A longer
    // suffix or another word after the dot is left alone, as the two files below show.
    WriteFile(kStale, "120");
    WriteFile("GameEngine.dat.notes", "mine");
    WriteFile("GameEngine.dat.aZ09xQ7", "mine");
    LoadHighScore(&HighScore);
    EXPECT_FALSE(fs::exists(kStale));
    EXPECT_TRUE(fs::exists("GameEngine.dat.notes"));
    EXPECT_TRUE(fs::exists("GameEngine.dat.aZ09xQ7"));
}

TEST_F(WorldTest, ATemporaryFileIsLeftWhileAnotherCopyHoldsTheFolder)
{
    WriteFile(kStale, "120");
    // flock locks taken through separate open files conflict even within one process, so this lock
    // looks to LoadHighScore like another copy holding the folder.
    const int folder = open(".", O_RDONLY | O_DIRECTORY);
    ASSERT_EQ(flock(folder, LOCK_EX), 0);
    LoadHighScore(&HighScore);
    close(folder);
    EXPECT_TRUE(fs::exists(kStale)) << "removed while another copy may be writing it";
    // With the lock released by the close above, the second load may remove the leftover.
    LoadHighScore(&HighScore);
    EXPECT_FALSE(fs::exists(kStale));
}

// --- As a player without root's rights: umask, modes and read-only files.

// A player without root's rights for the tests' life; CI runs the suite as root.
class PlayerAccount : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // An account is made only when running as root; SetUp skips every test without one.
        if (geteuid() == 0)
            account = std::make_unique<ThrowAwayAccount>();
    }
    static void TearDownTestSuite()
    {
        account.reset();
    }
    void SetUp() override
    {
        if (!account || account->uid == 0)
            GTEST_SKIP() << "needs root to make an account to play as";
        uid = account->uid;
        gid = account->gid;
        folder = std::make_unique<GameFolder>(GameFolder::Copied);
        // lchown changes a link itself and not what it points to. The iterator does not list ".",
        // so the folder is chowned on the line after.
        for (const auto& entry : fs::recursive_directory_iterator("."))
            ASSERT_EQ(lchown(entry.path().c_str(), uid, gid), 0);
        ASSERT_EQ(chown(".", uid, gid), 0);
    }

    // Runs a copy of the program as the player with the umask given; one
    // still running after `seconds` is killed and reported as not exited.
    ProcessResult RunAsPlayer(const std::string& program, const std::vector<std::string>& args,
                              mode_t umaskBits, double seconds = 10)
    {
        const std::string copy = fs::path(program).filename().string();
        fs::copy(program, copy);
        std::vector<std::string> argv = {folder->path + "/" + copy};
        argv.insert(argv.end(), args.begin(), args.end());
        // execv needs non-const pointers; they point into argv, which lives until the exec.
        std::vector<char*> pointers;
        for (std::string& arg : argv)
            pointers.push_back(&arg[0]);
        pointers.push_back(nullptr);
        const pid_t child = fork();
        if (child == 0) {
            // Standard error goes to a file opened while still root, so AwaitProgram can read it
            // back.
            const int errors = open(".stderr", O_WRONLY | O_CREAT | O_TRUNC, 0666);
            dup2(errors, 2);
            // Groups and gid must be dropped before the uid, since afterwards the process may no
            // longer change them. Exit 126 marks a failed drop, and 127 a failed exec.
            if (setgroups(0, nullptr) != 0 || setgid(gid) != 0 || setuid(uid) != 0)
                _exit(126);
            umask(umaskBits);
            execv(pointers[0], pointers.data());
            _exit(127);
        }
        return AwaitProgram(child, ".stderr", seconds);
    }

    static std::unique_ptr<ThrowAwayAccount> account;
    uid_t uid = 0;
    gid_t gid = 0;
    std::unique_ptr<GameFolder> folder;
};

std::unique_ptr<ThrowAwayAccount> PlayerAccount::account;

mode_t ModeOf(const char* path)
{
    struct stat status;
    // Keeps the permission and special bits only, and gives 0 when stat fails.
    return stat(path, &status) == 0 ? status.st_mode & 07777 : 0;
}

struct ModeCase {
    const char* name;
    mode_t umaskBits;
    int existingMode; // -1: no file yet
    mode_t mode;      // the file's mode afterwards
    const char* content;
    const char* error; // empty: none
};

class HighScoreModeTest : public PlayerAccount, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(HighScoreModeTest, TheSaveKeepsTheUmaskTheModeAndReadOnlyFiles)
{
    const ModeCase& c = GetParam();
    if (c.existingMode >= 0) {
        // The existing file holds 100 and belongs to the player, so the save of 120 shows whether
        // it was kept or replaced.
        WriteFile(kHighScoreFile, "100");
        ASSERT_EQ(chown(kHighScoreFile, uid, gid), 0);
        ASSERT_EQ(chmod(kHighScoreFile, c.existingMode), 0);
    }
    const ProcessResult run = RunAsPlayer(ROCKJAW_HIGHSCORE_SAVER, {"120"}, c.umaskBits);
    ASSERT_TRUE(run.exited);
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(ReadFile(kHighScoreFile), c.content);
    EXPECT_EQ(ModeOf(kHighScoreFile), c.mode) << std::oct << ModeOf(kHighScoreFile);
    struct stat status;
    ASSERT_EQ(stat(kHighScoreFile, &status), 0);
    // The file must still belong to the player, not to some other owner.
    EXPECT_EQ(status.st_uid, uid);
    if (c.error[0] == '\0') {
        EXPECT_EQ(run.errors, "");
        return;
    }
    EXPECT_EQ(std::count(run.errors.begin(), run.errors.end(), '\n'), 1) << run.errors;
    EXPECT_NE(run.errors.find(c.error), std::string::npos) << run.errors;
}

// A new file gets 0666 with the umask taken away, so 077 gives 0600 and 022 gives 0644. An
// existing file keeps its mode whatever the umask, and a read-only one keeps 100 and yields one
// error line.
const ModeCase kModeCases[] = {
    {"NewFileUnderUmask077", 077, -1, 0600, "120", ""},
    {"NewFileUnderUmask022", 022, -1, 0644, "120", ""},
    {"NewFileUnderUmask002", 002, -1, 0664, "120", ""},
    {"PrivateFileStaysPrivate", 022, 0600, 0600, "120", ""},
    {"GroupFileStaysShared", 077, 0664, 0664, "120", ""},
    {"ReadOnlyFileIsLeftAlone", 022, 0444, 0444, "100", "Permission denied"},
};

INSTANTIATE_TEST_SUITE_P(Modes, HighScoreModeTest, ::testing::ValuesIn(kModeCases),
                         [](const ::testing::TestParamInfo<ModeCase>& info) {
                             return info.param.name;
                         });

TEST_F(PlayerAccount, APictureThePlayerMayNotReadStopsStartUpSayingSo)
{
    // Mode 0 shuts the player out, though root could still read the file.
    ASSERT_EQ(chmod("data/BKG.dat", 0), 0);
    const ProcessResult run = RunAsPlayer(ROCKJAW_BINARY, {}, 022);
    ASSERT_TRUE(run.exited) << run.errors;
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(std::count(run.errors.begin(), run.errors.end(), '\n'), 1) << run.errors;
    // The path is the full one, ending in the file name, then the reason.
    EXPECT_NE(run.errors.find(folder->path + "/data/BKG.dat): Permission denied"),
              std::string::npos)
        << run.errors;
}

} // namespace
