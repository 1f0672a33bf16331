// The settings file: its reader on good and spoiled texts, its writer, and
// start-up and the switches with a real file.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "desktop/Options.h"
#include "desktop/Settings.h"
#include "shared/SafeFile.h"
#include "shared/Switches.h"
#include "support/Events.h"
#include "support/TestWorld.h"

namespace {

// One settings text and what ParseSettings must make of it; the expected values apply even when a
// problem is reported.
struct ReadCase {
    const char* name;
    const char* text;
    int fullscreen, muted, scale;
    SDLKey top, middle, bottom, pause;
    int newer;
    const char* problem; // a part of the one line; "" when none
};

// gtest prints a case by its name alone.
void PrintTo(const ReadCase& c, std::ostream* out)
{
    *out << c.name;
}

class SettingsReadTest : public ::testing::TestWithParam<ReadCase> {};

TEST_P(SettingsReadTest, ReadsWhatItCanAndSaysWhatItCannot)
{
    const ReadCase& c = GetParam();
    const SettingsRead read = ParseSettings(c.text);
    EXPECT_EQ(read.settings.fullscreen, c.fullscreen);
    EXPECT_EQ(read.settings.muted, c.muted);
    EXPECT_EQ(read.settings.scale, c.scale);
    EXPECT_EQ(read.settings.keys[kTopRowAction], c.top);
    EXPECT_EQ(read.settings.keys[kMiddleRowAction], c.middle);
    EXPECT_EQ(read.settings.keys[kBottomRowAction], c.bottom);
    EXPECT_EQ(read.settings.keys[kPauseAction], c.pause);
    EXPECT_EQ(read.newer, c.newer);
    // A non-empty expected problem need only appear inside the reported one; an empty one means
    // nothing may be reported.
    if (*c.problem)
        EXPECT_NE(read.problem.find(c.problem), std::string::npos) << read.problem;
    else
        EXPECT_EQ(read.problem, "");
    // However many lines are bad, the problem stays one line.
    EXPECT_EQ(read.problem.find('\n'), std::string::npos) << "one line";
}

// The top, middle, bottom and pause keys when nothing rebinds them, as the Empty case shows.
const SDLKey q = SDLK_q, a = SDLK_a, z = SDLK_z, w = SDLK_w, p = SDLK_p;

// clang-format off
INSTANTIATE_TEST_SUITE_P(Texts, SettingsReadTest, ::testing::Values(
    ReadCase{"Empty", "", 0, 0, 0, q, a, z, p, 0, ""},
    ReadCase{"Good", "version = 1\nfullscreen = yes\nsound = off\nscale = 3\n", 1, 1, 3, q, a, z, p, 0, ""},
    ReadCase{"SpacesCommentsAndCarriageReturns",
             "# mine\r\n\r\n   fullscreen=yes \r\n\tsound =on\r\nscale = fit\r\n", 1, 0, 0, q, a, z, p, 0, ""},
    ReadCase{"Azerty", "key-top-row = a\nkey-middle-row = Q\nkey-bottom-row = w\n", 0, 0, 0, a, q, w, p, 0, ""},
    ReadCase{"KeyNamesOfMoreWords", "key-pause = Left Shift\n", 0, 0, 0, q, a, z, SDLK_LSHIFT, 0, ""},
    ReadCase{"NamesAndWordsInAnyCase", "Sound = Off\nFULLSCREEN = Yes\nScale = FIT\n", 1, 1, 0, q, a, z, p, 0, ""},
    ReadCase{"ByteOrderMark", "\xEF\xBB\xBF" "fullscreen = yes\nsound = off\n", 1, 1, 0, q, a, z, p, 0, ""},
    ReadCase{"CommentAfterAValue", "fullscreen = yes # on the laptop\nkey-pause = #\t# the hash key\n",
             1, 0, 0, q, a, z, SDLK_HASH, 0, ""},
    ReadCase{"UnknownKeyNameKeepsThatActionsKey",
             "sound = off\nkey-top-row = a\nkey-middle-row = ü-key\nkey-pause = nokey\n", 0, 1, 0, a, a, z, p, 0,
             "line 3 (key-middle-row = ü-key) names no key SDL knows, line 4 (key-pause = nokey) names no "
             "key SDL knows: skipped, the rest applies"},
    ReadCase{"LineWithoutEqualsIsSkipped", "fullscreen = yes\nfullscreen\n", 1, 0, 0, q, a, z, p, 0,
             "line 2 (fullscreen) is not 'name = value': skipped, the rest applies"},
    ReadCase{"UnknownSettingIsSkipped", "sound = off\ncolour = red\n", 0, 1, 0, q, a, z, p, 0,
             "line 2 (colour = red) is not understood: skipped, the rest applies"},
    ReadCase{"AnOddLineKeepsTheReboundRows",
             "key-top-row = a\nkey-middle-row = q\nscale = 9\nkey-bottom-row = w\n", 0, 0, 0, a, q, w, p, 0,
             "line 3 (scale = 9) is not understood"},
    ReadCase{"BadValue", "fullscreen = maybe\nsound = off\n", 0, 1, 0, q, a, z, p, 0,
             "line 1 (fullscreen = maybe) is not understood"},
    ReadCase{"ScaleZeroIsNoScale", "scale = 0\n", 0, 0, 0, q, a, z, p, 0, "line 1 (scale = 0) is not understood"},
    ReadCase{"EmptyKeyName", "key-top-row =\n", 0, 0, 0, q, a, z, p, 0, "line 1 (key-top-row =) is not understood"},
    ReadCase{"AnOddLineDoesNotUndoAGoodOne", "sound = off\nsound = loud\n", 0, 1, 0, q, a, z, p, 0, "line 2"},
    ReadCase{"ManyOddLinesInOneLine", "a\nb\nc\nsound = off\nd\ne\n", 0, 1, 0, q, a, z, p, 0,
             "line 1 (a) is not 'name = value', line 2 (b) is not 'name = value', line 3 (c) is not "
             "'name = value' and 2 more: skipped"},
    ReadCase{"LongOrUnprintableLinesShownShort",
             "name\x01 = 0123456789012345678901234567890123456789\n", 0, 0, 0, q, a, z, p, 0,
             "line 1 (name? = 01234567890123456789012345678901...) is not understood"},
    ReadCase{"NewerVersionIsReadAsFarAsUnderstood", "version = 2\nfullscreen = yes\nshader = crt\n",
             1, 0, 0, q, a, z, p, 1,
             "written by a newer version of the game: what this one understands applies, and it leaves the "
             "file as it is; line 3 (shader = crt) is not understood"},
    ReadCase{"VersionThatIsNoNumber", "version = one\nsound = off\n", 0, 1, 0, q, a, z, p, 0,
             "line 1 (version = one) is not understood"},
    ReadCase{"Binary", "\x7f" "ELF\x02\x01\x01", 0, 0, 0, q, a, z, p, 0,
             "line 1 (?ELF\?\?\?) is not 'name = value'"}),
    [](const ::testing::TestParamInfo<ReadCase>& info) { return info.param.name; });
// clang-format on

TEST(SettingsWrite, WhatIsWrittenReadsBackTheSame)
{
    Settings chosen;
    chosen.fullscreen = 1;
    chosen.muted = 1;
    chosen.scale = 4;
    chosen.keys[kTopRowAction] = SDLK_a;
    chosen.keys[kMiddleRowAction] = SDLK_q;
    chosen.keys[kBottomRowAction] = SDLK_w;
    chosen.keys[kPauseAction] = SDLK_SPACE;
    chosen.keys[kUpAction] = SDLK_KP8;
    // A few of the settings are changed from the defaults, so the round trip checks that changed
    // values survive.
    const std::string text = FormatSettings(chosen);
    const SettingsRead read = ParseSettings(text);
    EXPECT_EQ(read.problem, "") << text;
    // Parsing and then formatting again gives back the text byte for byte.
    EXPECT_EQ(FormatSettings(read.settings), text);
    EXPECT_NE(text.find("fullscreen = yes\nsound = off\nscale = 4\n"), std::string::npos) << text;
    EXPECT_NE(text.find("key-top-row = a\n"), std::string::npos) << text;
    // Formatting the defaults and reading them back loses nothing either.
    EXPECT_EQ(FormatSettings(ParseSettings(FormatSettings(Settings())).settings),
              FormatSettings(Settings()));
}

// A text, the setting to change, its new value, and the whole text WithSetting must return.
struct EditCase {
    const char* name;
    const char* text;
    const char* setting;
    const char* value;
    const char* edited;
};

void PrintTo(const EditCase& c, std::ostream* out)
{
    *out << c.name;
}

class SettingsEditTest : public ::testing::TestWithParam<EditCase> {};

TEST_P(SettingsEditTest, ChangesOnlyTheValueAndKeepsEveryOtherByte)
{
    const EditCase& c = GetParam();
    // From the cases: the last line that parses for the setting is changed in place, and its
    // spacing, comment, line ending and the byte order mark stay. A name in another case still
    // matches. If no such line parses, one is added with the file's line ending, after a newline
    // that ends an unfinished last line.
    EXPECT_EQ(WithSetting(c.text, c.setting, c.value), c.edited);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Texts, SettingsEditTest, ::testing::Values(
    EditCase{"InPlaceWithItsSpacesAndComment", "# mine\nfullscreen=yes   # laptop\nkey-top-row = a\n",
             "fullscreen", "no", "# mine\nfullscreen=no   # laptop\nkey-top-row = a\n"},
    EditCase{"TheLineThatCounts", "sound = off\nsound = on\nsound = maybe\n", "sound", "off",
             "sound = off\nsound = off\nsound = maybe\n"},
    EditCase{"AnOddLineOfTheSameNameStays", "scale = 9\n", "scale", "2", "scale = 9\nscale = 2\n"},
    EditCase{"MissingIsAddedAtTheEnd", "key-top-row = a", "sound", "off", "key-top-row = a\nsound = off\n"},
    EditCase{"EmptyFile", "", "sound", "off", "sound = off\n"},
    EditCase{"CarriageReturnsKept", "sound = on\r\nscale = 2\r\n", "sound", "off", "sound = off\r\nscale = 2\r\n"},
    EditCase{"AddedWithTheFilesLineEnd", "fullscreen = no\r\n", "sound", "off", "fullscreen = no\r\nsound = off\r\n"},
    EditCase{"ByteOrderMarkKept", "\xEF\xBB\xBF" "Sound = On\n", "sound", "off", "\xEF\xBB\xBF" "Sound = off\n"}),
    [](const ::testing::TestParamInfo<EditCase>& info) { return info.param.name; });
// clang-format on

TEST(SettingsPath, ConfigHomeThenHomeThenAccount)
{
    // The first argument is used only when it is absolute; when it is empty or relative the second
    // is used, and when that is empty the third; with none, the path is "".
    EXPECT_EQ(ChooseSettingsPath("/c", "/h", "/acc"), "/c/rockjaw/settings.conf");
    EXPECT_EQ(ChooseSettingsPath(nullptr, "/h", "/acc"), "/h/.config/rockjaw/settings.conf");
    EXPECT_EQ(ChooseSettingsPath("", "/h", "/acc"), "/h/.config/rockjaw/settings.conf");
    EXPECT_EQ(ChooseSettingsPath("relative", "", "/acc"), "/acc/.config/rockjaw/settings.conf");
    EXPECT_EQ(ChooseSettingsPath(nullptr, nullptr, nullptr), "");
}

// Start-up and the switches with XDG_CONFIG_HOME in the test's folder.
class SettingsFileTest : public WorldTest {
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        // Any XDG_CONFIG_HOME from outside is kept, so TearDown can put it back or unset it as it
        // found it.
        const char* old = std::getenv("XDG_CONFIG_HOME");
        hadConfigHome = old != nullptr;
        if (old)
            oldConfigHome = old;
        // Pointing XDG_CONFIG_HOME at the test's folder puts the settings file at path below.
        setenv("XDG_CONFIG_HOME", folder.path.c_str(), 1);
        path = folder.path + "/rockjaw/settings.conf";
        // The rockjaw folder is made here, so a case can place its file, link or FIFO straight at
        // path.
        mkdir((folder.path + "/rockjaw").c_str(), 0755);
    }
    void TearDown() override
    {
        // KeepSettingsIn("") comes before the resets below, so the mute and fullscreen changes
        // they make do not reach a file.
        KeepSettingsIn("");
        settings = Settings();
        UseSettingsSwitchKeys();
        SetMuted(0);
        // Fullscreen is a flag of the display, so it is switched back only if a test left it on.
        if (Engine()->screen->flags & SDL_FULLSCREEN)
            ToggleFullscreen();
        if (hadConfigHome)
            setenv("XDG_CONFIG_HOME", oldConfigHome.c_str(), 1);
        else
            unsetenv("XDG_CONFIG_HOME");
    }
    // Start-up's reading, with what it says on standard error.
    std::string Load(const Options& options = Options())
    {
        ::testing::internal::CaptureStderr();
        // Both reading and applying run inside the capture, so anything either one prints is
        // returned.
        LoadSettings(options);
        ApplySettings();
        return ::testing::internal::GetCapturedStderr();
    }
    void Press(SDLKey key)
    {
        // This Press goes through SDL's event queue and steps a frame so the switches see it; the
        // global ::Press used later is a different function.
        SDL_Event event = KeyPress(key);
        SDL_PushEvent(&event);
        StepFrame();
    }
    bool hadConfigHome = false;
    std::string oldConfigHome;
    std::string path;
};

TEST_F(SettingsFileTest, NoFileStartsAsTodayAndWritesNothing)
{
    EXPECT_EQ(Load(), "");
    EXPECT_EQ(FormatSettings(settings), FormatSettings(Settings()));
    EXPECT_FALSE(switches.muted);
    StepFrames(3);
    // Three frames run, and with nothing chosen no file appears.
    EXPECT_FALSE(access(path.c_str(), F_OK) == 0) << "nothing chosen, nothing written";
}

TEST_F(SettingsFileTest, MuteAndFullscreenChosenAreThereAtTheNextStart)
{
    Load();
    Press(SDLK_m);
    // Each switch saves at once: M writes sound = off before F11 is pressed.
    EXPECT_NE(ReadFile(path).find("sound = off\n"), std::string::npos);
    Press(SDLK_F11);
    EXPECT_NE(ReadFile(path).find("fullscreen = yes\n"), std::string::npos);
    // Mute and fullscreen are undone in memory only, so the next Load must bring them back from
    // the file.
    SetMuted(0);
    ToggleFullscreen();
    EXPECT_EQ(Load(), "");
    EXPECT_TRUE(switches.muted);
    EXPECT_TRUE(Engine()->screen->flags & SDL_FULLSCREEN);
}

TEST_F(SettingsFileTest, CommandLineWinsForTheRunAndOnlyTheScaleIsKept)
{
    WriteFile(path, "fullscreen = yes\nscale = 2\n");
    Options options;
    options.screenChosen = 1; // --window
    options.scale = 3;
    Load(options);
    EXPECT_FALSE(Engine()->screen->flags & SDL_FULLSCREEN);
    // --scale 3 wins over the file's 2 and is written back.
    EXPECT_EQ(settings.scale, 3);
    // The file keeps fullscreen = yes even though --window chose a window for this run.
    EXPECT_EQ(ReadFile(path), "fullscreen = yes\nscale = 3\n");
    Press(SDLK_m);
    EXPECT_EQ(ReadFile(path), "fullscreen = yes\nscale = 3\nsound = off\n")
        << "muting keeps the file's fullscreen, not this run's window";
}

// A settings file as the player may have it, the line start-up says about it,
// and what pressing M during the game leaves of it.
struct FileCase {
    const char* name;
    // Sets up what stands at the given path before start-up.
    std::function<void(const std::string& path)> make;
    int muted;                   // as start-up read it
    const char* said;            // a part of start-up's line; "" for none
    const char* editedMeanwhile; // written over the file after start-up, or null
    const char* afterM;          // the text read through the path after M; null: left untouched
    const char* saveSaid;        // a part of the line M's save gives; "" for none
    int whenRoot;                // 1 only as root, 0 only as another user, -1 either
};

void Make(const std::string& path, const std::string& text, mode_t mode = 0644)
{
    WriteFile(path, text);
    // Mode 0 leaves the file unreadable to anyone but root.
    chmod(path.c_str(), mode);
}

void MakeLink(const std::string& path, const std::string& target)
{
    // A relative target is read from the link's own folder, so "settings.conf" points the link at
    // itself.
    ASSERT_EQ(symlink(target.c_str(), path.c_str()), 0) << target;
}

// The file a save makes where there was none: every setting, sound off.
const char* const kNewFile = "(a new file)";

const char* const kAzerty = "# AZERTY\nkey-top-row = a\nkey-middle-row = q\nkey-bottom-row = w\n";

// clang-format off
const FileCase kFileCases[] = {
    {"OddLinesAreSkippedAndKept",
     [](const std::string& path) { Make(path, std::string(kAzerty) + "scale = 9\ncolour = red # mine\n"); },
     0, "line 5 (scale = 9) is not understood, line 6 (colour = red # mine) is not understood: skipped", nullptr,
     "# AZERTY\nkey-top-row = a\nkey-middle-row = q\nkey-bottom-row = w\nscale = 9\ncolour = red # mine\n"
     "sound = off\n", "", -1},
    {"NewerVersionIsNeverRewritten",
     [](const std::string& path) { Make(path, "version = 2\nsound = off\nshader = crt\n"); },
     1, "newer version", nullptr, nullptr, "", -1},
    {"AnEditDuringTheGameStays",
     [](const std::string& path) { Make(path, "sound = on\n"); },
     0, "", "sound = on # edited\nkey-top-row = a\n",
     "sound = off # edited\nkey-top-row = a\n", "", -1},
    {"LinkIsWrittenThrough",
     [](const std::string& path) {
         // The link's target "dotfiles/rockjaw.conf" is relative, so it resolves inside the
         // settings folder made here.
         mkdir((FolderOf(path) + "dotfiles").c_str(), 0755);
         Make(FolderOf(path) + "dotfiles/rockjaw.conf", kAzerty);
         MakeLink(path, "dotfiles/rockjaw.conf");
     },
     0, "", nullptr, "# AZERTY\nkey-top-row = a\nkey-middle-row = q\nkey-bottom-row = w\nsound = off\n", "", -1},
    {"LinkToNothingYetMakesItsFile",
     [](const std::string& path) { MakeLink(path, FolderOf(path) + "elsewhere.conf"); },
     0, "", nullptr, kNewFile, "", -1},
    {"UnreadableFileIsLeftAlone",
     [](const std::string& path) { Make(path, kAzerty, 0); },
     0, "cannot be read: Permission denied; playing with the defaults", nullptr, nullptr,
     "cannot be read: Permission denied", 0},
    {"ModeZeroRewrittenIsTheOwners",
     [](const std::string& path) { Make(path, kAzerty, 0); },
     0, "", nullptr, "# AZERTY\nkey-top-row = a\nkey-middle-row = q\nkey-bottom-row = w\nsound = off\n", "", 1},
    {"LinkLoopIsNamedAndLeftAlone",
     [](const std::string& path) { MakeLink(path, "settings.conf"); },
     0, "cannot be read: Too many levels of symbolic links; playing with the defaults", nullptr, nullptr,
     "Too many levels of symbolic links", -1},
    {"FifoIsLeftAlone",
     [](const std::string& path) { mkfifo(path.c_str(), 0644); },
     0, "not a file; playing with the defaults", nullptr, nullptr, "not a file", -1},
};
// clang-format on

void PrintTo(const FileCase& c, std::ostream* out)
{
    *out << c.name;
}

// Adds the file cases as parameters to the SettingsFileTest fixture.
class SettingsKeptTest : public SettingsFileTest, public ::testing::WithParamInterface<FileCase> {};

// What a file is on disk, through its links and not: a file left untouched
// keeps both.
std::vector<long long> Identity(const std::string& path)
{
    // Both stat structs start zeroed, so a call that fails still leaves fixed fields to compare.
    struct stat own {
    }, named{};
    // lstat describes the link itself and stat what it points to. Comparing inode, type, mode and
    // modification time in nanoseconds for both shows that nothing was replaced or rewritten.
    const int owned = lstat(path.c_str(), &own);
    const int found = stat(path.c_str(), &named);
    return {owned,         static_cast<long long>(own.st_ino),
            own.st_mode,   own.st_mtim.tv_sec * 1000000000LL + own.st_mtim.tv_nsec,
            found,         static_cast<long long>(named.st_ino),
            named.st_mode, named.st_mtim.tv_sec * 1000000000LL + named.st_mtim.tv_nsec};
}

TEST_P(SettingsKeptTest, WhatThePlayerWroteIsNeverLost)
{
    const FileCase& c = GetParam();
    // geteuid() == 0 compares with 1 or 0, so a case meant only for root, or only for another
    // user, is skipped elsewhere.
    if (c.whenRoot >= 0 && c.whenRoot != (geteuid() == 0))
        GTEST_SKIP() << (c.whenRoot ? "root reads a file of mode 000" : "root reads it anyway");
    c.make(path);
    struct stat made {};
    // The type is taken before start-up, so the check after the saves can see that a link or FIFO
    // was not replaced.
    lstat(path.c_str(), &made);
    const std::string said = Load();
    if (*c.said)
        EXPECT_NE(said.find(c.said), std::string::npos) << said;
    else
        EXPECT_EQ(said, "");
    // When start-up reports something, it is exactly one line.
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), *c.said ? 1 : 0) << said;
    EXPECT_EQ(switches.muted, c.muted);
    // A text written after start-up must survive the save, since the expected result keeps the
    // edit and only changes its value.
    if (c.editedMeanwhile)
        WriteFile(path, c.editedMeanwhile);
    const std::vector<long long> before = Identity(path);

    ::testing::internal::CaptureStderr();
    // Three presses toggle mute three times and leave it the opposite of how start-up read it,
    // while a failing save must still print only one line.
    for (int press = 0; press < 3; ++press) // each a save; a failure is said once
        Press(SDLK_m);
    const std::string saveSaid = ::testing::internal::GetCapturedStderr();

    struct stat now {};
    ASSERT_EQ(lstat(path.c_str(), &now), 0);
    EXPECT_EQ(now.st_mode & S_IFMT, made.st_mode & S_IFMT) << "a link stays a link, a FIFO a FIFO";
    if (c.afterM) {
        // kNewFile is compared by pointer as a marker and stands for the defaults with sound off.
        EXPECT_EQ(ReadFile(path), c.afterM == kNewFile
                                      ? WithSetting(FormatSettings(Settings()), "sound", "off")
                                      : c.afterM);
        struct stat target {};
        ASSERT_EQ(stat(path.c_str(), &target), 0);
        // Even a file found at mode 0 comes out readable and writable by its owner.
        EXPECT_EQ(target.st_mode & 0600, 0600u) << "its owner reads and writes it";
    } else {
        EXPECT_EQ(Identity(path), before) << "left untouched";
    }
    if (*c.saveSaid) {
        EXPECT_NE(saveSaid.find(c.saveSaid), std::string::npos) << saveSaid;
        EXPECT_EQ(std::count(saveSaid.begin(), saveSaid.end(), '\n'), 1) << saveSaid;
    } else {
        EXPECT_EQ(saveSaid, "");
    }
    // The file's read and write bits are given back before the test ends.
    chmod(path.c_str(), 0644);
}

INSTANTIATE_TEST_SUITE_P(Files, SettingsKeptTest, ::testing::ValuesIn(kFileCases),
                         [](const ::testing::TestParamInfo<FileCase>& info) {
                             // Each instance is named after its case.
                             return std::string(info.param.name);
                         });

TEST_F(SettingsFileTest, UnreadableOrNoFileInItsPlaceIsOneLineAndPlayGoesOn)
{
    // A directory where the file should be is reported as "not a file", and play starts on the
    // defaults.
    mkdir(path.c_str(), 0755);
    EXPECT_EQ(Load(), "rockjaw: the settings file \"" + path +
                          "\": not a file; playing with the defaults\n");
    rmdir(path.c_str());
    // 100 KiB of '#' is refused as too long.
    WriteFile(path, std::string(100 * 1024, '#'));
    EXPECT_NE(Load().find("too long for a settings file"), std::string::npos);
    WriteFile(path, "sound = off\n");
    chmod(path.c_str(), 0);
    // Root can read a file of mode 0, so the message is checked only when the read really fails.
    if (access(path.c_str(), R_OK) != 0) { // root reads it anyway
        EXPECT_NE(Load().find("cannot be read: Permission denied"), std::string::npos);
    }
    chmod(path.c_str(), 0644);
}

TEST_F(SettingsFileTest, ReboundKeysPlayAndSwitch)
{
    // key-mute = n moves the mute switch off M, beside the three rebound rows.
    WriteFile(path, "key-top-row = a\nkey-middle-row = q\nkey-bottom-row = w\nkey-mute = n\n");
    EXPECT_EQ(Load(), "");
    Press(SDLK_m);
    EXPECT_FALSE(switches.muted) << "m mutes no more";
    Press(SDLK_n);
    EXPECT_TRUE(switches.muted);
    ::Press(SDLK_RETURN);
    // Enter is held through the global ::Press and one frame is stepped to start a game; GameOver
    // 0 is the screen of a game in play.
    StepFrame();
    ::Release(SDLK_RETURN);
    ASSERT_EQ(GameOver, 0);
    ::Press(SDLK_w);
    StepFrame();
    // W is now the bottom-row key, so only the third boulder set moves.
    EXPECT_EQ(BoulderSet2.state, 1) << "w slams the bottom row";
    EXPECT_EQ(BoulderSet0.state, 0);
    EXPECT_TRUE(SDL_GetKeyState(nullptr)[SDLK_w]) << "the keyboard's state is left as it was";
}

} // namespace
