// Long headless sessions with random keys: the game's invariants hold on
// every frame, and nothing is taken per frame.
#include <gtest/gtest.h>

#include <malloc.h>
#include <random>

#if defined(__SANITIZE_ADDRESS__)
#define ROCKJAW_ASAN
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ROCKJAW_ASAN
#endif
#endif
#ifdef ROCKJAW_ASAN
// From clang's <sanitizer/allocator_interface.h>, which GCC does not ship;
// the sanitizer's runtime has it with either compiler.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

#include "actors/Geometry.h"
#include "game/Random.h"
#include "shared/Frame.h"
#include "shared/GameKeys.h"
#include "support/Spies.h"
#include "support/TestWorld.h"

namespace {

// How the random player behaves for a stretch of frames.
enum class Habit { Anything, NeverSlams, HandsOff };

// The keys the random player holds this frame.
Uint8 soakKeys = 0;

Uint8 SoakKeys()
{
    return soakKeys;
}

void PressRandomKeys(std::mt19937& chance, Habit habit)
{
    soakKeys = 0;
    if (habit == Habit::HandsOff)
        return;
    for (int bit = 0; bit < kGameKeyCount; ++bit) {
        const bool slamKey = bit == kQBit || bit == kABit || bit == kZBit;
        if (habit == Habit::NeverSlams && (slamKey || bit == kReturnBit))
            continue;
        const unsigned oneIn = bit == kReturnBit ? 400 : slamKey ? 40 : 3;
        if (chance() % oneIn == 0)
            soakKeys |= 1 << bit;
    }
}

void ExpectInvariants(long frame)
{
    ASSERT_GE(NumBug, 0) << "frame " << frame;
    ASSERT_LE(NumBug, maxbugs) << "frame " << frame;
    for (const Boulder* row : BoulderRows) {
        ASSERT_EQ(row->leftX + row->rightX, kJawRestRight) << "frame " << frame;
        ASSERT_EQ(row->leftSpeed, row->rightSpeed) << "frame " << frame;
    }
    ASSERT_TRUE(GameOver == 0 || GameOver == 1 || GameOver == 2) << "frame " << frame;
    ASSERT_GE(fFrame, 1) << "frame " << frame;
    ASSERT_LE(fFrame, kLastFrame) << "frame " << frame;
    ASSERT_GE(reduce, 0) << "frame " << frame;
    ASSERT_LE(reduce, kMostFramesOff) << "frame " << frame;
    ASSERT_EQ(points % 5, 0) << "frame " << frame;
}

bool SpawnStepWithTwoCreators()
{
    return bugC == 1 || bugC == 2 || bugC == 4;
}

// 100,000 frames: the table first fills up after about 12,000 and the
// eleventh game starts after about 25,000.
TEST_F(WorldTest, SoakOfRandomFramesKeepsEveryInvariant)
{
    SeedRandom(7);
    std::mt19937 chance(1211);
    const Habit habits[] = {Habit::Anything, Habit::NeverSlams, Habit::HandsOff};
    long fullTables = 0, twoBugStepsOnLastSlot = 0, games = 0;
    Habit habit = Habit::Anything;
    for (long frame = 0; frame < 100000; ++frame) {
        // Stretches of 500 to 20,000 frames; hands off long enough fills the table.
        if (frame % 20000 == 0)
            habit = habits[chance() % 3];
        PressRandomKeys(chance, habit);
        if (GameOver == 2 || (habit != Habit::Anything && GameOver == 1 && frame % 20000 == 19999))
            soakKeys |= 1 << kReturnBit;
        const int screenBefore = GameOver;
        const bool lastSlotStep = NumBug == maxbugs - 1 && SpawnStepWithTwoCreators() &&
                                  fFrame % (kSpawnInterval - reduce) == 0;
        RunFrame(TinyEngine(), {SoakKeys, nullptr, nullptr, nullptr, nullptr});
        ExpectInvariants(frame);
        if (HasFatalFailure())
            return;
        fullTables += NumBug == maxbugs;
        twoBugStepsOnLastSlot += lastSlotStep;
        games += screenBefore != 0 && GameOver == 0;
    }
    EXPECT_GT(fullTables, 0) << "the table filled up";
    EXPECT_GT(twoBugStepsOnLastSlot, 0) << "a two-bug spawn step met the last free slot";
    EXPECT_GT(games, 10);
}

// Bytes handed out and not had back. AddressSanitizer keeps its own heap,
// which the C library's counts never see; the C library counts small blocks
// in its arenas and large ones, mapped on their own, apart.
size_t HeapInUse()
{
#ifdef ROCKJAW_ASAN
    return __sanitizer_get_current_allocated_bytes();
#else
    const struct mallinfo2 heap = mallinfo2();
    return heap.uordblks + heap.hblkhd;
#endif
}

TEST_F(WorldTest, GameOverScreenWithEnemiesOnTheDeadPlayerTakesNothingPerFrame)
{
    StartGame();
    for (int slot = NumBug; slot < 6; ++slot) {
        CreateA(BitBug00);
        Bug[slot].x = Bug[0].x;
        Bug[slot].y = Bug[0].y;
        Bug[slot].dy = 0;
        Bug[slot].type = 1; // chasers stay on the player
    }
    for (int frame = 0; frame < 20000 && NumBug < maxbugs; ++frame)
        GameLoop(TinyEngine());
    ASSERT_EQ(GameOver, 1);
    ASSERT_EQ(NumBug, maxbugs);
    GameLoop(TinyEngine()); // the first save, and whatever SDL sets up once
    const long surfaces = LiveSurfaces();
    const size_t heap = HeapInUse();

    int touching = 0;
    for (int frame = 0; frame < 10000; ++frame)
        GameLoop(TinyEngine());
    for (int slot = 1; slot < NumBug; ++slot)
        touching += Bug[slot].state == 1 && CheckCollide(Bug[0].sprite, Bug[slot].sprite);
    EXPECT_GE(touching, 3) << "enemies still touch the dead player";
    EXPECT_EQ(Bug[0].image, BitDeadPlayer);
    EXPECT_EQ(LiveSurfaces(), surfaces);
    EXPECT_EQ(HeapInUse(), heap) << "bytes taken from the heap over 10,000 frames";
}

} // namespace
