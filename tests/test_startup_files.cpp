// Start-up meets files it cannot use: the real program, run headless in a
// folder of its own with one file spoiled.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/Process.h"
#include "support/TestWorld.h"

namespace {

namespace fs = std::filesystem;

// Every file start-up reads, as paths inside the game folder; each one is spoiled in turn by the
// cases below.
const char* const kStartUpFiles[] = {
    "Text.tex",       "data/boulder.dat", "data/BKG.dat",        "data/Bug00.dat",
    "data/Bug01.dat", "data/Bug02.dat",   "data/Bug03.dat",      "data/Dead.dat",
    "data/Black.dat", "data/Splash.dat",  "data/DeadPlayer.dat", "data/squish.wav",
};

enum class Spoil { Missing, Empty, Truncated, NotAPictureOrSound, Folder };

// The reason start-up gives; SDL words its own for what it cannot decode.
const char* ReasonFor(Spoil spoil)
{
    switch (spoil) {
    case Spoil::Missing:
        return "No such file or directory";
    case Spoil::Empty:
        return "the file is empty";
    case Spoil::Folder:
        return "Is a directory";
    default:
        return "";
    }
}

const char* SpoilName(Spoil spoil)
{
    switch (spoil) {
    case Spoil::Missing:
        return "Missing";
    case Spoil::Empty:
        return "Empty";
    case Spoil::Truncated:
        return "Truncated";
    case Spoil::NotAPictureOrSound:
        return "NotAPictureOrSound";
    default:
        return "Folder";
    }
}

void SpoilFile(const std::string& file, Spoil spoil)
{
    // The file is read before it is removed so Truncated can keep its first half: 1000 bytes
    // become 500.
    const std::string content = ReadFile(file);
    fs::remove(file);
    switch (spoil) {
    case Spoil::Missing:
        break;
    case Spoil::Empty:
        WriteFile(file, "");
        break;
    case Spoil::Truncated:
        WriteFile(file, content.substr(0, content.size() / 2));
        break;
    case Spoil::NotAPictureOrSound:
        WriteFile(file, "This is a plain text file, not what the game expects.\n");
        break;
    case Spoil::Folder:
        // A folder under the file's name, so opening it for reading fails with "Is a directory".
        fs::create_directory(file);
        break;
    }
}

using StartUpCase = std::tuple<const char*, Spoil>;

class SpoiledFileTest : public ::testing::TestWithParam<StartUpCase> {};

// Twelve files times five spoils give sixty runs, each in a freshly copied folder.
TEST_P(SpoiledFileTest, StopsWithOneLineNamingTheFileItsFullPathAndTheReason)
{
    const std::string file = std::get<0>(GetParam());
    GameFolder folder(GameFolder::Copied);
    SpoilFile(file, std::get<1>(GetParam()));
    // A copy of the program, so the folder beside it is this one too.
    fs::copy(ROCKJAW_BINARY, "rockjaw");

    // The program runs as the copy inside the folder, so the files beside it are the spoiled ones.
    const ProcessResult run = RunProgram({folder.path + "/rockjaw"}, folder.path, 20);
    EXPECT_TRUE(StoppedWithOneLine(run, file, ReasonFor(std::get<1>(GetParam()))));
}

INSTANTIATE_TEST_SUITE_P(
    Files, SpoiledFileTest,
    ::testing::Combine(::testing::ValuesIn(kStartUpFiles),
                       ::testing::Values(Spoil::Missing, Spoil::Empty, Spoil::Truncated,
                                         Spoil::NotAPictureOrSound, Spoil::Folder)),
    [](const ::testing::TestParamInfo<StartUpCase>& info) {
        // Test names may hold only letters, digits and underscores, so "data/Bug00.dat_Missing"
        // becomes "data_Bug00_dat_Missing".
        std::string name =
            std::string(std::get<0>(info.param)) + "_" + SpoilName(std::get<1>(info.param));
        for (char& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c)))
                c = '_';
        return name;
    });

TEST(StartUp, UnusableHighScoreFileStillStartsTheGame)
{
    GameFolder folder(GameFolder::Copied);
    // A folder where the high score file would be; start-up must still reach the first frame.
    fs::create_directory("GameEngine.dat");
    ProcessResult run;
    EXPECT_TRUE(ReachesFirstFrame({ROCKJAW_BINARY}, folder.path, 20, &run))
        << "status " << run.status << ": " << run.errors;
}

TEST(StartUp, ProgramStartedFromAnotherFolderFindsItsFiles)
{
    GameFolder elsewhere;
    // With no Text.tex or data folder where the program runs, reaching the first frame shows it
    // found its files elsewhere.
    fs::remove("Text.tex");
    fs::remove("data");
    ProcessResult run;
    EXPECT_TRUE(ReachesFirstFrame({ROCKJAW_BINARY}, elsewhere.path, 20, &run))
        << "status " << run.status << ": " << run.errors;
}

TEST(StartUp, NoVideoModeStopsWithOneLineAndStatusOne)
{
    GameFolder folder;
    // No video driver of that name exists, so setting the 720x540x32 mode fails and the program
    // must stop.
    const ProcessResult run =
        RunProgram({ROCKJAW_BINARY}, folder.path, 20, {"SDL_VIDEODRIVER=none-such"});
    ASSERT_TRUE(run.exited);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.errors.find("720x540x32 video mode"), std::string::npos) << run.errors;
    // Exactly one newline: the failure is reported on a single line and nothing else reaches
    // standard error.
    EXPECT_EQ(std::count(run.errors.begin(), run.errors.end(), '\n'), 1) << run.errors;
}

TEST(StartUp, NoAudioDeviceSaysSoOnceAndPlaysSilently)
{
    GameFolder folder;
    ProcessResult run;
    // An unknown audio driver leaves the game without sound, but it must still reach its first
    // frame.
    EXPECT_TRUE(
        ReachesFirstFrame({ROCKJAW_BINARY}, folder.path, 20, &run, {"SDL_AUDIODRIVER=none-such"}))
        << "status " << run.status << ": " << run.errors;
    EXPECT_NE(run.errors.find("without sound"), std::string::npos) << run.errors;
    EXPECT_EQ(std::count(run.errors.begin(), run.errors.end(), '\n'), 1) << run.errors;
}

} // namespace
