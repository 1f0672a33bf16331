// The hall's start and its files: a data folder made whole and kept to the
// hall alone whatever the umask or the folder's mode, a home without its
// .local/share, and what it refuses to start with, each in one line.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "HallProcess.h"

namespace {

mode_t ModeOf(const std::string& path)
{
    struct stat status {};
    return stat(path.c_str(), &status) == 0 ? status.st_mode & 07777 : 0;
}

} // namespace

TEST(HallStart, KeepsItsFilesToItselfInAnyFolder)
{
    ScratchFolder scratch;
    const std::string open = scratch.path + "/open", deep = scratch.path + "/a/b/c";
    std::filesystem::create_directory(open);
    chmod(open.c_str(), 0755);
    const mode_t umask = ::umask(0); // the most a umask can leave
    for (const std::string& folder : {open, deep}) {
        HallProcess hall;
        ASSERT_EQ(hall.Start({"--data", folder}), "");
        for (const char* file : {"/hall.sqlite3", "/hall.sqlite3-wal", "/hall.sqlite3-shm"})
            EXPECT_EQ(ModeOf(folder + file), 0600u) << folder << file;
        EXPECT_EQ(hall.Stop(), 0) << hall.Errors();
    }
    ::umask(umask);
    EXPECT_EQ(ModeOf(open), 0755u) << "a folder that was there is left as it was";
    for (const char* made : {"/a", "/a/b", "/a/b/c"})
        EXPECT_EQ(ModeOf(scratch.path + made), 0700u) << made;
}

TEST(HallStart, MakesItsDataFolderInAHomeWithoutOne)
{
    ScratchFolder scratch;
    const std::string home = scratch.path + "/home";
    std::filesystem::create_directory(home);
    HallProcess hall;
    HallProcess::Setting setting;
    setting.environment = {"HOME=" + home, "XDG_DATA_HOME"};
    ASSERT_EQ(hall.Start({}, setting), "");
    EXPECT_EQ(ModeOf(home + "/.local/share/rockjaw-hall"), 0700u);
    EXPECT_EQ(ModeOf(home + "/.local/share/rockjaw-hall/hall.sqlite3"), 0600u);
    EXPECT_EQ(hall.Stop(), 0) << hall.Errors();
}

TEST(HallStart, RefusesWhatItCannotServeInOneLine)
{
    ScratchFolder scratch;
    const std::string notPublished = scratch.path + "/build-web";
    std::filesystem::create_directory(notPublished);
    std::ofstream(notPublished + "/CMakeCache.txt") << "# not a page\n";
    const struct {
        std::vector<std::string> arguments;
        const char* says;
    } cases[] = {
        {{"--data", scratch.path + "/data", "--web", notPublished}, "no published browser build"},
        {{"--data", scratch.path + "/data", "--web", scratch.path + "/nothing"},
         "no published browser build"},
        {{"--data", "/proc/rockjaw"}, "cannot make the data folder"},
    };
    for (const auto& attempt : cases) {
        HallProcess hall;
        const std::string fault = hall.Start(attempt.arguments);
        EXPECT_NE(fault.find(attempt.says), std::string::npos) << fault;
        const std::string said = hall.Errors();
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    }
}
