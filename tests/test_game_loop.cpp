// The per-frame update: drawing order, pushes and squashes with
// their points and sound, the end of the game, the spawn schedule and cycle,
// the recycling of the bug table and the frame counter.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixtures/Actors.h"
#include "game/Random.h"
#include "support/Pictures.h"
#include "support/Spies.h"
#include "support/TestWorld.h"

namespace {

// A row whose jaws are drawn at leftX and 645 - leftX by the next update.
void SetRow(int r, int leftX, int speed, int state, int delay = 0)
{
    // rightX mirrors leftX about kJawRestRight, so both jaws sit the same distance in from rest.
    Boulder& row = *BoulderRows[r];
    row.leftX = leftX;
    row.rightX = kJawRestRight - leftX;
    row.leftSpeed = row.rightSpeed = speed;
    row.state = state;
    row.delay = delay;
}

// A row held at the meeting, drawn at 300 and 345 for a while yet.
void HoldRowShut(int r)
{
    // With speed 0 and state -1 at leftX 300, the jaws stay at 300 and 345, where a bug at x 320
    // is caught.
    SetRow(r, 300, 0, -1, 0);
}

// "GAME OVER!" at (300, 50): its glyphs start one pen step to the right.
bool GameOverTextShown()
{
    // True when anything but the background shows in the box from (300, 50) to (400, 66).
    return !OnlyBackgroundIn(300, 50, 400, 66);
}

class GameLoopTest : public WorldTest {
protected:
    // Playing, the rows at rest, the player low on the field clear of every
    // row, and no enemy yet.
    void SetUp() override
    {
        WorldTest::SetUp();
        for (int r = 0; r < 3; ++r) {
            // Each row gets the boulder picture at its own top and is put at rest.
            BoulderRows[r]->SetBoulders(BitBoulder, kRowTop[r]);
            SetRow(r, 0, 0, 0);
        }
        // NumBug is cleared before the player goes into slot 0 and set to 1 afterwards, so the
        // table holds the player alone.
        NumBug = 0;
        Place(0, kPlayer, 320, 490);
        NumBug = 1;
        GameOver = 0;
        fFrame = 1;
        // A fixed seed makes every spawn position repeat from run to run.
        SeedRandom(1);
        ASSERT_NE(Squish, nullptr) << "the sound is loaded on the dummy audio device";
    }

    // A living enemy that keeps the table from being recycled, out of harm's way.
    void Bystander(int slot)
    {
        Place(slot, kCrawler, 150, 480);
    }

    // One pass of the real frame loop with no key down: the background, then
    // the world update.
    void Loop()
    {
        StepFrame();
    }
};

// --- the order of drawing ---------------------------------------------------

TEST_F(GameLoopTest, DeadUnderLivingPlayerLastThenTheRowsTopToBottom)
{
    // The top row held at 180 and 465 (y 75 … 149) covers the bugs' upper
    // parts; below it they overlap one another.
    SetRow(0, 180, 0, -1);
    class Bug& deadLow = Place(1, kCrawler, 190, 120);
    Place(2, kPatroller, 200, 130);
    class Bug& deadHigh = Place(3, kChaser, 195, 125);
    Place(0, kPlayer, 210, 140);
    deadLow.Kill();
    deadHigh.Kill();

    Loop();

    // The model paints in the order the update must use: the background, dead bugs by slot, living
    // enemies by slot, the player, then the rows from top to bottom. Living bugs use only their
    // first 35 by 40 cell.
    Image expected(720 * 540, 0);
    auto whole = [&](SDL_Surface* picture, int x, int y) {
        ModelBlit(expected, 720, 540, picture, x, y, 0, 0, picture->w, picture->h, kMagenta);
    };
    auto cell = [&](SDL_Surface* picture, int x, int y) {
        ModelBlit(expected, 720, 540, picture, x, y, 0, 0, 35, 40, kMagenta);
    };
    whole(BKG, 0, 0);
    whole(BitDead, 190, 120); // dead, ascending slots
    whole(BitDead, 195, 125);
    cell(BitBug02, 200, 130); // living, ascending slots
    cell(BitBug03, 210, 140); // the player last
    whole(BitBoulder, 180, 75);
    whole(BitBoulder, 465, 75);
    whole(BitBoulder, 0, 225);
    whole(BitBoulder, kJawRestRight, 225);
    whole(BitBoulder, 0, 375);
    whole(BitBoulder, kJawRestRight, 375);
    // The model leaves out the score lines, so their corner is blacked out in both images before
    // they are compared.
    Image actual = Snapshot(Engine()->screen);
    for (int y = 0; y < 80; ++y) // the score lines
        for (int x = 600; x < 720; ++x)
            expected[y * 720 + x] = actual[y * 720 + x] = 0;
    EXPECT_TRUE(SameImage(expected, actual, 720));
}

TEST_F(GameLoopTest, DeadPlayerLiesUnderTheLivingEnemies)
{
    Place(1, kCrawler, 300, 300);
    Place(0, kPlayer, 310, 310).Kill();
    Loop();
    Image expected(720 * 540, 0);
    // The dead player's picture goes down before the living crawler, so the crawler covers the
    // overlap; only the 80 by 80 box around both is compared.
    ModelBlit(expected, 720, 540, BKG, 0, 0, 0, 0, 720, 540, kMagenta);
    ModelBlit(expected, 720, 540, BitDeadPlayer, 310, 310, 0, 0, 35, 40, kMagenta);
    ModelBlit(expected, 720, 540, BitBug00, 300, 300, 0, 0, 35, 40, kMagenta);
    Image actual = Snapshot(Engine()->screen);
    for (int y = 280; y < 360; ++y)
        for (int x = 280; x < 360; ++x)
            ASSERT_EQ(actual[y * 720 + x], expected[y * 720 + x]) << x << ", " << y;
}

TEST_F(GameLoopTest, FreeSlotsAreNotUpdatedAndDeadOnesAreNotMoved)
{
    class Bug& dead = Place(1, kChaser, 300, 300);
    // Its dx and dy would move it if dead bugs were updated.
    dead.dx = 2;
    dead.dy = 2;
    dead.Kill();
    class Bug& free = Place(2, kCrawler, 400, 300);
    // State 0 marks a free slot; its dy and the sprite parked at (-100, -100) show whether it was
    // moved or drawn.
    free.state = 0;
    free.dy = 3;
    free.sprite.SetPosition(-100, -100);
    Bystander(3);
    Loop();
    EXPECT_EQ(dead.x, 300);
    EXPECT_EQ(dead.y, 300);
    EXPECT_EQ(dead.sprite.x, 300) << "a dead bug is drawn where it died";
    EXPECT_EQ(free.y, 300);
    EXPECT_EQ(free.sprite.x, -100) << "a free slot is not drawn";
}

// --- pushes ------------------------------------------------------------------

struct PushCase {
    const char* name;
    int row;
    int leftX, speed, state; // the row as this frame's update finds it
    int bugX;                // where the bug stands and is drawn
    int expectedX;
};

class PushTest : public GameLoopTest, public ::testing::WithParamInterface<PushCase> {};

TEST_P(PushTest, SingleJawSetsTheBugAgainstItsInnerFaceWhereItWasDrawn)
{
    const PushCase& c = GetParam();
    // Worked example: BottomRightClosing has leftX 45, so the right jaw is drawn at 645 - 45 = 600
    // and the bug at 580 is set to 600 - 35 = 565.
    SetRow(c.row, c.leftX, c.speed, c.state, 3);
    class Bug& bug = Place(1, kCrawler, c.bugX, kRowTop[c.row] + 20);
    Bystander(2);
    Loop();
    EXPECT_EQ(bug.x, c.expectedX);
    EXPECT_EQ(bug.state, 1);
    EXPECT_EQ(bug.y, kRowTop[c.row] + 20) << "only x changes";
    EXPECT_EQ(bug.sprite.x, c.bugX) << "the sprite follows at the next update";
    EXPECT_EQ(points, 0);
    EXPECT_TRUE(SoundsPlayed().empty());
    Loop();
    EXPECT_EQ(bug.sprite.x, c.expectedX);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Jaws, PushTest,
    ::testing::Values(
        // Left jaw: x := jaw x + 75, with the jaw where this frame drew it
        // (6, not the 10 that leftX already holds after the update).
        PushCase{"TopLeftAtRest", 0, 0, 0, 0, 60, 75},
        PushCase{"TopLeftClosing", 0, 6, 3, 1, 70, 81},
        PushCase{"MiddleLeftClosing", 1, 6, 3, 1, 81, 81},
        PushCase{"BottomLeftClosing", 2, 45, 9, 1, 100, 120},
        PushCase{"MiddleLeftRestingSixOutside", 1, -6, -6, 0, 50, 69},
        // Right jaw: x := jaw x - 35 (639 drawn, 635 next).
        PushCase{"TopRightAtRest", 0, 0, 0, 0, 620, 610},
        PushCase{"TopRightClosing", 0, 6, 3, 1, 620, 604},
        PushCase{"MiddleRightClosing", 1, 6, 3, 1, 604, 604},
        PushCase{"BottomRightClosing", 2, 45, 9, 1, 580, 565},
        PushCase{"BottomRightRestingSixOutside", 2, -6, -6, 0, 640, 616},
        // An opening row pushes nothing.
        PushCase{"TopLeftOpening", 0, 60, -5, -1, 100, 100},
        PushCase{"BottomRightOpening", 2, 60, -5, -1, 560, 560},
        PushCase{"Clear", 1, 6, 3, 1, 300, 300}),
    [](const ::testing::TestParamInfo<PushCase>& info) { return info.param.name; });
// clang-format on

TEST_F(GameLoopTest, PlayerIsPushedLikeAnyBugAndDrawnAgainstTheJawNextFrame)
{
    SetRow(1, 100, 2, 1); // drawn at 100, moving on
    Place(0, kPlayer, 160, 240);
    Bystander(1);
    Loop();
    // 100 + 75: the player is set against the left jaw like any enemy, and being pushed does not
    // end the game.
    EXPECT_EQ(Bug[0].x, 175);
    EXPECT_EQ(Bug[0].state, 1);
    EXPECT_EQ(GameOver, 0);
}

TEST_F(GameLoopTest, DeadAndFreeSlotsAreNotPushed)
{
    // At rest the left jaw would set a living bug at x 60 to 75, so an unchanged x shows that
    // these two were skipped.
    class Bug& dead = Place(1, kCrawler, 60, 95);
    dead.Kill();
    class Bug& free = Place(2, kCrawler, 60, 245);
    free.state = 0;
    free.sprite.SetPosition(60, 245);
    Bystander(3);
    Loop();
    EXPECT_EQ(dead.x, 60);
    EXPECT_EQ(free.x, 60);
}

// --- squashes ----------------------------------------------------------------

struct SquashCase {
    const char* name;
    int slot;
    int type;
    int points;
    // A pointer to the global picture pointer, so each case reads whatever picture the global
    // holds when the test runs.
    SDL_Surface** deadPicture;
};

class SquashTest : public GameLoopTest, public ::testing::WithParamInterface<SquashCase> {};

TEST_P(SquashTest, CaughtBetweenTheJawsScoresByKindKillsAndPlaysTheSoundOnce)
{
    const SquashCase& c = GetParam();
    // The top row, held shut at 300 and 345, catches a bug standing at (320, 95).
    HoldRowShut(0);
    points = 100;
    if (c.slot != 0)
        Bystander(2);
    class Bug& bug = Place(c.slot, c.type, 320, 95);
    Loop();
    EXPECT_EQ(points, 100 + c.points);
    EXPECT_EQ(bug.state, -1);
    EXPECT_EQ(bug.image, *c.deadPicture);
    EXPECT_EQ(bug.x, 320) << "it stays where it died";
    ASSERT_EQ(SoundsPlayed().size(), 1u);
    EXPECT_EQ(SoundsPlayed()[0].channel, 0);
    EXPECT_EQ(SoundsPlayed()[0].chunk, Squish);
    EXPECT_EQ(SoundsPlayed()[0].loops, 0);
    EXPECT_EQ(SoundsPlayed()[0].ticks, -1);

    Loop(); // still between the jaws, but dead: nothing more
    EXPECT_EQ(points, 100 + c.points);
    EXPECT_EQ(SoundsPlayed().size(), 1u);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Kinds, SquashTest,
                         ::testing::Values(SquashCase{"KindA10", 1, kCrawler, 10, &BitDead},
                                           SquashCase{"KindB50", 1, kChaser, 50, &BitDead},
                                           SquashCase{"KindC25", 1, kPatroller, 25, &BitDead},
                                           SquashCase{"PlayerNothing", 0, kPlayer, 0, &BitDeadPlayer}),
                         [](const ::testing::TestParamInfo<SquashCase>& info) {
                             return info.param.name;
                         });
// clang-format on

TEST_F(GameLoopTest, SeveralSquashedInOneFrameEachScoreAndEachPlayTheSound)
{
    // With all three rows shut, four enemies caught at once score 10 + 50 + 25 + 25 = 110, and
    // each plays one sound.
    for (int r = 0; r < 3; ++r)
        HoldRowShut(r);
    Place(1, kCrawler, 320, kRowTop[0] + 10);
    Place(2, kChaser, 320, kRowTop[1] + 10);
    Place(3, kPatroller, 320, kRowTop[2] + 10);
    Place(4, kPatroller, 330, kRowTop[2] + 20);
    Bystander(5);
    Loop();
    EXPECT_EQ(points, 10 + 50 + 25 + 25);
    EXPECT_EQ(SoundsPlayed().size(), 4u);
    for (const SoundCall& call : SoundsPlayed()) {
        EXPECT_EQ(call.channel, 0);
        EXPECT_EQ(call.chunk, Squish);
        EXPECT_EQ(call.loops, 0);
        EXPECT_EQ(call.ticks, -1);
    }
    for (int slot = 1; slot <= 4; ++slot)
        EXPECT_EQ(Bug[slot].state, -1);
}

TEST_F(GameLoopTest, DeadBugBetweenTheJawsScoresNothing)
{
    HoldRowShut(0);
    Place(1, kChaser, 320, 95).Kill();
    Bystander(2);
    Loop();
    EXPECT_EQ(points, 0);
    EXPECT_TRUE(SoundsPlayed().empty());
}

TEST_F(GameLoopTest, SqueezedByAClosingRowTheBugIsPushedThenCrushed)
{
    // The top row closing from rest; an enemy standing at x 320 in its way.
    SetRow(0, 0, 0, 1);
    class Bug& bug = Place(1, kCrawler, 320, 95);
    Bystander(2);
    std::vector<int> xs;
    // The loop stops once the bug leaves state 1, or after 25 frames.
    for (int frame = 0; frame < 25 && bug.state == 1; ++frame) {
        Loop();
        xs.push_back(bug.x);
    }
    // Drawn at 253 (23rd update) and 276 (24th) the left jaw pushes it to 328
    // and 351; on the 25th (300 and 345) it is caught.
    std::vector<int> expected(22, 320);
    // The bug stays at 320 for 22 frames, moves to 328 and 351 after two pushes, and stays at 351
    // as it dies in place.
    expected.insert(expected.end(), {328, 351, 351});
    EXPECT_EQ(xs, expected);
    EXPECT_EQ(bug.state, -1);
    EXPECT_EQ(points, 10);
}

TEST_F(GameLoopTest, SquashRaisesTheHighScoreAfterTheScoreLinesAreDrawn)
{
    HighScore = 80;
    points = 75;
    HoldRowShut(0);
    Place(1, kCrawler, 320, 95);
    Bystander(2);
    Loop();
    EXPECT_EQ(points, 85);
    EXPECT_EQ(HighScore, 85);
    // The high score was drawn with its old value, 80.
    Image drawn = Snapshot(Engine()->screen);
    // The background and the number 80 are redrawn where the high score goes. The display from the
    // update must match this over that line, which shows the score lines were drawn before the
    // squash raised HighScore to 85.
    Engine()->DrawImage(BKG, 0, 0, 0);
    Engine()->DrawNum(80, 650, 60);
    Image old = Snapshot(Engine()->screen);
    for (int y = 60; y < 75; ++y)
        for (int x = 650; x < 720; ++x)
            ASSERT_EQ(drawn[y * 720 + x], old[y * 720 + x]) << x << ", " << y;
}

TEST_F(GameLoopTest, EverySlotOfTheTableIsPutToTheHitTest)
{
    // A living bug above NumBug is not moved or drawn, but still hit.
    HoldRowShut(0);
    Bystander(1);
    // Slot 50 lies past NumBug, so the update neither moves nor draws it, yet the hit test still
    // kills it and scores a chaser's 50.
    class Bug& stray = Bug[50];
    stray.Create(BitBug01, 320, 95, 0);
    stray.type = kChaser;
    stray.sprite.SetPosition(320, 95);
    ASSERT_LT(NumBug, 50);
    Loop();
    EXPECT_EQ(stray.state, -1);
    EXPECT_EQ(points, 50);
}

// --- the end of the game -------------------------------------------------------

TEST_F(GameLoopTest, PlayerCrushedShowsGameOverInTheSameFrame)
{
    HoldRowShut(1);
    // Crushed by the middle row held shut, the player dies and GameOver turns 1 in the same
    // update, with one sound and no points.
    Place(0, kPlayer, 320, 240);
    Bystander(1);
    Loop();
    EXPECT_EQ(Bug[0].state, -1);
    EXPECT_EQ(GameOver, 1);
    EXPECT_TRUE(GameOverTextShown());
    EXPECT_EQ(SoundsPlayed().size(), 1u);
    EXPECT_EQ(points, 0);
}

TEST_F(GameLoopTest, PlayerTouchedShowsGameOverInTheNextFrame)
{
    // The chaser at (330, 480) overlaps the player at (320, 490) and kills it without a sound;
    // GameOver is set only by the following update.
    Place(1, kChaser, 330, 480);
    Loop();
    EXPECT_EQ(Bug[0].state, -1);
    EXPECT_EQ(GameOver, 0);
    EXPECT_FALSE(GameOverTextShown());
    EXPECT_TRUE(SoundsPlayed().empty());
    Loop();
    EXPECT_EQ(GameOver, 1);
    EXPECT_TRUE(GameOverTextShown());
}

TEST_F(GameLoopTest, GameOverScreenGoesOnMovingSteeringSpawningAndScoring)
{
    // The player is dead on the game-over screen. The update still moves the crawler 3 down,
    // steers the chaser, scores a squashed patroller and runs the spawn step due at fFrame 200.
    Bug[0].Kill();
    GameOver = 1;
    HighScore = 10;
    class Bug& chaser = Place(1, kChaser, 100, 300);
    class Bug& crawler = Place(2, kCrawler, 500, 300);
    crawler.dy = 3;
    HoldRowShut(2);
    Place(3, kPatroller, 320, kRowTop[2] + 10);
    fFrame = 200;
    Loop();
    EXPECT_EQ(GameOver, 1);
    EXPECT_EQ(crawler.y, 303);
    EXPECT_EQ(chaser.dx, 2) << "homing on the dead player";
    EXPECT_EQ(points, 25);
    EXPECT_EQ(HighScore, 25);
    EXPECT_EQ(NumBug, 5) << "the spawn step of bugC 0 made one crawler";
    EXPECT_EQ(Bug[4].type, kCrawler);
    EXPECT_EQ(fFrame, 201);
    EXPECT_TRUE(GameOverTextShown());
}

// --- the spawn schedule -------------------------------------------------------

struct ScheduleCase {
    // The score and counter as the update finds them, and whether its spawn step should run.
    const char* name;
    int points;
    int fFrame;
    bool spawns;
};

class SpawnScheduleTest : public GameLoopTest,
                          public ::testing::WithParamInterface<ScheduleCase> {};

TEST_P(SpawnScheduleTest, SpawnStepRunsWhenFFrameIsAMultipleOfTheInterval)
{
    // The interval is 200 - reduce, where reduce is the score over 10 capped at 150. So 10 points
    // give 199, 500 give 150, 1495 give 51, and 1500 or more give 50. A score of 1495 therefore
    // spawns at 102 = 2 × 51, while 500 does not spawn at 4000.
    const ScheduleCase& c = GetParam();
    Bystander(1);
    points = c.points;
    fFrame = c.fFrame;
    Loop();
    // The player and the bystander make 2; a step at bugC 0 adds one crawler and moves bugC on to
    // 1.
    EXPECT_EQ(NumBug, c.spawns ? 3 : 2);
    EXPECT_EQ(bugC, c.spawns ? 1 : 0);
    EXPECT_EQ(reduce, c.points / 10 > 150 ? 150 : c.points / 10);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Intervals, SpawnScheduleTest,
    ::testing::Values(ScheduleCase{"Score0At200", 0, 200, true},
                      ScheduleCase{"Score0At199", 0, 199, false},
                      ScheduleCase{"Score0At201", 0, 201, false},
                      ScheduleCase{"Score0At400", 0, 400, true},
                      ScheduleCase{"Score0At4000", 0, 4000, true},
                      ScheduleCase{"Score0At1", 0, 1, false},
                      ScheduleCase{"Score5At200", 5, 200, true},
                      ScheduleCase{"Score10At199", 10, 199, true},
                      ScheduleCase{"Score10At200", 10, 200, false},
                      ScheduleCase{"Score500At150", 500, 150, true},
                      ScheduleCase{"Score505At150", 505, 150, true},
                      ScheduleCase{"Score500At200", 500, 200, false},
                      ScheduleCase{"Score500At3900", 500, 3900, true},
                      ScheduleCase{"Score500At4000", 500, 4000, false},
                      ScheduleCase{"Score1495At51", 1495, 51, true},
                      ScheduleCase{"Score1495At102", 1495, 102, true},
                      ScheduleCase{"Score1495At50", 1495, 50, false},
                      ScheduleCase{"Score1500At50", 1500, 50, true},
                      ScheduleCase{"Score1500At51", 1500, 51, false},
                      ScheduleCase{"Score1500At4000", 1500, 4000, true},
                      ScheduleCase{"Score99995At50", 99995, 50, true},
                      ScheduleCase{"Score99995At51", 99995, 51, false}),
    [](const ::testing::TestParamInfo<ScheduleCase>& info) { return info.param.name; });
// clang-format on

TEST_F(GameLoopTest, IntervalComesFromTheScoreBeforeThisFramesSquashes)
{
    points = 1490; // interval 51; the squash below brings 1540 (interval 50)
    fFrame = 51;
    HoldRowShut(0);
    Place(1, kChaser, 320, 95);
    Bystander(2);
    Loop();
    EXPECT_EQ(points, 1540);
    EXPECT_EQ(NumBug, 4) << "the spawn step ran";
    // reduce 149 comes from 1490, the score before the chaser was squashed.
    EXPECT_EQ(reduce, 149);
}

TEST_F(GameLoopTest, ReduceIsComputedOnEveryScreen)
{
    // GameOver 2 is the title screen: no world update runs there, yet reduce still follows the
    // score, 700 giving 70 and 2000 capped at 150.
    GameOver = 2;
    points = 700;
    Loop();
    EXPECT_EQ(reduce, 70);
    points = 2000;
    Loop();
    EXPECT_EQ(reduce, 150);
    EXPECT_EQ(fFrame, 1) << "no world update on the title screen";
}

struct FrameCounterCase {
    const char* name;
    int screen;
    int before, after;
};

class FrameCounterTest : public GameLoopTest,
                         public ::testing::WithParamInterface<FrameCounterCase> {};

TEST_P(FrameCounterTest, CounterRunsOneTo4000AndWraps)
{
    const FrameCounterCase& c = GetParam();
    Bystander(1);
    GameOver = c.screen;
    // In the game-over case the player is killed, as it would be on a real game-over screen.
    if (c.screen == 1)
        Bug[0].Kill();
    fFrame = c.before;
    Loop();
    EXPECT_EQ(fFrame, c.after);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Counter, FrameCounterTest,
                         ::testing::Values(FrameCounterCase{"FromOne", 0, 1, 2},
                                           FrameCounterCase{"To4000", 0, 3999, 4000},
                                           FrameCounterCase{"4000WrapsTo1", 0, 4000, 1},
                                           FrameCounterCase{"OnGameOver", 1, 4000, 1},
                                           FrameCounterCase{"NotOnTheTitle", 2, 4000, 4000}),
                         [](const ::testing::TestParamInfo<FrameCounterCase>& info) {
                             return info.param.name;
                         });
// clang-format on

struct WrapCase {
    const char* name;
    int points;
    int start;
    std::vector<int> spawnFrames; // fFrame values of the spawn steps
};

class SpawnWrapTest : public GameLoopTest, public ::testing::WithParamInterface<WrapCase> {};

TEST_P(SpawnWrapTest, StepsOnEitherSideOfTheWrap)
{
    const WrapCase& c = GetParam();
    Bystander(1);
    points = c.points;
    fFrame = c.start;
    std::vector<int> spawns;
    // A spawn step shows as a change in bugC and is recorded with the counter the update started
    // from. With Interval50 from 3901, 100 frames reach 4000 and 500 more run the counter from 1
    // to 500, so there are twelve steps.
    for (int frame = 0; frame < 600; ++frame) {
        const int before = bugC;
        const int counter = fFrame;
        GameLoop(TinyEngine()); // the schedule alone; nothing needs to be seen
        if (bugC != before)
            spawns.push_back(counter);
    }
    EXPECT_EQ(spawns, c.spawnFrames);
    // Nothing is squashed in 600 frames, so the score and the interval stay fixed throughout.
    EXPECT_EQ(points, c.points);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Wraps, SpawnWrapTest,
    ::testing::Values(
        // 4000 is not a multiple of 150: 3900 and 150 lie 250 frames apart.
        WrapCase{"Interval150", 500, 3800, {3900, 150, 300}},
        // 200 divides 4000: 4000 and 200 lie 200 frames apart.
        WrapCase{"Interval200", 0, 3850, {4000, 200, 400}},
        // 50 divides 4000: 3950, 4000, then 50, 100 …
        WrapCase{"Interval50", 1500, 3901, {3950, 4000, 50, 100, 150, 200, 250, 300, 350, 400, 450, 500}}),
    [](const ::testing::TestParamInfo<WrapCase>& info) { return info.param.name; });
// clang-format on

TEST_F(GameLoopTest, FirstSpawnOfAGameComesOnItsTwoHundredthFrame)
{
    Bystander(1);
    int frames = 0;
    // From fFrame 1 with 0 points, the two hundredth update is the first whose counter, 200, is a
    // multiple of the interval 200; the frame cap stops a runaway loop.
    while (NumBug == 2 && frames < 1000) {
        Loop();
        ++frames;
    }
    EXPECT_EQ(frames, 200);
    EXPECT_EQ(Bug[2].type, kCrawler);
}

// --- the spawn cycle ------------------------------------------------------------

struct CycleCase {
    const char* name;
    int bugC;
    std::vector<int> types; // of the new slots, in order
    int next;
};

class SpawnCycleTest : public GameLoopTest, public ::testing::WithParamInterface<CycleCase> {};

TEST_P(SpawnCycleTest, StepMakesItsKindsFromTheDrawsInCallOrder)
{
    const CycleCase& c = GetParam();
    Bystander(1);
    bugC = c.bugC;
    fFrame = 200;
    // The same seed is used twice, so the draws recorded here are the very ones the spawn step
    // takes, two for each new bug.
    SeedRandom(99);
    std::vector<int> draws;
    for (int n = 0; n < 4; ++n)
        draws.push_back(DrawRandom());
    SeedRandom(99);
    Loop();
    // Only the step's own kinds appear, starting at slot 2, and bugC moves on to next.
    EXPECT_EQ(NumBug, 2 + static_cast<int>(c.types.size()));
    EXPECT_EQ(bugC, c.next);
    for (size_t k = 0; k < c.types.size(); ++k) {
        const class Bug& bug = Bug[2 + k];
        EXPECT_EQ(bug.state, 1);
        EXPECT_EQ(bug.type, c.types[k]);
        EXPECT_EQ(bug.image, PictureOf(c.types[k]));
        // For the kth new bug, the second draw sets x in 100 to 619. The first draw puts the bug
        // at -50 when odd or at 550 when even.
        EXPECT_EQ(bug.x, draws[2 * k + 1] % 520 + 100);
        EXPECT_EQ(bug.y, draws[2 * k] % 2 ? -50 : 550);
    }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Steps, SpawnCycleTest,
                         ::testing::Values(CycleCase{"Step0A", 0, {kCrawler}, 1},
                                           CycleCase{"Step1AC", 1, {kCrawler, kPatroller}, 2},
                                           CycleCase{"Step2AC", 2, {kCrawler, kPatroller}, 3},
                                           CycleCase{"Step3A", 3, {kCrawler}, 4},
                                           CycleCase{"Step4AC", 4, {kCrawler, kPatroller}, 5},
                                           CycleCase{"Step5B", 5, {kChaser}, 0}),
                         [](const ::testing::TestParamInfo<CycleCase>& info) {
                             return info.param.name;
                         });
// clang-format on

TEST_F(GameLoopTest, OneCycleBringsFiveAThreeCAndOneB)
{
    Bystander(1);
    std::vector<int> types;
    // Six steps from bugC 0 make A; A C; A C; A; A C; B, and then bugC is back at 0.
    for (int step = 0; step < 6; ++step) {
        const int first = NumBug;
        fFrame = 200;
        Loop();
        for (int slot = first; slot < NumBug; ++slot)
            types.push_back(Bug[slot].type);
    }
    EXPECT_EQ(types, (std::vector<int>{kCrawler, kCrawler, kPatroller, kCrawler, kPatroller,
                                       kCrawler, kCrawler, kPatroller, kChaser}));
    EXPECT_EQ(bugC, 0);
}

// --- a full table ----------------------------------------------------------------

class FullTableTest : public GameLoopTest {
protected:
    // Living enemies in slots 1 … last, harmless and still.
    void FillTo(int last)
    {
        for (int slot = 1; slot <= last; ++slot)
            Place(slot, kCrawler, 150, 480);
    }
};

TEST_F(FullTableTest, NoSpawnWhileNumBugIsMaxbugsAndBugCStays)
{
    // The player in slot 0 and crawlers in slots 1 to 89 bring NumBug up to maxbugs.
    FillTo(89);
    ASSERT_EQ(NumBug, maxbugs);
    bugC = 3;
    fFrame = 200;
    // With the table full, the spawn step at 200 makes nothing and bugC does not advance, while
    // the counter goes on.
    Loop();
    EXPECT_EQ(NumBug, maxbugs);
    EXPECT_EQ(bugC, 3);
    EXPECT_EQ(fFrame, 201);
}

struct LastSlotCase {
    const char* name;
    int bugC;
    int madeType;
};

class LastSlotTest : public FullTableTest, public ::testing::WithParamInterface<LastSlotCase> {};

// Our choice: this code makes the step's first bug and leaves out
// the second, so slot 89 is the last one written.
TEST_P(LastSlotTest, StepWithOneFreeSlotMakesOnlyItsFirstBug)
{
    // One slot short: slot 89 is the only free one when the spawn step at 200 runs.
    FillTo(88);
    ASSERT_EQ(NumBug, maxbugs - 1);
    bugC = GetParam().bugC;
    fFrame = 200;
    Loop();
    EXPECT_EQ(NumBug, maxbugs);
    // Slot 89 holds the step's first kind: a crawler for every step that makes one, and a chaser
    // for step 5.
    EXPECT_EQ(Bug[89].state, 1);
    EXPECT_EQ(Bug[89].type, GetParam().madeType);
    // bugC advances as it does after any step, wrapping from 5 back to 0.
    EXPECT_EQ(bugC, GetParam().bugC + 1 > 5 ? 0 : GetParam().bugC + 1);
    for (int slot = 1; slot < 89; ++slot)
        ASSERT_EQ(Bug[slot].type, kCrawler) << "slot " << slot;
    EXPECT_EQ(Bug[0].type, kPlayer);
    EXPECT_EQ(Bug[0].state, 1);

    fFrame = 400;
    Loop();
    EXPECT_EQ(NumBug, maxbugs) << "then the table is full";
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Steps, LastSlotTest,
                         ::testing::Values(LastSlotCase{"Step0", 0, kCrawler},
                                           LastSlotCase{"Step1", 1, kCrawler},
                                           LastSlotCase{"Step2", 2, kCrawler},
                                           LastSlotCase{"Step4", 4, kCrawler},
                                           LastSlotCase{"Step5", 5, kChaser}),
                         [](const ::testing::TestParamInfo<LastSlotCase>& info) {
                             return info.param.name;
                         });
// clang-format on

// --- the recycle -------------------------------------------------------------------

TEST_F(GameLoopTest, LastEnemySquashedRecyclesTheTableInTheSameFrame)
{
    // The crawler squashed at (320, 95) is the last living enemy, since the patroller is already
    // dead.
    HoldRowShut(0);
    Place(1, kCrawler, 320, 95);
    class Bug& earlier = Place(2, kPatroller, 200, 480);
    earlier.Kill();
    Loop();
    EXPECT_EQ(points, 10);
    EXPECT_EQ(SoundsPlayed().size(), 1u);
    EXPECT_EQ(NumBug, 1);
    // Recycling frees every enemy slot, parks each one at x 5000 and sets NumBug to 1, leaving
    // only the player.
    for (int slot = 1; slot < maxbugs; ++slot) {
        ASSERT_EQ(Bug[slot].state, 0) << "slot " << slot;
        ASSERT_EQ(Bug[slot].x, 5000) << "slot " << slot;
    }
    EXPECT_EQ(Bug[0].state, 1);

    fFrame = 199; // the interval at 10 points; the next spawn takes slot 1
    Loop();
    EXPECT_EQ(NumBug, 2);
    EXPECT_EQ(Bug[1].state, 1);
    EXPECT_EQ(Bug[1].type, kCrawler);
}

TEST_F(GameLoopTest, NoRecycleWhenTheSameFramesSpawnStepMadeANewEnemy)
{
    HoldRowShut(0);
    Place(1, kCrawler, 320, 95);
    // At fFrame 200 the spawn step puts a new crawler in slot 2 during the same update, so a
    // living enemy remains and the table is kept.
    fFrame = 200;
    Loop();
    EXPECT_EQ(points, 10);
    EXPECT_EQ(NumBug, 3);
    EXPECT_EQ(Bug[1].state, -1) << "the dead enemy keeps its slot";
    EXPECT_EQ(Bug[2].state, 1);
}

TEST_F(GameLoopTest, TableWithOnlyDeadEnemiesIsRecycled)
{
    // With no bystander, two dead enemies alone still let the table be recycled.
    Place(1, kCrawler, 200, 480).Kill();
    Place(2, kChaser, 250, 480).Kill();
    Loop();
    EXPECT_EQ(NumBug, 1);
    EXPECT_EQ(Bug[1].state, 0);
    EXPECT_EQ(Bug[2].state, 0);
}

TEST_F(GameLoopTest, LivingEnemyKeepsTheTableAndTheDeadPlayerDoesNotCount)
{
    // The living crawler in slot 3 keeps all four slots in use, the dead ones included.
    Bystander(3);
    Place(1, kCrawler, 200, 300).Kill();
    Bug[0].Kill();
    Loop();
    EXPECT_EQ(NumBug, 4);
    EXPECT_EQ(Bug[1].state, -1);
}

} // namespace
