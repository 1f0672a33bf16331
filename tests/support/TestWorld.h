#ifndef ROCKJAW_TESTS_TESTWORLD_H
#define ROCKJAW_TESTS_TESTWORLD_H

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/GameEngine.h"
#include "game/MainFile.h"

// The one engine that start-up filled, on the dummy 720 × 540 display.
GameEngine* Engine();

// Start-up found this high score kept in its folder, and read it.
const int kHighScoreBeforeStartUp = 4321;
int HighScoreAtStartUp();

// An engine drawing onto a display of a few pixels with the real font: the
// rules run the same, the drawing costs next to nothing. For long runs.
GameEngine* TinyEngine();

// Every global, row and bug slot back to its value at program load, and the
// rules' generator as the program finds it.
void ResetWorld();

// Everything of the world a frame can change: every global, row and slot,
// their sprites' places and animation steps included.
std::vector<int> WorldState();

// A game whose player has just died with `score` points.
void EndGameWith(int score);

// The keyboard as HandleKeys reads it.
void Press(SDLKey key);
void Release(SDLKey key);
void ReleaseAllKeys();

// One unpaced pass of the real frame loop; returns the loop flag.
int StepFrame();
void StepFrames(int count);

// The folder the tests make theirs in: TMPDIR when it is an absolute path,
// else /tmp.
std::string TemporaryFolder();

// Makes a fresh folder in the parent; "" and the one line that says why not in
// *problem when it cannot.
std::string MakeTestFolder(const std::string& parent, std::string* problem);

// A fresh working folder holding the game's files (links to the built ones, or
// copies that a test may spoil), entered for the test's life; in `parent`
// where it can be made there, else in the temporary folder. A folder that
// cannot be made anywhere is an exception naming why, which fails the test.
class GameFolder {
public:
    enum Files { Linked, Copied };
    explicit GameFolder(Files files = Linked, const std::string& parent = "");
    ~GameFolder();
    std::string path;

private:
    std::string previous;
};

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& content);

// True when the row of text at y shows, bright over a dimmed world, exactly
// `text` centred on the field (as the paused screen writes its lines).
::testing::AssertionResult ShowsCentredLine(SDL_Surface* screen, const std::string& text, int y);

// The pixel's colour as 0xRRGGBB.
Uint32 RgbAt(SDL_Surface* surface, int x, int y);

// Tests on the real globals start from program load, in a fresh folder, with
// no key down and no sound recorded.
class WorldTest : public ::testing::Test {
protected:
    void SetUp() override;
    GameFolder folder;
};

#endif
