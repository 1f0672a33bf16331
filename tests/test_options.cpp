// The command line and the window's scale for a desktop.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "desktop/Options.h"
#include "desktop/WindowScale.h"

namespace {

struct OptionsCase {
    const char* name;
    std::vector<const char*> arguments;
    int help, version, fullscreen, scale;
    const char* error; // a part of the error line, or "" for none
};

class ParseOptionsTest : public ::testing::TestWithParam<OptionsCase> {};

TEST_P(ParseOptionsTest, ReadsTheArguments)
{
    std::vector<const char*> argv = {"rockjaw"};
    argv.insert(argv.end(), GetParam().arguments.begin(), GetParam().arguments.end());
    const Options options = ParseOptions(static_cast<int>(argv.size()), argv.data());

    EXPECT_EQ(options.help, GetParam().help);
    EXPECT_EQ(options.version, GetParam().version);
    EXPECT_EQ(options.fullscreen, GetParam().fullscreen);
    if (GetParam().error[0] == '\0') {
        EXPECT_EQ(options.error, "");
        EXPECT_EQ(options.scale, GetParam().scale);
        return;
    }
    EXPECT_NE(options.error.find(GetParam().error), std::string::npos) << options.error;
    EXPECT_NE(options.error.find("--help"), std::string::npos) << "a hint to --help";
    EXPECT_EQ(options.error.find('\n'), std::string::npos) << "one line";
}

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
    EXPECT_EQ(AnswerOptions(options), -1) << "no option: the game is played";
    options.error = "rockjaw: unknown option '--fast' (try 'rockjaw --help')";
    options.help = 1;
    testing::internal::CaptureStderr();
    EXPECT_EQ(AnswerOptions(options), 2);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), options.error + "\n");

    options.error.clear();
    testing::internal::CaptureStdout();
    EXPECT_EQ(AnswerOptions(options), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), UsageText());

    options.help = 0;
    options.version = 1;
    testing::internal::CaptureStdout();
    EXPECT_EQ(AnswerOptions(options), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "rockjaw 1.0.0\n");
}

TEST(UsageText, NamesEveryOptionAndSwitchKeyAndTheHighScoreFile)
{
    const std::string usage = UsageText();
    for (const char* part :
         {"--fullscreen", "--window", "--scale N", "--help", "--version", "F11", "Alt+Enter",
          "P, Pause", "M ", "Esc", "GameEngine.dat", "$XDG_DATA_HOME/rockjaw/",
          "~/.local/share/rockjaw/", "--record FILE", "--play FILE", "--timedemo FILE", "best.rjr"})
        EXPECT_NE(usage.find(part), std::string::npos) << part;
}

struct DesktopCase {
    const char* name;
    int width, height, scale;
};

class ScaleForDesktopTest : public ::testing::TestWithParam<DesktopCase> {};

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

} // namespace
