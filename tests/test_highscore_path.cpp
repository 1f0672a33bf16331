// Where the game finds its files and keeps the high score: a build or an
// unpacked copy keeps it beside the files, an installed game per user.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "desktop/GameFolder.h"
#include "desktop/HighScore.h"
#include "desktop/HighScorePath.h"
#include "support/Process.h"
#include "support/TestWorld.h"

namespace {

namespace fs = std::filesystem;

// Each row holds the arguments for ChooseHighScorePath and the path it must return. A nullptr
// stands for an unset variable, and accountHome is the home used when home is unset or not
// absolute.
struct PathCase {
    const char* name;
    int gameFolder;
    bool writable;
    const char* xdgDataHome;
    const char* home;
    const char* accountHome;
    const char* path;
};

// The order of preference is as follows. A writable folder of the game's own keeps the relative
// "GameEngine.dat". Otherwise the file goes to an absolute XDG_DATA_HOME plus "/rockjaw", then to
// the home folder plus "/.local/share/rockjaw". An empty or relative value counts as unset, so
// "data" gives "/home/a/.local/share/rockjaw/GameEngine.dat". When nothing absolute is left, the
// relative file is kept.
const PathCase kPathCases[] = {
    {"OwnWritableFolderKeepsItBeside", kOwnGameFolder, true, "/x", "/home/a", "/home/b",
     "GameEngine.dat"},
    {"OwnReadOnlyFolderGoesToXdg", kOwnGameFolder, false, "/x", "/home/a", "/home/b",
     "/x/rockjaw/GameEngine.dat"},
    {"InstalledGoesToXdg", kInstalledGameFolder, false, "/x/data", "/home/a", "/home/b",
     "/x/data/rockjaw/GameEngine.dat"},
    {"InstalledAndWritableStillPerUser", kInstalledGameFolder, true, "/x", "/home/a", "/home/b",
     "/x/rockjaw/GameEngine.dat"},
    {"XdgUnsetGoesToHome", kInstalledGameFolder, false, nullptr, "/home/a", "/home/b",
     "/home/a/.local/share/rockjaw/GameEngine.dat"},
    {"XdgEmptyGoesToHome", kInstalledGameFolder, false, "", "/home/a", "/home/b",
     "/home/a/.local/share/rockjaw/GameEngine.dat"},
    {"XdgRelativeIsIgnored", kInstalledGameFolder, false, "data", "/home/a", "/home/b",
     "/home/a/.local/share/rockjaw/GameEngine.dat"},
    {"HomeUnsetTakesTheAccountsHome", kInstalledGameFolder, false, nullptr, nullptr, "/home/b",
     "/home/b/.local/share/rockjaw/GameEngine.dat"},
    {"HomeRelativeTakesTheAccountsHome", kInstalledGameFolder, false, nullptr, "home/a", "/home/b",
     "/home/b/.local/share/rockjaw/GameEngine.dat"},
    {"XdgSetNeedsNoHome", kInstalledGameFolder, false, "/x", nullptr, nullptr,
     "/x/rockjaw/GameEngine.dat"},
    {"NoHomeAtAllKeepsTheGameFoldersFile", kInstalledGameFolder, false, nullptr, nullptr, nullptr,
     "GameEngine.dat"},
};

// The choice depends only on its arguments, so these cases need no world, files or environment.
class HighScorePathTest : public ::testing::TestWithParam<PathCase> {};

TEST_P(HighScorePathTest, ChoosesTheFile)
{
    const PathCase& c = GetParam();
    EXPECT_EQ(ChooseHighScorePath(c.gameFolder, c.writable, c.xdgDataHome, c.home, c.accountHome),
              c.path);
}

INSTANTIATE_TEST_SUITE_P(Places, HighScorePathTest, ::testing::ValuesIn(kPathCases),
                         [](const ::testing::TestParamInfo<PathCase>& info) {
                             return info.param.name;
                         });

// An installed game's high score in a fresh XDG_DATA_HOME; the place goes
// back to the working directory's file afterwards.
class PerUserHighScoreTest : public WorldTest {
protected:
    // XDG_DATA_HOME names a folder inside the fixture's folder that does not exist yet, so the
    // first save has to create it. The space in its name also puts a space in the path.
    void SetUp() override
    {
        WorldTest::SetUp();
        data = folder.path + "/user data";
        setenv("XDG_DATA_HOME", data.c_str(), 1);
        PlaceHighScore(kInstalledGameFolder);
    }
    // Restoring the working-directory file keeps later tests in the process from writing under a
    // folder that is gone.
    void TearDown() override
    {
        unsetenv("XDG_DATA_HOME");
        PlaceHighScore(kOwnGameFolder);
    }
    std::string data;
};

TEST_F(PerUserHighScoreTest, FirstWriteMakesTheFolderWithTheUmaskAndStartUpReadsItBack)
{
    // With umask 027 a new folder made with the usual mode 0777 ends up 0750, since 0777 & ~027 =
    // 0750. The old mask is put back straight after the save.
    const mode_t umask_ = umask(027);
    SaveHighScore(250);
    umask(umask_);
    const std::string file = data + "/rockjaw/GameEngine.dat";
    EXPECT_EQ(ReadFile(file), "250");
    EXPECT_FALSE(fs::exists("GameEngine.dat")) << "written into the game folder";
    struct stat made;
    ASSERT_EQ(stat((data + "/rockjaw").c_str(), &made), 0);
    EXPECT_EQ(made.st_mode & 0777, 0750u);

    // The score is cleared before loading, so 250 can only come from the per-user file.
    HighScore = 0;
    LoadHighScore(&HighScore);
    EXPECT_EQ(HighScore, 250);
}

TEST_F(WorldTest, OwnWritableFolderKeepsTheHighScoreInTheWorkingDirectory)
{
    PlaceHighScore(kOwnGameFolder);
    EXPECT_STREQ(HighScorePath(), "GameEngine.dat");
}

// A copy of the program in PREFIX/games with its files in
// PREFIX/share/games/rockjaw, as the install rules lay them out.
class InstalledTreeTest : public ::testing::Test {
protected:
    // The game's files are removed from the working directory, so the program can find them only
    // under share/games/rockjaw beside its own folder.
    void SetUp() override
    {
        const fs::path prefix = fs::path(elsewhere.path) / "prefix";
        fs::create_directories(prefix / "games");
        fs::copy(ROCKJAW_BINARY, prefix / "games/rockjaw");
        data = prefix / "share/games/rockjaw";
        fs::create_directories(data);
        fs::copy(fs::path(ROCKJAW_GAME_DIR) / "data", data / "data");
        fs::copy(fs::path(ROCKJAW_GAME_DIR) / "Text.tex", data / "Text.tex");
        program = (prefix / "games/rockjaw").string();
        fs::remove("Text.tex");
        fs::remove("data");
    }
    GameFolder elsewhere;
    fs::path data;
    std::string program;
};

TEST_F(InstalledTreeTest, ProgramFindsItsFilesBesideItsOwnFolder)
{
    ProcessResult run;
    EXPECT_TRUE(ReachesFirstFrame({program}, elsewhere.path, 20, &run))
        << "status " << run.status << ": " << run.errors;
}

// The error has to give the name the program asked for in quotes and the absolute place it looked
// in parentheses. fs::canonical resolves links in the temporary path, so the expected text matches
// that absolute place.
TEST_F(InstalledTreeTest, MissingFileIsNamedWithTheFolderItWasLookedForIn)
{
    fs::remove(data / "data/BKG.dat");
    const ProcessResult run = RunProgram({program}, elsewhere.path, 20);
    ASSERT_TRUE(run.exited);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(
        run.errors.find("\"data/BKG.dat\" (" + fs::canonical(data).string() + "/data/BKG.dat)"),
        std::string::npos)
        << run.errors;
}

} // namespace
