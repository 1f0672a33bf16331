// Start-up against files made to break it: FIFOs and devices, crafted picture
// headers, pictures of sizes drawing cannot use, and the reasons a file cannot
// be read. The real program, headless, in a folder of its own; each must end
// at once with one line naming the file and the full path looked at.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "support/Pictures.h"
#include "support/Process.h"
#include "support/TestWorld.h"

namespace {

namespace fs = std::filesystem;

// Long enough for a start-up, short enough that a blocked one fails quickly.
const double kStartUpSeconds = 5;

// Runs a copy of the program in a copied game folder after `spoil` has done
// its work there.
ProcessResult RunSpoiled(const std::function<void()>& spoil)
{
    spoil();
    fs::copy(ROCKJAW_BINARY, "rockjaw");
    return RunProgram({fs::current_path().string() + "/rockjaw"}, fs::current_path().string(),
                      kStartUpSeconds);
}

// As RunSpoiled, but the program must get as far as its first frame.
::testing::AssertionResult PlaysSpoiled(const std::function<void()>& spoil,
                                        const std::vector<std::string>& environment = {})
{
    spoil();
    fs::copy(ROCKJAW_BINARY, "rockjaw");
    ProcessResult run;
    if (ReachesFirstFrame({fs::current_path().string() + "/rockjaw"}, fs::current_path().string(),
                          20, &run, environment))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "no first frame; status " << run.status << ": " << run.errors;
}

// --- What stands in a file's place, and the reason the game gives (a file
// missing, empty or a folder: test_startup_files.cpp, for every file).

struct ReasonCase {
    const char* name;
    const char* file;
    std::function<void(const std::string&)> replace;
    const char* reason;
};

void Fifo(const std::string& file)
{
    ASSERT_EQ(mkfifo(file.c_str(), 0644), 0);
}

class UnreadableFileTest : public ::testing::TestWithParam<ReasonCase> {};

TEST_P(UnreadableFileTest, StopsAtOnceWithTheReasonAndTheFullPath)
{
    GameFolder folder(GameFolder::Copied);
    const ReasonCase& c = GetParam();
    const ProcessResult run = RunSpoiled([&] {
        fs::remove(c.file);
        c.replace(c.file);
    });
    EXPECT_TRUE(StoppedWithOneLine(run, c.file, c.reason));
}

const ReasonCase kReasonCases[] = {
    {"FifoFontSheet", "Text.tex", Fifo, "not a regular file"},
    {"FifoBackground", "data/BKG.dat", Fifo, "not a regular file"},
    {"FifoSound", "data/squish.wav", Fifo, "not a regular file"},
    {"DeviceForAPicture", "data/Bug01.dat",
     [](const std::string& file) { fs::create_symlink("/dev/zero", file); }, "not a regular file"},
    {"NoDataFolder", "data/boulder.dat", [](const std::string&) { fs::remove_all("data"); },
     "No such file or directory"},
    {"DanglingLink", "data/Splash.dat",
     [](const std::string& file) { fs::create_symlink("gone.dat", file); },
     "No such file or directory"},
    {"SymlinkLoop", "data/Black.dat",
     [](const std::string& file) { fs::create_symlink("Black.dat", file); },
     "Too many levels of symbolic links"},
};

INSTANTIATE_TEST_SUITE_P(Files, UnreadableFileTest, ::testing::ValuesIn(kReasonCases),
                         [](const ::testing::TestParamInfo<ReasonCase>& info) {
                             return info.param.name;
                         });

// --- Crafted headers: the claim is refused before anything is decoded.

void PutLittleEndian(std::string& bytes, size_t at, uint32_t value, int size)
{
    for (int i = 0; i < size; ++i)
        bytes[at + i] = static_cast<char>(value >> (8 * i));
}

// A BMP file header and a 40-byte information header, then `fileBytes` in all.
std::string CraftedBmp(int32_t width, int32_t height, int bits, uint32_t compression,
                       size_t fileBytes)
{
    std::string bytes(fileBytes, '\0');
    bytes[0] = 'B';
    bytes[1] = 'M';
    PutLittleEndian(bytes, 2, fileBytes, 4);
    PutLittleEndian(bytes, 10, 54, 4);
    PutLittleEndian(bytes, 14, 40, 4);
    PutLittleEndian(bytes, 18, width, 4);
    PutLittleEndian(bytes, 22, height, 4);
    PutLittleEndian(bytes, 26, 1, 2);
    PutLittleEndian(bytes, 28, bits, 2);
    PutLittleEndian(bytes, 30, compression, 4);
    return bytes;
}

struct HeaderCase {
    const char* name;
    const char* file;
    std::string bytes;
    const char* says = "the header claims";
};

class CraftedHeaderTest : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(CraftedHeaderTest, IsRefusedAtOnceBeforeDecoding)
{
    GameFolder folder(GameFolder::Copied);
    const HeaderCase& c = GetParam();
    const ProcessResult run = RunSpoiled([&] { WriteFile(c.file, c.bytes); });
    EXPECT_TRUE(StoppedWithOneLine(run, c.file, c.says));
}

const HeaderCase kHeaderCases[] = {
    {"Huge8BitsIn1078Bytes", "data/BKG.dat", CraftedBmp(100000, 100000, 8, 0, 1078)},
    {"Huge32BitsIn66Bytes", "data/Bug00.dat", CraftedBmp(30000, 30000, 32, 0, 66)},
    {"HugeTopDown", "Text.tex", CraftedBmp(30000, -30000, 24, 0, 1078)},
    {"RunLengthBeyondTheFile", "data/Splash.dat", CraftedBmp(4000, 4000, 8, 1, 1078)},
    {"PixelsBeyondTheFile", "data/boulder.dat", CraftedBmp(75, 75, 24, 0, 1000)},
    // SDL would read the missing rest of the header as zeros and believe it.
    {"HeaderCutOff", "data/Dead.dat", CraftedBmp(30000, 30000, 32, 0, 54).substr(0, 33),
     "the file ends inside its header, at 33 bytes"},
    {"FileHeaderCutOff", "data/Dead.dat", "BM\x2b\x16",
     "the file ends inside its header, at 4 bytes"},
};

INSTANTIATE_TEST_SUITE_P(Files, CraftedHeaderTest, ::testing::ValuesIn(kHeaderCases),
                         [](const ::testing::TestParamInfo<HeaderCase>& info) {
                             return info.param.name;
                         });

// --- Sizes: what drawing cannot use is refused, what it can is taken.

struct SizeCase {
    const char* name;
    const char* file;
    int width, height;
    const char* wanted; // empty: the game takes it
};

void SavePicture(const std::string& file, int width, int height)
{
    SDL_Surface* picture = MakePicture(width, height);
    ASSERT_EQ(SDL_SaveBMP(picture, file.c_str()), 0) << SDL_GetError();
    SDL_FreeSurface(picture);
}

class PictureSizeTest : public ::testing::TestWithParam<SizeCase> {};

TEST_P(PictureSizeTest, OnlyASizeDrawingCanUseIsTaken)
{
    GameFolder folder(GameFolder::Copied);
    const SizeCase& c = GetParam();
    const auto spoil = [&] { SavePicture(c.file, c.width, c.height); };
    if (c.wanted[0] == '\0') {
        EXPECT_TRUE(PlaysSpoiled(spoil));
        return;
    }
    const ProcessResult run = RunSpoiled(spoil);
    const std::string size = std::to_string(c.width) + "x" + std::to_string(c.height);
    EXPECT_TRUE(StoppedWithOneLine(run, c.file, "is " + size + ", the game needs " + c.wanted));
}

const SizeCase kSizeCases[] = {
    {"SmallBackground", "data/BKG.dat", 100, 100, "at least 720x540"},
    {"BackgroundOneRowShort", "data/BKG.dat", 720, 539, "at least 720x540"},
    {"LargerBackground", "data/BKG.dat", 1024, 768, ""},
    {"TinyBoulder", "data/boulder.dat", 1, 1, "at least 75x75"},
    {"TinyBugSheet", "data/Bug01.dat", 10, 10, "at least 140x40"},
    {"CrawlerSheetOfOneRow", "data/Bug00.dat", 140, 40, "at least 140x80"},
    {"CrawlerSheetOfTwoRows", "data/Bug00.dat", 140, 80, ""},
    {"PlayerSheetThreeColumns", "data/Bug03.dat", 139, 40, "at least 140x40"},
    {"SmallDeadBug", "data/Dead.dat", 35, 39, "at least 35x40"},
    {"SmallDeadPlayer", "data/DeadPlayer.dat", 34, 40, "at least 35x40"},
    {"SmallFontSheet", "Text.tex", 100, 50, "at least 256x128"},
    {"TitleOutOfTheWindow", "data/Splash.dat", 646, 100, "at most 645x440"},
    {"TitleFillingTheWindow", "data/Splash.dat", 645, 440, ""},
};

INSTANTIATE_TEST_SUITE_P(Pictures, PictureSizeTest, ::testing::ValuesIn(kSizeCases),
                         [](const ::testing::TestParamInfo<SizeCase>& info) {
                             return info.param.name;
                         });

// --- The sound's strictness is set before SDL starts, and the user's word holds.

TEST(SoundStrictness, ACutSoundIsPlayedWhenTheUserAsksSDLTo)
{
    GameFolder folder(GameFolder::Copied);
    EXPECT_TRUE(PlaysSpoiled(
        [] {
            const std::string sound = ReadFile("data/squish.wav");
            WriteFile("data/squish.wav", sound.substr(0, sound.size() / 2));
        },
        {"SDL_WAVE_TRUNCATION=dropblock"}));
}

} // namespace
