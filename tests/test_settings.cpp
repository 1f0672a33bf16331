// The settings file: its reader on good and spoiled texts, its writer, and
// start-up and the switches with a real file.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "desktop/Options.h"
#include "desktop/Settings.h"
#include "shared/Switches.h"
#include "support/Events.h"
#include "support/TestWorld.h"

namespace {

struct ReadCase {
    const char* name;
    const char* text;
    int fullscreen, muted, scale;
    SDLKey top, middle, bottom, pause;
    const char* problem; // a part of the one line; "" when none
};

class SettingsReadTest : public ::testing::TestWithParam<ReadCase> {};

TEST_P(SettingsReadTest, ReadsWhatItCanAndSaysWhatItCannot)
{
    const ReadCase& c = GetParam();
    std::string problem;
    const Settings read = ParseSettings(c.text, &problem);
    EXPECT_EQ(read.fullscreen, c.fullscreen);
    EXPECT_EQ(read.muted, c.muted);
    EXPECT_EQ(read.scale, c.scale);
    EXPECT_EQ(read.keys[kTopRowAction], c.top);
    EXPECT_EQ(read.keys[kMiddleRowAction], c.middle);
    EXPECT_EQ(read.keys[kBottomRowAction], c.bottom);
    EXPECT_EQ(read.keys[kPauseAction], c.pause);
    if (*c.problem)
        EXPECT_NE(problem.find(c.problem), std::string::npos) << problem;
    else
        EXPECT_EQ(problem, "");
    EXPECT_EQ(problem.find('\n'), std::string::npos) << "one line";
}

const SDLKey q = SDLK_q, a = SDLK_a, z = SDLK_z, w = SDLK_w, p = SDLK_p;

// clang-format off
INSTANTIATE_TEST_SUITE_P(Texts, SettingsReadTest, ::testing::Values(
    ReadCase{"Empty", "", 0, 0, 0, q, a, z, p, ""},
    ReadCase{"Good", "version = 1\nfullscreen = yes\nsound = off\nscale = 3\n", 1, 1, 3, q, a, z, p, ""},
    ReadCase{"SpacesCommentsAndCarriageReturns",
             "# mine\r\n\r\n   fullscreen=yes \r\n\tsound =on\r\nscale = fit\r\n", 1, 0, 0, q, a, z, p, ""},
    ReadCase{"Azerty", "key-top-row = a\nkey-middle-row = Q\nkey-bottom-row = w\n", 0, 0, 0, a, q, w, p, ""},
    ReadCase{"KeyNamesOfMoreWords", "key-pause = Left Shift\n", 0, 0, 0, q, a, z, SDLK_LSHIFT, ""},
    ReadCase{"UnknownKeyNameKeepsThatActionsDefault",
             "sound = off\nkey-top-row = a\nkey-middle-row = ü-key\nkey-pause = nokey\n", 0, 1, 0, a, a, z, p,
             "'ü-key' for key-middle-row (it stays a), 'nokey' for key-pause (it stays p)"},
    ReadCase{"LineWithoutEquals", "fullscreen = yes\nfullscreen\n", 0, 0, 0, q, a, z, p,
             "line 2 is not 'name = value'; playing with the defaults"},
    ReadCase{"UnknownSetting", "sound = off\ncolour = red\n", 0, 0, 0, q, a, z, p,
             "line 2 is not understood; playing with the defaults"},
    ReadCase{"BadValue", "fullscreen = maybe\n", 0, 0, 0, q, a, z, p, "line 1 is not understood"},
    ReadCase{"ScaleOutOfRange", "scale = 9\n", 0, 0, 0, q, a, z, p, "line 1 is not understood"},
    ReadCase{"ScaleZeroIsNoScale", "scale = 0\n", 0, 0, 0, q, a, z, p, "line 1 is not understood"},
    ReadCase{"EmptyKeyName", "key-top-row =\n", 0, 0, 0, q, a, z, p, "line 1 is not understood"},
    ReadCase{"AnotherVersion", "version = 2\nfullscreen = yes\n", 0, 0, 0, q, a, z, p,
             "written by another version of the game; playing with the defaults"},
    ReadCase{"Binary", "\x7f" "ELF\x02\x01\x01", 0, 0, 0, q, a, z, p, "line 1 is not 'name = value'"}),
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
    std::string problem;
    const std::string text = FormatSettings(chosen);
    const Settings read = ParseSettings(text, &problem);
    EXPECT_EQ(problem, "") << text;
    EXPECT_EQ(FormatSettings(read), text);
    EXPECT_NE(text.find("fullscreen = yes\nsound = off\nscale = 4\n"), std::string::npos) << text;
    EXPECT_NE(text.find("key-top-row = a\n"), std::string::npos) << text;
    EXPECT_EQ(FormatSettings(ParseSettings(FormatSettings(Settings()), &problem)),
              FormatSettings(Settings()));
}

TEST(SettingsPath, ConfigHomeThenHomeThenAccount)
{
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
        const char* old = std::getenv("XDG_CONFIG_HOME");
        hadConfigHome = old != nullptr;
        if (old)
            oldConfigHome = old;
        setenv("XDG_CONFIG_HOME", folder.path.c_str(), 1);
        path = folder.path + "/rockjaw/settings.conf";
        mkdir((folder.path + "/rockjaw").c_str(), 0755);
    }
    void TearDown() override
    {
        KeepSettingsIn("");
        settings = Settings();
        UseSettingsSwitchKeys();
        SetMuted(0);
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
        LoadSettings(options);
        ApplySettings();
        return ::testing::internal::GetCapturedStderr();
    }
    void Press(SDLKey key)
    {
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
    EXPECT_FALSE(access(path.c_str(), F_OK) == 0) << "nothing chosen, nothing written";
}

TEST_F(SettingsFileTest, MuteAndFullscreenChosenAreThereAtTheNextStart)
{
    Load();
    Press(SDLK_m);
    EXPECT_NE(ReadFile(path).find("sound = off\n"), std::string::npos);
    Press(SDLK_F11);
    EXPECT_NE(ReadFile(path).find("fullscreen = yes\n"), std::string::npos);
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
    EXPECT_EQ(settings.scale, 3);
    EXPECT_NE(ReadFile(path).find("fullscreen = yes\nsound = on\nscale = 3\n"), std::string::npos)
        << ReadFile(path);
    Press(SDLK_m);
    EXPECT_NE(ReadFile(path).find("fullscreen = yes\nsound = off\n"), std::string::npos)
        << "muting keeps the file's fullscreen, not this run's window";
}

TEST_F(SettingsFileTest, DamagedFileIsOneLineThenDefaultsAndTheNextSaveIsGood)
{
    WriteFile(path, "sound = off\nkey-top-row = a\n\x01\x02garbage\n");
    const std::string said = Load();
    EXPECT_EQ(said, "rockjaw: the settings file \"" + path +
                        "\": line 3 is not 'name = value'; playing with the defaults\n");
    EXPECT_FALSE(switches.muted);
    EXPECT_EQ(settings.keys[kTopRowAction], SDLK_q);
    Press(SDLK_m);
    std::string problem;
    ParseSettings(ReadFile(path), &problem);
    EXPECT_EQ(problem, "");
    EXPECT_NE(ReadFile(path).find("sound = off\n"), std::string::npos);
}

TEST_F(SettingsFileTest, UnreadableOrNoFileInItsPlaceIsOneLineAndPlayGoesOn)
{
    mkdir(path.c_str(), 0755);
    EXPECT_EQ(Load(), "rockjaw: the settings file \"" + path +
                          "\": not a file; playing with the defaults\n");
    rmdir(path.c_str());
    WriteFile(path, std::string(100 * 1024, '#'));
    EXPECT_NE(Load().find("too long for a settings file"), std::string::npos);
    WriteFile(path, "sound = off\n");
    chmod(path.c_str(), 0);
    if (access(path.c_str(), R_OK) != 0) { // root reads it anyway
        EXPECT_NE(Load().find("cannot be read: Permission denied"), std::string::npos);
    }
    chmod(path.c_str(), 0644);
}

TEST_F(SettingsFileTest, ReboundKeysPlayAndSwitch)
{
    WriteFile(path, "key-top-row = a\nkey-middle-row = q\nkey-bottom-row = w\nkey-mute = n\n");
    EXPECT_EQ(Load(), "");
    Press(SDLK_m);
    EXPECT_FALSE(switches.muted) << "m mutes no more";
    Press(SDLK_n);
    EXPECT_TRUE(switches.muted);
    ::Press(SDLK_RETURN);
    StepFrame();
    ::Release(SDLK_RETURN);
    ASSERT_EQ(GameOver, 0);
    ::Press(SDLK_w);
    StepFrame();
    EXPECT_EQ(BoulderSet2.state, 1) << "w slams the bottom row";
    EXPECT_EQ(BoulderSet0.state, 0);
    EXPECT_TRUE(SDL_GetKeyState(nullptr)[SDLK_w]) << "the keyboard's state is left as it was";
}

} // namespace
