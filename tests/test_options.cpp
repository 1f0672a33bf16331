// The command line and the window's scale for a desktop.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "actors/Geometry.h"
#include "desktop/Options.h"
#include "desktop/WindowScale.h"

namespace {

// One command line and what ParseOptions should make of it: help, version and fullscreen are 0 or
// 1, and a scale of 0 means no --scale was given.
struct OptionsCase {
    const char* name;
    std::vector<const char*> arguments;
    int help, version, fullscreen, scale;
    // Looked for with find, so "'9999" matches however the long number is quoted in full.
    const char* error; // a part of the error line, or "" for none
};

class ParseOptionsTest : public ::testing::TestWithParam<OptionsCase> {};

TEST_P(ParseOptionsTest, ReadsTheArguments)
{
    // The program's own name comes first, as in a real argv, so that ParseOptions meets the case's
    // words from index 1 on.
    std::vector<const char*> argv = {"rockjaw"};
    argv.insert(argv.end(), GetParam().arguments.begin(), GetParam().arguments.end());
    const Options options = ParseOptions(static_cast<int>(argv.size()), argv.data());

    // These three are checked even when there is an error: "UnknownAfterHelp" expects help still
    // set beside the refusal of '-x'.
    EXPECT_EQ(options.help, GetParam().help);
    EXPECT_EQ(options.version, GetParam().version);
    EXPECT_EQ(options.fullscreen, GetParam().fullscreen);
    if (GetParam().error[0] == '\0') {
        EXPECT_EQ(options.error, "");
        // Scale is compared only without an error; after a bad --scale the case holds 0, which is
        // never checked.
        EXPECT_EQ(options.scale, GetParam().scale);
        // Either word, wherever it stands and whichever comes last, marks the screen as chosen;
        // "WindowAfterFullscreen" is chosen even though fullscreen ends 0.
        const bool chosen = std::any_of(argv.begin() + 1, argv.end(), [](const char* word) {
            return std::string(word) == "--fullscreen" || std::string(word) == "--window";
        });
        EXPECT_EQ(options.screenChosen, chosen) << "the settings file's screen waits for neither";
        return;
    }
    // Any refusal must quote the faulty word, point to --help and fit on one line.
    EXPECT_NE(options.error.find(GetParam().error), std::string::npos) << options.error;
    EXPECT_NE(options.error.find("--help"), std::string::npos) << "a hint to --help";
    EXPECT_EQ(options.error.find('\n'), std::string::npos) << "one line";
}

// The last of --fullscreen and --window wins, and --scale takes 1 to 8 as the next word or after
// '='; 0, 9, negatives, fractions, words, numbers past int's range and a --scale with nothing
// after it are all refused.
INSTANTIATE_TEST_SUITE_P(
    CommandLines, ParseOptionsTest,
    ::testing::Values(
        OptionsCase{"None", {}, 0, 0, 0, 0, ""}, OptionsCase{"Help", {"--help"}, 1, 0, 0, 0, ""},
        OptionsCase{"ShortHelp", {"-h"}, 1, 0, 0, 0, ""},
        OptionsCase{"Version", {"--version"}, 0, 1, 0, 0, ""},
        OptionsCase{"Fullscreen", {"--fullscreen"}, 0, 0, 1, 0, ""},
        OptionsCase{"WindowAfterFullscreen", {"--fullscreen", "--window"}, 0, 0, 0, 0, ""},
        OptionsCase{"FullscreenAfterWindow", {"--window", "--fullscreen"}, 0, 0, 1, 0, ""},
        OptionsCase{"ScaleOne", {"--scale", "1"}, 0, 0, 0, 1, ""},
        OptionsCase{"ScaleEight", {"--scale", "8"}, 0, 0, 0, 8, ""},
        OptionsCase{"ScaleJoined", {"--scale=3"}, 0, 0, 0, 3, ""},
        OptionsCase{"ScaleWithFullscreen", {"--scale", "2", "--fullscreen"}, 0, 0, 1, 2, ""},
        OptionsCase{"ScaleZero", {"--scale", "0"}, 0, 0, 0, 0, "'0'"},
        OptionsCase{"ScaleNine", {"--scale", "9"}, 0, 0, 0, 0, "'9'"},
        OptionsCase{"ScaleNegative", {"--scale", "-2"}, 0, 0, 0, 0, "'-2'"},
        OptionsCase{"ScaleFraction", {"--scale", "2.5"}, 0, 0, 0, 0, "'2.5'"},
        OptionsCase{"ScaleWord", {"--scale=big"}, 0, 0, 0, 0, "'big'"},
        OptionsCase{"ScaleHuge", {"--scale", "99999999999999999999"}, 0, 0, 0, 0, "'9999"},
        OptionsCase{"ScaleMissing", {"--scale"}, 0, 0, 0, 0, "'--scale'"},
        OptionsCase{"Unknown", {"--fast"}, 0, 0, 0, 0, "'--fast'"},
        OptionsCase{"UnknownAfterHelp", {"--help", "-x"}, 1, 0, 0, 0, "'-x'"},
        OptionsCase{"Word", {"fullscreen"}, 0, 0, 0, 0, "'fullscreen'"}),
    [](const ::testing::TestParamInfo<OptionsCase>& info) { return info.param.name; });

TEST(AnswerOptions, SaysWhatHelpVersionAndABadArgumentAsk)
{
    Options options;
    // A default Options holds nothing to answer, so -1 tells the caller to go on and play.
    EXPECT_EQ(AnswerOptions(options), -1) << "no option: the game is played";
    // With an error and help both set, the error wins: status 2 and the error line, a newline
    // added, on stderr.
    options.error = "rockjaw: unknown option '--fast' (try 'rockjaw --help')";
    options.help = 1;
    testing::internal::CaptureStderr();
    EXPECT_EQ(AnswerOptions(options), 2);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), options.error + "\n");

    // Help alone prints the usage text to stdout and answers 0.
    options.error.clear();
    testing::internal::CaptureStdout();
    EXPECT_EQ(AnswerOptions(options), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), UsageText());

    // Version alone prints the program name and ROCKJAW_VERSION on one line and answers 0.
    options.help = 0;
    options.version = 1;
    testing::internal::CaptureStdout();
    EXPECT_EQ(AnswerOptions(options), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              std::string("rockjaw ") + ROCKJAW_VERSION + "\n");
}

TEST(UsageText, NamesEveryOptionAndSwitchKeyAndTheHighScoreFile)
{
    const std::string usage = UsageText();
    // find looks for plain substrings, so single letters such as "M " here and "T " below carry a
    // space to keep them from matching a capital inside some other word.
    for (const char* part :
         {"--fullscreen", "--window", "--scale N", "--help", "--version", "F11", "Alt+Enter",
          "P, Pause", "M ", "Esc", "GameEngine.dat", "$XDG_DATA_HOME/rockjaw/",
          "~/.local/share/rockjaw/", "--record FILE", "--play FILE", "--timedemo FILE", "best.rjr"})
        EXPECT_NE(usage.find(part), std::string::npos) << part;
}

TEST(UsageText, NamesTheKeysThatStudyAReplay)
{
    const std::string usage = UsageText();
    // The keys for studying a replay: pausing, stepping a frame, speeds from 1/4x to 8x, and
    // taking over.
    for (const char* part : {"Watching a replay (--play)", "Space, K", "step one frame", "J, L",
                             "-, + (or =)", "1/4x", "8x", "T ", "take over"})
        EXPECT_NE(usage.find(part), std::string::npos) << part;
}

TEST(UsageText, NamesThePadsButtonsAndTheSettingsFile)
{
    const std::string usage = UsageText();
    // The pad's buttons and chords, then the settings file with its path and key names.
    for (const char* part : {"Start ", "D-pad", "left stick", "North", "West", "East", "South",
                             "Back + left shoulder", "Back + right shoulder",
                             "Back held, then Start", "$XDG_CONFIG_HOME/rockjaw/settings.conf",
                             "~/.config/rockjaw/", "key-top-row", "key-mute", "sound = on|off"})
        EXPECT_NE(usage.find(part), std::string::npos) << part;
}

// A desktop size and the whole scale ScaleForDesktop should pick for it.
struct DesktopCase {
    const char* name;
    int width, height, scale;
};

class ScaleForDesktopTest : public ::testing::TestWithParam<DesktopCase> {};

// The cases fit a 720 × 540 field: 90 % of Qhd is 2304 × 1296, room for 1440 × 1080 but not 2160 ×
// 1620, so 2; an unknown 0 × 0 desktop gives 1, and 8 is the most however large the desktop.
TEST_P(ScaleForDesktopTest, LargestWholeFactorWithinNinetyPercent)
{
    EXPECT_EQ(ScaleForDesktop(GetParam().width, GetParam().height), GetParam().scale);
}

INSTANTIATE_TEST_SUITE_P(
    Desktops, ScaleForDesktopTest,
    ::testing::Values(DesktopCase{"Unknown", 0, 0, 1}, DesktopCase{"Smaller", 640, 480, 1},
                      DesktopCase{"Laptop", 1366, 768, 1}, DesktopCase{"FullHd", 1920, 1080, 1},
                      DesktopCase{"Qhd", 2560, 1440, 2}, DesktopCase{"Uhd", 3840, 2160, 3},
                      // 1440 × 1080 is exactly 90 % of 1600 × 1200: it fits.
                      DesktopCase{"ExactlyNinetyPercent", 1600, 1200, 2},
                      DesktopCase{"JustUnder", 1600, 1199, 1},
                      DesktopCase{"TallAndNarrow", 1080, 3840, 1},
                      DesktopCase{"WideAndLow", 7680, 1200, 2}, DesktopCase{"Huge", 15360, 8640, 8},
                      DesktopCase{"Wall", 40000, 30000, 8}),
    [](const ::testing::TestParamInfo<DesktopCase>& info) { return info.param.name; });

// room is the screen with the window frame's size, requested the --scale asked for (0 for none),
// and factor the scale expected back.
struct WindowCase {
    const char* name;
    ScreenRoom room;
    int requested;
    double factor;
};

// Lets googletest name a failing case by its name instead of dumping the struct's bytes.
void PrintTo(const WindowCase& c, std::ostream* out)
{
    *out << c.name;
}

class WindowFactorTest : public ::testing::TestWithParam<WindowCase> {};

TEST_P(WindowFactorTest, WholeWhereTheFieldFitsNeverLargerThanTheRoomWithItsFrame)
{
    const WindowCase& c = GetParam();
    const double factor = WindowFactor(c.room, c.requested);
    EXPECT_DOUBLE_EQ(factor, c.factor);
    // In every case here a factor of 1 or more is whole and one below 1 is not.
    EXPECT_EQ(IsWholeFactor(factor), c.factor >= 1);
    // A room of width 0 stands for an unknown screen, which bounds nothing.
    if (c.room.width > 0) {
        // The scaled field plus the frame must never overrun the room in either direction.
        EXPECT_LE(factor * kFieldWidth + c.room.frameWidth, c.room.width);
        EXPECT_LE(factor * kFieldHeight + c.room.frameHeight, c.room.height);
    }
}

// A room with no frame unless one is given.
ScreenRoom Room(int width, int height, int frameWidth = 0, int frameHeight = 0)
{
    return ScreenRoom{width, height, frameWidth, frameHeight};
}

// openbox's frame: a pixel each side, a title bar of 20 and a handle of 5.
ScreenRoom Framed(int width, int height)
{
    // 2 is the pixel on each side, 25 the title bar of 20 and the handle of 5.
    return Room(width, height, 2, 25);
}

// Below one field the factor is the 90 % share cut to hundredths: 799 × 600 gives 719.1 / 720 =
// 0.99875 across, kept as 0.99. An asked-for scale may fill the whole room: 1920 × 1080 holds
// twice 540 exactly, but no longer once 25 pixels of frame sit on it.
INSTANTIATE_TEST_SUITE_P(
    Screens, WindowFactorTest,
    ::testing::Values(
        WindowCase{"Unknown", Room(0, 0), 0, 1}, WindowCase{"UnknownAsked", Room(0, 0), 3, 3},
        WindowCase{"Qhd", Room(2560, 1440), 0, 2}, WindowCase{"FullHd", Room(1920, 1080), 0, 1},
        WindowCase{"Laptop", Room(1366, 768), 0, 1}, WindowCase{"Handheld", Room(1280, 800), 0, 1},
        // Too small for the field: smoothed to 90 %.
        WindowCase{"Vga", Room(640, 480), 0, 0.8}, WindowCase{"VgaAsked", Room(640, 480), 2, 0.8},
        WindowCase{"WideAndLow", Room(800, 480), 0, 0.8},
        WindowCase{"JustTooSmall", Room(799, 600), 0, 0.99},
        WindowCase{"Svga", Room(800, 600), 0, 1},
        // Asked for more than the screen holds: the most it holds.
        WindowCase{"HandheldAskedTwo", Room(1280, 800), 2, 1},
        WindowCase{"FullHdAskedTwo", Room(1920, 1080), 2, 2},
        WindowCase{"FullHdAskedThree", Room(1920, 1080), 3, 2},
        WindowCase{"UhdAskedOne", Room(3840, 2160), 1, 1},
        // The window manager's frame and panels take their share.
        WindowCase{"FullHdAskedTwoUnderATitleBar", Framed(1920, 1080), 2, 1},
        WindowCase{"QhdUnderATitleBar", Framed(2560, 1440), 0, 2},
        WindowCase{"QhdAskedThreeUnderATitleBar", Framed(2560, 1440), 3, 2},
        WindowCase{"AboveADockOfTwoHundred", Framed(1920, 1000), 0, 1},
        WindowCase{"AboveADockAskedTwo", Framed(1920, 1000), 2, 1},
        WindowCase{"SvgaUnderATitleBar", Framed(800, 600), 0, 1},
        WindowCase{"VgaUnderATitleBar", Framed(640, 480), 0, 0.8},
        WindowCase{"TitleBarLeavesTooLittleForOne", Framed(800, 560), 0, 0.93},
        WindowCase{"TinyUnderATitleBar", Framed(320, 240), 0, 0.39}),
    [](const ::testing::TestParamInfo<WindowCase>& info) { return info.param.name; });

} // namespace
