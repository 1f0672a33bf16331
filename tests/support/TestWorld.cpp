/*
 * Holds the suite's shared world: the one engine that start-up fills, a small engine for long
 * runs, and helpers. The helpers reset the game's globals, flatten them into a vector, drive the
 * key-state array and the frame loop, and make a temporary game folder that is entered for a
 * test's life. WorldTest combines these so each test starts from the program-load state in its own
 * folder. ShowsCentredLine checks on-screen text by drawing it alone and comparing which pixels
 * are bright.
 */
#include "support/TestWorld.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "actors/Geometry.h"
#include "desktop/HighScore.h"
#include "desktop/SDL_main.h"
#include "support/Spies.h"

namespace fs = std::filesystem;

static GameEngine engine;

GameEngine* Engine()
{
    return &engine;
}

GameEngine* TinyEngine()
{
    static GameEngine tiny;
    // Made on the first call only, borrowing the main engine's font, so start-up must run first.
    if (!tiny.screen) {
        tiny.screen = SDL_CreateRGBSurface(SDL_SWSURFACE, 16, 16, 32, 0xFF0000, 0xFF00, 0xFF, 0);
        tiny.font = engine.font;
    }
    return &tiny;
}

void ResetWorld()
{
    StartWorld(1, 0); // the generator as at program load
}

static void AddSprite(std::vector<int>* state, const Sprite& sprite)
{
    state->insert(state->end(), {sprite.x, sprite.y, sprite.frame, sprite.delay, sprite.layer,
                                 sprite.animate, sprite.frames});
}

std::vector<int> WorldState()
{
    // The values come in a fixed order, so two states are equal only when every value matches in
    // place.
    std::vector<int> state = {maxbugs, NumBug, GameOver, fFrame, points, reduce, bugC, HighScore};
    for (const Boulder* row : BoulderRows) {
        state.insert(state.end(), {row->state, row->leftX, row->rightX, row->y, row->leftSpeed,
                                   row->rightSpeed, row->delay});
        AddSprite(&state, row->left);
        AddSprite(&state, row->right);
    }
    for (const class Bug& bug : Bug) {
        state.insert(state.end(),
                     {bug.state, bug.x, bug.y, bug.type, bug.dx, bug.dy, bug.patrolRight});
        AddSprite(&state, bug.sprite);
    }
    return state;
}

void EndGameWith(int score)
{
    StartGame();
    points = score;
    Bug[0].Kill();
}

static Uint8* Keys()
{
    return SDL_GetKeyState(nullptr);
}

void Press(SDLKey key)
{
    // Writes into SDL's own key-state array, the same one SDL_GetKeyState returns to every caller.
    Keys()[key] = 1;
}

void Release(SDLKey key)
{
    Keys()[key] = 0;
}

void ReleaseAllKeys()
{
    int count = 0;
    Uint8* keys = SDL_GetKeyState(&count);
    std::memset(keys, 0, count);
}

int StepFrame()
{
    // Setting running to 1 first means a frame that clears it returns 0, and an earlier 0 does not
    // carry over.
    running = 1;
    RunDesktopFrame(&engine);
    return running;
}

void StepFrames(int count)
{
    for (int i = 0; i < count; ++i)
        StepFrame();
}

std::string TemporaryFolder()
{
    const char* folder = std::getenv("TMPDIR");
    // A relative TMPDIR is ignored: TMPDIR=tmp gives /tmp.
    return folder && folder[0] == '/' ? folder : "/tmp";
}

std::string MakeTestFolder(const std::string& parent, std::string* problem)
{
    std::string pattern = parent + "/rockjaw-test-XXXXXX";
    // mkdtemp replaces the XXXXXX in place, so pattern becomes the new folder's path.
    if (mkdtemp(&pattern[0]))
        return pattern;
    *problem = "cannot make a folder for the tests in " + parent + ": " + std::strerror(errno);
    return "";
}

// In the parent asked for where it can be had (a /dev/shm the user may not
// write is no reason to stop), else in the temporary folder.
GameFolder::GameFolder(Files files, const std::string& parent)
{
    std::string problem;
    // An empty parent skips the first try. The second try overwrites problem, so the exception
    // names only the temporary-folder failure.
    path = parent.empty() ? "" : MakeTestFolder(parent, &problem);
    if (path.empty())
        path = MakeTestFolder(TemporaryFolder(), &problem);
    if (path.empty())
        throw std::runtime_error(problem);
    const fs::path game(ROCKJAW_GAME_DIR);
    if (files == Copied) {
        fs::copy(game / "data", fs::path(path) / "data");
        fs::copy(game / "Text.tex", fs::path(path) / "Text.tex");
    } else {
        // Linked entries point at the built files, so a test that writes through them changes
        // those; Copied gives files a test may spoil.
        fs::create_directory_symlink(game / "data", fs::path(path) / "data");
        fs::create_symlink(game / "Text.tex", fs::path(path) / "Text.tex");
    }
    // Saved before entering, so the destructor can go back before removing the folder.
    previous = fs::current_path();
    fs::current_path(path);
}

GameFolder::~GameFolder()
{
    fs::current_path(previous);
    std::error_code ignored;
    // Removal errors are ignored, so the destructor never throws.
    fs::remove_all(path, ignored);
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

void WriteFile(const std::string& path, const std::string& content)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
}

Uint32 RgbAt(SDL_Surface* surface, int x, int y)
{
    Uint8 r, g, b;
    SDL_GetRGB(ReadPixel(surface, x, y), surface->format, &r, &g, &b);
    return r << 16 | g << 8 | b;
}

void WorldTest::SetUp()
{
    ResetWorld();
    LoadHighScore(&HighScore);
    ReleaseAllKeys();
    SoundsPlayed().clear();
    // Drains SDL's queue so that events pushed by an earlier test cannot reach this one's frames.
    SDL_Event pending;
    while (SDL_PollEvent(&pending)) {
    }
}

// Brighter than any pixel of the world dimmed to half; the font's ink is.
static bool IsBright(Uint32 rgb)
{
    // For example, 0x808080 is not bright and 0x818080 is.
    return (rgb >> 16 & 0xFF) > 0x80 || (rgb >> 8 & 0xFF) > 0x80 || (rgb & 0xFF) > 0x80;
}

::testing::AssertionResult ShowsCentredLine(SDL_Surface* screen, const std::string& text, int y)
{
    static GameEngine alone; // the text drawn by itself on black
    if (!alone.screen)
        alone.screen = SDL_CreateRGBSurface(SDL_SWSURFACE, kFieldWidth, kFieldHeight, 32, 0xFF0000,
                                            0xFF00, 0xFF, 0);
    alone.font = engine.font;
    SDL_FillRect(alone.screen, nullptr, 0);
    // Each glyph advances by kPenAdvance but is kGlyphSize wide, so the last glyph adds kGlyphSize
    // − kPenAdvance.
    const int width = kPenAdvance * static_cast<int>(text.size()) + (kGlyphSize - kPenAdvance);
    alone.DText(text.c_str(), (kFieldWidth - width) / 2 - kPenAdvance, y, 0);
    long lit = 0, differing = 0;
    for (int row = y; row < y + kGlyphSize; ++row)
        for (int x = 0; x < kFieldWidth; ++x) {
            const bool wanted = IsBright(RgbAt(alone.screen, x, row));
            lit += wanted;
            differing += wanted != IsBright(RgbAt(screen, x, row));
        }
    // lit > 0 keeps empty text, or text drawn outside these rows, from passing.
    if (lit > 0 && differing == 0)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << differing << " of the pixels in the rows from " << y
                                         << " differ from \"" << text << "\" centred";
}
