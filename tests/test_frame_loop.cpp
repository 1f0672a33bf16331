// The frame loop: the event drain, the title screen, and the pacing.
#include <gtest/gtest.h>

#include "desktop/SDL_main.h"
#include "shared/FramePacer.h"
#include "support/Events.h"
#include "support/Pictures.h"
#include "support/TestWorld.h"

namespace {

// The events queued before one frame, and what StepFrame must then return: 1 to go on, 0 to stop.
struct DrainCase {
    const char* name;
    std::vector<SDL_Event> events;
    int running;
};

class EventDrainTest : public WorldTest, public ::testing::WithParamInterface<DrainCase> {};

TEST_P(EventDrainTest, OnlyQuitOrEscPressEndsTheLoopAndTheFrameIsFinished)
{
    // Each event is pushed into SDL's queue before the frame, and the frame must leave that queue
    // empty.
    for (SDL_Event event : GetParam().events)
        ASSERT_EQ(SDL_PushEvent(&event), 0);
    // White first, so the black the title screen paints at (0, 0) can only come from this frame.
    FillRgb(Engine()->screen, 0xFFFFFF);

    EXPECT_EQ(StepFrame(), GetParam().running);
    SDL_Event left;
    EXPECT_EQ(SDL_PollEvent(&left), 0) << "every pending event is drained in the frame";
    EXPECT_EQ(RgbAt(Engine()->screen, 0, 0), 0u) << "the frame was still drawn";
}

INSTANTIATE_TEST_SUITE_P(
    Events, EventDrainTest,
    ::testing::Values(
        DrainCase{"None", {}, 1}, DrainCase{"Quit", {QuitEvent()}, 0},
        DrainCase{"EscPress", {KeyEvent(SDL_KEYDOWN, SDLK_ESCAPE)}, 0},
        DrainCase{"EscRelease", {KeyEvent(SDL_KEYUP, SDLK_ESCAPE)}, 1},
        DrainCase{
            "OtherKeys", {KeyEvent(SDL_KEYDOWN, SDLK_q), KeyEvent(SDL_KEYDOWN, SDLK_RETURN)}, 1},
        DrainCase{"Mouse", {MotionEvent()}, 1},
        DrainCase{"QuitAmongOthers",
                  {MotionEvent(), QuitEvent(), KeyEvent(SDL_KEYUP, SDLK_ESCAPE), MotionEvent()},
                  0}),
    [](const ::testing::TestParamInfo<DrainCase>& info) { return info.param.name; });

// The world starts on the title screen: a black display with BitSplash at (75, 100). GameLoop then
// lights the help lines in the band from y 460 to 519.
TEST_F(WorldTest, TitleScreenIsBlackUnderTheSplashWithTheHelpLines)
{
    FillRgb(Engine()->screen, 0xFFFFFF);
    BackGround(Engine());
    Image expected(720 * 540, 0);
    ModelBlit(expected, 720, 540, BitSplash, 75, 100, 0, 0, BitSplash->w, BitSplash->h, kMagenta);
    EXPECT_TRUE(SameImage(expected, Snapshot(Engine()->screen), 720));
    EXPECT_LE(100 + BitSplash->h, 460) << "the title picture stays clear of the help lines";

    GameLoop(Engine());
    long lit = 0;
    for (int y = 460; y < 520; ++y)
        for (int x = 100; x < 640; ++x)
            lit += RgbAt(Engine()->screen, x, y) != 0;
    EXPECT_GT(lit, 500) << "the help lines are drawn";
    EXPECT_EQ(fFrame, 1) << "no world update runs on the title screen";
}

TEST_F(WorldTest, PlayingScreenShowsOnlyTheBackgroundPicture)
{
    // GameOver 0 is the playing screen, where BKG alone covers all 720 by 540 pixels.
    GameOver = 0;
    FillRgb(Engine()->screen, 0xFFFFFF);
    BackGround(Engine());
    Image expected(720 * 540, 0xFFFFFF);
    ModelBlit(expected, 720, 540, BKG, 0, 0, 0, 0, 720, 540, kMagenta);
    EXPECT_TRUE(SameImage(expected, Snapshot(Engine()->screen), 720));
}

// The frames a pacer owes at each moment (in periods from the start), each
// run as soon as it is owed.
std::vector<int> OwedAt(int mostOwed, const std::vector<double>& periods)
{
    // The pacer starts at time 0, with mostOwed as the cap on the frames it owes at once.
    FramePacer pacer(mostOwed, 0);
    std::vector<int> owed;
    for (double at : periods) {
        owed.push_back(pacer.FramesOwed(at * kFrameMs));
        for (int i = 0; i < owed.back(); ++i)
            pacer.FrameRan();
    }
    return owed;
}

TEST(FramePacer, FramesFallDueWholePeriodsFromTheStartWithoutDrift)
{
    // A repaint at 60 Hz, a little early or late, owes one frame each time.
    EXPECT_EQ(OwedAt(4, {0, 1.3, 1.9, 3.2, 3.7, 5.1}), (std::vector<int>{1, 1, 1, 1, 1, 1}));
    // Early by more than half a period: nothing yet.
    EXPECT_EQ(OwedAt(4, {0, 0.4, 1.0}), (std::vector<int>{1, 0, 1}));
    // A late repaint catches up, up to the most owed at once.
    EXPECT_EQ(OwedAt(4, {0, 3.0, 4.0}), (std::vector<int>{1, 3, 1}));
}

TEST(FramePacer, FallingFurtherBehindThanItMayCatchUpGoesOnFromNow)
{
    // With a cap of 2, a pacer ten periods behind owes only one frame and restarts its schedule
    // from then: nothing at 10.4, one at 11.
    EXPECT_EQ(OwedAt(2, {0, 10.0, 10.4, 11.0}), (std::vector<int>{1, 1, 0, 1}));
    FramePacer pacer(2, 0);
    pacer.FrameRan();
    // A frame run at time 0 puts the next one a single period later.
    EXPECT_DOUBLE_EQ(pacer.NextFrameAt(), kFrameMs);
    EXPECT_EQ(pacer.FramesOwed(10 * kFrameMs), 1);
    pacer.FrameRan();
    EXPECT_DOUBLE_EQ(pacer.NextFrameAt(), 11 * kFrameMs) << "the next is a period after now";
}

} // namespace
