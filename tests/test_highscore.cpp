// The high-score file: what start-up reads, and when and how the game-over
// screen writes it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "desktop/HighScore.h"
#include "support/TestWorld.h"

namespace {

struct ReadCase {
    const char* name;
    std::string content;
    int highScore;
};

class HighScoreReadTest : public WorldTest, public ::testing::WithParamInterface<ReadCase> {};

// The cases fix how start-up reads the file. It skips leading white space, takes one optional
// sign, then takes digits up to the first other character. So "250 points, Bob" stops at the space
// and gives 250. If there are no digits, or the value does not fit in an int, HighScore stays 0.
// For example, "2147483648" is one past the largest int and gives 0, not a clipped value.
TEST_P(HighScoreReadTest, StartUpTakesTheLeadingNumberOrKeepsZero)
{
    WriteFile("GameEngine.dat", GetParam().content);
    LoadHighScore(&HighScore);
    EXPECT_EQ(HighScore, GetParam().highScore);
}

// The smallest int is spelled -2147483647 - 1 because 2147483648 alone is not an int literal
// before it is negated. BinaryGarbage uses the length constructor so that its leading NUL byte is
// kept. Each case name becomes the test name's suffix, so names must be plain identifiers.
INSTANTIATE_TEST_SUITE_P(
    Contents, HighScoreReadTest,
    ::testing::Values(ReadCase{"Plain", "250", 250}, ReadCase{"LineEndAfter", "250\n", 250},
                      ReadCase{"TextAfter", "250 points, Bob", 250},
                      ReadCase{"LeadingWhiteSpace", " \t\r\n\v\f42", 42},
                      ReadCase{"Negative", "-30", -30}, ReadCase{"PlusSign", "+7", 7},
                      ReadCase{"LeadingZeros", "00070", 70},
                      ReadCase{"Largest", "2147483647", 2147483647},
                      ReadCase{"Smallest", "-2147483648", -2147483647 - 1},
                      ReadCase{"TooLarge", "2147483648", 0}, ReadCase{"TooSmall", "-2147483649", 0},
                      ReadCase{"MillionDigits", "1" + std::string(1000000, '7'), 0},
                      ReadCase{"Letters", "abc", 0}, ReadCase{"SignAlone", "- 5", 0},
                      ReadCase{"Empty", "", 0}, ReadCase{"OnlyWhiteSpace", "  \n ", 0},
                      ReadCase{"BinaryGarbage", std::string("\x00\xff\x12\x80\x7f", 5), 0}),
    [](const ::testing::TestParamInfo<ReadCase>& info) { return info.param.name; });

// A missing file must not be created just by reading it. A folder that has the file's name cannot
// be read as a file, and both cases leave the score at 0.
TEST_F(WorldTest, MissingOrUnreadableHighScoreFileKeepsZeroAndCreatesNothing)
{
    LoadHighScore(&HighScore);
    EXPECT_EQ(HighScore, 0);
    EXPECT_FALSE(std::filesystem::exists("GameEngine.dat"));

    std::filesystem::create_directory("GameEngine.dat");
    LoadHighScore(&HighScore);
    EXPECT_EQ(HighScore, 0);
}

// Ending at 250 over a stored 100 sets GameOver on the first frame and writes "250" with no line
// end.
TEST_F(WorldTest, NewHighScoreIsWrittenAsPlainDigitsOnTheGameOverScreen)
{
    HighScore = 100;
    EndGameWith(250);
    GameLoop(Engine());
    EXPECT_EQ(GameOver, 1);
    EXPECT_EQ(HighScore, 250);
    EXPECT_EQ(ReadFile("GameEngine.dat"), "250");

    points = 275; // a row still closing can squash on the game-over screen
    // A second game-over frame rewrites the file with the later score, so saving is not limited to
    // the first frame of the screen.
    GameLoop(Engine());
    EXPECT_EQ(ReadFile("GameEngine.dat"), "275");
}

struct GameOverCase {
    const char* name;
    std::string stored; // the file before the game
    int score;          // the game's last score
    std::string after;  // the file on the game-over screen
};

class GameOverSaveTest : public WorldTest, public ::testing::WithParamInterface<GameOverCase> {};

// An equal score still rewrites the file, so "0250\n" becomes "250". A score of 0 is never
// written, even though it beats a stored -30.
TEST_P(GameOverSaveTest, OnlyAScoreAtOrAboveTheHighScoreAndAbove0IsWritten)
{
    const GameOverCase& c = GetParam();
    WriteFile("GameEngine.dat", c.stored);
    LoadHighScore(&HighScore);
    EndGameWith(c.score);
    GameLoop(Engine());
    EXPECT_EQ(ReadFile("GameEngine.dat"), c.after);
}

INSTANTIATE_TEST_SUITE_P(
    Scores, GameOverSaveTest,
    ::testing::Values(GameOverCase{"EqualToTheStoredOneRewritesTheFile", "0250\n", 250, "250"},
                      GameOverCase{"ZeroWritesNothing", "-30", 0, "-30"},
                      GameOverCase{"BelowTheHighScoreWritesNothing", "500", 250, "500"}),
    [](const ::testing::TestParamInfo<GameOverCase>& info) { return info.param.name; });

TEST_F(WorldTest, WritesReplaceTheFileWholeAndLeaveNoTemporaryFile)
{
    WriteFile("GameEngine.dat", "123456789 and a long tail");
    // WriteHighScore returns 1 on success and writes negative values as they are.
    ASSERT_EQ(WriteHighScore("GameEngine.dat", -42), 1);
    EXPECT_EQ(ReadFile("GameEngine.dat"), "-42");
    int entries = 0;
    // rfind at position 0 is a prefix test, so a leftover temporary file whose name begins with
    // the file's name would push the count to 2.
    for (const auto& entry : std::filesystem::directory_iterator("."))
        entries += entry.path().filename().string().rfind("GameEngine.dat", 0) == 0;
    EXPECT_EQ(entries, 1);
}

TEST_F(WorldTest, FailedWriteIsReportedOnceAndPlayGoesOn)
{
    // Root may write anywhere, so a folder stands where the file should go.
    std::filesystem::create_directory("GameEngine.dat");
    // Five frames raise points from 305 to 325, and each frame tries the write again.
    EndGameWith(300);
    ::testing::internal::CaptureStderr();
    for (int frame = 0; frame < 5; ++frame) {
        points += 5;
        GameLoop(Engine());
    }
    const std::string errors = ::testing::internal::GetCapturedStderr();
    // A single line end means one message was printed over the five failed writes.
    EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
    EXPECT_NE(errors.find("GameEngine.dat"), std::string::npos) << errors;
    // The in-memory high score still follows the points, even though nothing reaches the disk.
    EXPECT_EQ(HighScore, 325);
    EXPECT_TRUE(std::filesystem::is_directory("GameEngine.dat"));
}

} // namespace
