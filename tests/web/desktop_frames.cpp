// What the desktop build draws, for the browser test to hold the browser
// build's canvas to, drawn by the real engine under SDL's dummy driver in the
// game folder:
//   desktop_frames FOLDER frames SEED COUNT
//     "title HASH", then "play K HASH PAUSED" for the K-th frame from the one
//     whose Enter starts the game (no other key held), PAUSED that frame as
//     the pause shows it; a hash is FNV-1a over each pixel's red, green and
//     blue, row by row.
//   desktop_frames FOLDER race FILE HIGHSCORE COUNT
//     "race K PLAIN GHOSTED" for the K-th frame from the one whose Enter
//     starts the game (no other key held) in a race of the run in FILE, with
//     the high score HIGHSCORE known: the frame's hash, and its hash with the
//     run's ghost drawn over it.
//   desktop_frames FOLDER text X Y TEXT    the pixels DText draws there
//   desktop_frames FOLDER number X Y VALUE the pixels DrawNum draws there
//   desktop_frames FOLDER paused           the pixels the pause writes
// A pixel list is "X Y RRGGBB" lines: the pixels the drawing leaves the same
// over a black and a white screen, so whatever lies beneath it.

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

#include "engine/GameEngine.h"
#include "game/MainFile.h"
#include "game/Platform.h"
#include "shared/Frame.h"
#include "shared/GameKeys.h"
#include "shared/Ghost.h"
#include "shared/Switches.h"

static const Uint8 kReturnHeld = 1 << 7;

static unsigned seed = 0;

static unsigned FixedSeed()
{
    return seed;
}

static std::vector<Uint32> Rgb(SDL_Surface* screen)
{
    const SDL_PixelFormat& f = *screen->format;
    std::vector<Uint32> pixels;
    pixels.reserve(static_cast<size_t>(screen->w) * screen->h);
    for (int y = 0; y < screen->h; ++y)
        for (int x = 0; x < screen->w; ++x) {
            const Uint32 pixel = ReadPixel(screen, x, y); // the 32-bit display: 8 bits a colour
            pixels.push_back(((pixel & f.Rmask) >> f.Rshift) << 16 |
                             ((pixel & f.Gmask) >> f.Gshift) << 8 | (pixel & f.Bmask) >> f.Bshift);
        }
    return pixels;
}

static uint32_t Hash(const std::vector<Uint32>& pixels)
{
    uint32_t hash = 2166136261u;
    for (Uint32 pixel : pixels)
        for (int shift = 16; shift >= 0; shift -= 8) {
            hash ^= (pixel >> shift) & 0xFF;
            hash *= 16777619u;
        }
    return hash;
}

static Uint8 heldKeys = 0;

static Uint8 HeldKeys()
{
    return heldKeys;
}

// One frame as every program runs it, with these keys held.
static void RunFrameHolding(GameEngine* engine, Uint8 held)
{
    heldKeys = held;
    RunFrame(engine, {HeldKeys, nullptr, nullptr, nullptr, nullptr});
}

static void PrintFrames(GameEngine* engine, int count)
{
    RunFrameHolding(engine, 0);
    std::printf("title %u\n", Hash(Rgb(engine->screen)));
    for (int frame = 1; frame <= count; ++frame) {
        RunFrameHolding(engine, frame == 1 ? kReturnHeld : 0);
        const uint32_t played = Hash(Rgb(engine->screen));
        SetPaused(1);
        DrawSwitchMarks(engine);
        SetPaused(0);
        std::printf("play %d %u %u\n", frame, played, Hash(Rgb(engine->screen)));
    }
}

static int PrintRace(GameEngine* engine, const char* file, int highScore, int count)
{
    Replay replay;
    const std::string fault = ReadReplayFile(file, &replay);
    if (!fault.empty()) {
        std::fprintf(stderr, "desktop_frames: %s: %s\n", file, fault.c_str());
        return 1;
    }
    StartRace(replay, highScore);
    RunFrameHolding(engine, 0);
    DrawRaceGhost(engine);
    for (int frame = 1; frame <= count; ++frame) {
        RunFrameHolding(engine, frame == 1 ? kReturnHeld : 0);
        const uint32_t plain = Hash(Rgb(engine->screen));
        DrawRaceGhost(engine);
        std::printf("race %d %u %u\n", frame, plain, Hash(Rgb(engine->screen)));
    }
    return 0;
}

static void PrintPixelsDrawn(GameEngine* engine, const std::function<void()>& draw)
{
    std::vector<Uint32> over[2];
    for (int white = 0; white < 2; ++white) {
        const Uint8 shade = white ? 255 : 0;
        SDL_FillRect(engine->screen, nullptr,
                     SDL_MapRGB(engine->screen->format, shade, shade, shade));
        draw();
        over[white] = Rgb(engine->screen);
    }
    for (size_t i = 0; i < over[0].size(); ++i)
        if (over[0][i] == over[1][i])
            std::printf("%d %d %06X\n", static_cast<int>(i % engine->screen->w),
                        static_cast<int>(i / engine->screen->w), over[0][i]);
}

static void DrawPaused(GameEngine* engine)
{
    GameOver = 0;
    SetPaused(1);
    DrawSwitchMarks(engine);
    SetPaused(0);
}

int main(int argc, char** argv)
{
    if (argc < 3 || chdir(argv[1]) != 0) {
        std::fprintf(stderr, "usage: desktop_frames FOLDER frames|race|text|number|paused ...\n");
        return 2;
    }
    const char* what = argv[2];
    if (std::strcmp(what, "frames") == 0 && argc == 5)
        seed = static_cast<unsigned>(std::strtoul(argv[3], nullptr, 10));
    platform.seed = FixedSeed;
    GameEngine engine;
    GameStart(&engine);
    if (std::strcmp(what, "frames") == 0 && argc == 5)
        PrintFrames(&engine, std::atoi(argv[4]));
    else if (std::strcmp(what, "race") == 0 && argc == 6)
        return PrintRace(&engine, argv[3], std::atoi(argv[4]), std::atoi(argv[5]));
    else if (std::strcmp(what, "text") == 0 && argc == 6)
        PrintPixelsDrawn(&engine,
                         [&] { engine.DText(argv[5], std::atoi(argv[3]), std::atoi(argv[4]), 0); });
    else if (std::strcmp(what, "number") == 0 && argc == 6)
        PrintPixelsDrawn(&engine, [&] {
            engine.DrawNum(std::atoi(argv[5]), std::atoi(argv[3]), std::atoi(argv[4]));
        });
    else if (std::strcmp(what, "paused") == 0)
        PrintPixelsDrawn(&engine, [&] { DrawPaused(&engine); });
    else
        return 2;
    return 0;
}
