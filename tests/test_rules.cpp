// The rules: CheckBugs (contact with the player, the chaser's chase, the
// patroller's patrol) and BHitBug (every answer).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "fixtures/Actors.h"
#include "support/Spies.h"
#include "support/TestWorld.h"

namespace {

class RulesTest : public WorldTest {
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        NumBug = 1;
        Place(0, kPlayer, 320, 300);
    }
    class Bug& player()
    {
        return Bug[0];
    }
};

// --- CheckBugs: the chase -------------------------------------------------

struct ChaseCase {
    // The name becomes the test's suffix through the lambda passed to INSTANTIATE_TEST_SUITE_P.
    const char* name;
    // The chase reads the bugs' own x and y: the chaser's comes from Place and the player's is set
    // directly.
    int enemyX, enemyY, playerX, playerY;
    int dx0, dy0; // the steps before
    int dx, dy;   // after
};

class ChaseTest : public RulesTest, public ::testing::WithParamInterface<ChaseCase> {};

TEST_P(ChaseTest, KindBStepsTwoTowardsThePlayerAndKeepsItsStepWhenLevel)
{
    const ChaseCase& c = GetParam();
    player().x = c.playerX;
    player().y = c.playerY;
    // Both sprites are parked far apart so contact cannot fire, and every expected step depends
    // only on x and y; OnePixelLeftAndBelow would steer the other way if the chaser's sprite at
    // 1000 were read.
    player().sprite.SetPosition(-1000, -1000); // only the positions are compared
    class Bug& enemy = Place(1, kChaser, c.enemyX, c.enemyY);
    enemy.sprite.SetPosition(1000, 1000);
    enemy.dx = c.dx0;
    enemy.dy = c.dy0;
    // The chaser's rule on each axis is +2 when its coordinate is below the player's and −2 when
    // above. When they are equal it keeps its previous step, so a chaser that starts level with dx
    // 0 stays at 0 on that axis.
    CheckBugs();
    EXPECT_EQ(enemy.dx, c.dx);
    EXPECT_EQ(enemy.dy, c.dy);
    EXPECT_EQ(enemy.x, c.enemyX) << "CheckBugs moves nothing";
    EXPECT_EQ(enemy.y, c.enemyY);
    // State 1 marks a living bug, and the player stays alive because the sprites never meet.
    EXPECT_EQ(player().state, 1);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Steps, ChaseTest,
    ::testing::Values(ChaseCase{"LeftAndAbove", 100, 100, 300, 400, 0, 0, 2, 2},
                      ChaseCase{"RightAndBelow", 500, 450, 300, 100, 0, 0, -2, -2},
                      ChaseCase{"OnePixelLeftAndBelow", 299, 401, 300, 400, -2, 2, 2, -2},
                      ChaseCase{"LevelAcrossKeepsMinus2", 300, 100, 300, 400, -2, 0, -2, 2},
                      ChaseCase{"LevelAcrossKeeps2", 300, 100, 300, 400, 2, 0, 2, 2},
                      ChaseCase{"LevelDownKeeps2", 100, 400, 300, 400, 0, 2, 2, 2},
                      ChaseCase{"LevelFromTheStartKeeps0", 300, 100, 300, 400, 0, 0, 0, 2},
                      ChaseCase{"LevelOnBothAxes", 300, 400, 300, 400, 2, -2, 2, -2}),
    [](const ::testing::TestParamInfo<ChaseCase>& info) { return info.param.name; });
// clang-format on

TEST_F(RulesTest, KindBLevelWithThePlayerSwingsAboutItsCoordinate)
{
    // Trace of the swing: from 296, +2 gives 298 and +2 gives 300. Level there, it keeps +2 and
    // reaches 302. Now right of the player, −2 brings it to 300, where −2 is kept and gives 298;
    // then +2 gives 300 again, so the chaser never settles on the player's x.
    player().x = 300;
    player().y = 100;
    class Bug& enemy = Place(1, kChaser, 296, 450);
    std::vector<int> xs;
    for (int frame = 0; frame < 6; ++frame) {
        // It is steered before it moves, so each frame's step comes from where the previous frame
        // left it.
        CheckBugs();
        enemy.Update(Engine());
        xs.push_back(enemy.x);
    }
    EXPECT_EQ(xs, (std::vector<int>{298, 300, 302, 300, 298, 300}));
}

// --- CheckBugs: the patrol ------------------------------------------------

struct PatrolCase {
    const char* name;
    // patrolRight 1 heads right and 0 heads left; dx and patrolRightAfter are what a single
    // CheckBugs leaves.
    int x, patrolRight;
    int dx, patrolRightAfter;
};

class PatrolTest : public RulesTest, public ::testing::WithParamInterface<PatrolCase> {};

TEST_P(PatrolTest, StepFromTheHeadingThenTurnAtTheBounds)
{
    const PatrolCase& c = GetParam();
    class Bug& enemy = Place(1, kPatroller, c.x, 100);
    enemy.patrolRight = c.patrolRight;
    enemy.dy = 1;
    // dx comes from the heading held on entry, 4 right or −4 left. The heading then turns left
    // when x exceeds 540 while heading right, and right when x is below 145 while heading left. At
    // 541 heading right the result is therefore dx 4 with patrolRight 0, and the new heading only
    // shows on the next call.
    CheckBugs();
    EXPECT_EQ(enemy.dx, c.dx);
    EXPECT_EQ(enemy.patrolRight, c.patrolRightAfter);
    EXPECT_EQ(enemy.dy, 1) << "the patrol leaves the vertical step alone";
    EXPECT_EQ(enemy.x, c.x);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Bounds, PatrolTest,
    ::testing::Values(PatrolCase{"At541TurnsLeft", 541, 1, 4, 0},
                      PatrolCase{"At540DoesNotTurn", 540, 1, 4, 1},
                      PatrolCase{"At541HeadingLeftStays", 541, 0, -4, 0},
                      PatrolCase{"At144TurnsRight", 144, 0, -4, 1},
                      PatrolCase{"At145DoesNotTurn", 145, 0, -4, 0},
                      PatrolCase{"At144HeadingRightStays", 144, 1, 4, 1},
                      PatrolCase{"MiddleHeadingRight", 300, 1, 4, 1},
                      PatrolCase{"MiddleHeadingLeft", 300, 0, -4, 0},
                      PatrolCase{"FarLeftTurnsRight", 10, 0, -4, 1},
                      PatrolCase{"FarRightTurnsLeft", 700, 1, 4, 0}),
    [](const ::testing::TestParamInfo<PatrolCase>& info) { return info.param.name; });
// clang-format on

struct PatrolPathCase {
    const char* name;
    // dx is the step already set before the first frame; MadeAt600 starts with 0.
    int x, patrolRight, dx;
    std::vector<int> xs; // after each frame's move
};

class PatrolPathTest : public RulesTest, public ::testing::WithParamInterface<PatrolPathCase> {};

// Each frame the bug moves (Bug::Update) and then is steered (CheckBugs).
TEST_P(PatrolPathTest, TurnShowsOneFrameLate)
{
    const PatrolPathCase& c = GetParam();
    class Bug& enemy = Place(1, kPatroller, c.x, 100);
    enemy.patrolRight = c.patrolRight;
    enemy.dx = c.dx;
    std::vector<int> xs;
    for (size_t frame = 0; frame < c.xs.size(); ++frame) {
        // Trace for LeftFrom148: it moves to 144, is steered with dx −4 and turns right since 144
        // < 145. It moves on to 140, now with dx 4, then to 144, 148 and 152, so the bug runs one
        // step of 4 beyond the point where it turned.
        enemy.Update(Engine());
        CheckBugs();
        xs.push_back(enemy.x);
    }
    EXPECT_EQ(xs, c.xs);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Paths, PatrolPathTest,
    ::testing::Values(PatrolPathCase{"LeftFrom148", 148, 0, -4, {144, 140, 144, 148, 152}},
                      PatrolPathCase{"RightFrom536", 536, 1, 4, {540, 544, 548, 544, 540}},
                      // Made above 540 it heads right at first: one step right, then left.
                      PatrolPathCase{"MadeAt600", 600, 1, 0, {600, 604, 600, 596, 592}}),
    [](const ::testing::TestParamInfo<PatrolPathCase>& info) { return info.param.name; });
// clang-format on

// --- CheckBugs: contact ---------------------------------------------------

struct ContactCase {
    const char* name;
    // state 1 is living, −1 dead and 0 free; only living enemies kill.
    int type, state;
    int dx, dy;        // of the enemy's sprite from the player's
    bool beyondNumBug; // the enemy's slot is NumBug itself
    bool kills;
};

class ContactTest : public RulesTest, public ::testing::WithParamInterface<ContactCase> {};

TEST_P(ContactTest, LivingEnemyTouchingThePlayerKillsIt)
{
    const ContactCase& c = GetParam();
    // Slot 4 is placed relative to the player's sprite at (320, 300). Offsets up to 35 across and
    // 40 down still touch, since edges count, while 36 and 41 do not.
    class Bug& enemy = Place(4, c.type, 320 + c.dx, 300 + c.dy);
    enemy.state = c.state;
    // CheckBugs visits only slots below NumBug, so NumBug 4 leaves slot 4 out and 5 takes it in.
    NumBug = c.beyondNumBug ? 4 : 5;
    CheckBugs();
    if (c.kills) {
        // A kill sets state −1 and the dead image but leaves the position alone, as the checks
        // below show.
        EXPECT_EQ(player().state, -1);
        EXPECT_EQ(player().image, BitDeadPlayer);
    } else {
        EXPECT_EQ(player().state, 1);
        EXPECT_EQ(player().image, BitBug03);
    }
    EXPECT_EQ(player().x, 320);
    EXPECT_EQ(player().y, 300);
    EXPECT_EQ(enemy.state, c.state) << "the enemy itself is not touched";
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Contacts, ContactTest,
    ::testing::Values(ContactCase{"KindAOverlapping", kCrawler, 1, 10, 10, false, true},
                      ContactCase{"KindBOverlapping", kChaser, 1, -10, 5, false, true},
                      ContactCase{"KindCOverlapping", kPatroller, 1, 0, 0, false, true},
                      ContactCase{"TouchingRightEdge", kCrawler, 1, 35, 0, false, true},
                      ContactCase{"OnePixelRightOfIt", kCrawler, 1, 36, 0, false, false},
                      ContactCase{"TouchingLeftEdge", kPatroller, 1, -35, 0, false, true},
                      ContactCase{"OnePixelLeftOfIt", kPatroller, 1, -36, 0, false, false},
                      ContactCase{"TouchingBottomEdge", kChaser, 1, 0, 40, false, true},
                      ContactCase{"OnePixelBelowIt", kChaser, 1, 0, 41, false, false},
                      ContactCase{"TouchingCorner", kCrawler, 1, -35, -40, false, true},
                      ContactCase{"DeadEnemyOverlapping", kCrawler, -1, 0, 0, false, false},
                      ContactCase{"DeadKindBOverlapping", kChaser, -1, 5, 5, false, false},
                      ContactCase{"FreeSlotOverlapping", kCrawler, 0, 0, 0, false, false},
                      ContactCase{"SlotAtNumBugIsNotVisited", kCrawler, 1, 0, 0, true, false}),
    [](const ::testing::TestParamInfo<ContactCase>& info) { return info.param.name; });
// clang-format on

TEST_F(RulesTest, ContactComparesTheSpritesWhereTheyWereDrawn)
{
    // The enemy's x lies far off while its sprite sits on the player's sprite, and the player's x
    // has moved too. The kill still happens, so contact is decided by the sprites alone.
    class Bug& enemy = Place(1, kCrawler, 100, 100);
    enemy.sprite.SetPosition(330, 310); // drawn on the player ...
    player().x = 500;                   // ... which the keys moved away since
    CheckBugs();
    EXPECT_EQ(player().state, -1);
}

TEST_F(RulesTest, WithNumBugOneNothingIsVisited)
{
    // NumBug is set back to 1 after placing, so the chaser sitting exactly on the player neither
    // kills it nor is steered.
    class Bug& enemy = Place(1, kChaser, 320, 300);
    NumBug = 1;
    CheckBugs();
    EXPECT_EQ(player().state, 1);
    EXPECT_EQ(enemy.dx, 0);
    EXPECT_EQ(enemy.dy, 0);
}

TEST_F(RulesTest, DeadOrUnvisitedEnemiesAreNotSteered)
{
    class Bug& deadB = Place(1, kChaser, 100, 100);
    deadB.state = -1;
    class Bug& deadC = Place(2, kPatroller, 600, 100);
    deadC.state = -1;
    deadC.patrolRight = 1;
    class Bug& freeC = Place(3, kPatroller, 600, 100);
    freeC.state = 0;
    // Slot 4 is living but lies at NumBug itself, outside the loop.
    class Bug& unvisited = Place(4, kChaser, 100, 100);
    NumBug = 4;
    CheckBugs();
    EXPECT_EQ(deadB.dx, 0);
    EXPECT_EQ(deadB.dy, 0);
    EXPECT_EQ(deadC.dx, 0);
    EXPECT_EQ(deadC.patrolRight, 1);
    EXPECT_EQ(freeC.dx, 0);
    EXPECT_EQ(unvisited.dx, 0);
    EXPECT_EQ(player().dx, 0) << "the player's slot is never steered";
    EXPECT_EQ(player().dy, 0);
}

TEST_F(RulesTest, TouchingEnemiesGoOnBeingSteeredAndKillTheDeadPlayerAgain)
{
    // The chaser is 10 right of and 10 below the player, inside the contact box, so it kills and
    // is also steered −2, −2. The patroller in the next slot still gets dx 4, so a kill does not
    // stop the loop from steering later slots.
    class Bug& chaser = Place(1, kChaser, 330, 310);
    class Bug& patroller = Place(2, kPatroller, 300, 290);
    patroller.patrolRight = 1;
    CheckBugs();
    ASSERT_EQ(player().state, -1);
    EXPECT_EQ(chaser.dx, -2);
    EXPECT_EQ(chaser.dy, -2);
    EXPECT_EQ(patroller.dx, 4);

    // The surface count is taken before the repeated kills; an unchanged count after 50 more calls
    // shows that re-killing allocates nothing.
    const long surfaces = LiveSurfaces();
    for (int frame = 0; frame < 50; ++frame)
        CheckBugs();
    EXPECT_EQ(player().state, -1);
    EXPECT_EQ(player().image, BitDeadPlayer);
    EXPECT_EQ(player().sprite.image, BitDeadPlayer);
    EXPECT_EQ(player().x, 320);
    EXPECT_EQ(player().y, 300);
    EXPECT_EQ(LiveSurfaces(), surfaces) << "killing the dead player takes nothing";
    EXPECT_EQ(chaser.dx, -2) << "still homing on the dead player's position";
}

// --- BHitBug --------------------------------------------------------------

struct HitCase {
    std::string name;
    int row; // the row the bug is level with
    // leftJaw and rightJaw are the x of the row's jaw sprites, and rowState 1 is closing, 0 at
    // rest and −1 opening, as the case names use them.
    int leftJaw, rightJaw, rowState;
    int bugX, bugDy; // the bug's sprite: x, and y less the row's y
    int bugState;
    // 10 means crushed between both jaws and 0 means no hit; single jaws answer the numbers built
    // in HitCases.
    int answer;
};

// Each of the three rows gets boulders at its kRowTop and starts at rest, state 0, with its jaws
// at 0 and kJawRestRight.
class BoulderHitTest : public WorldTest, public ::testing::WithParamInterface<HitCase> {
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        for (int r = 0; r < 3; ++r) {
            BoulderRows[r]->SetBoulders(BitBoulder, kRowTop[r]);
            SetRow(r, 0, kJawRestRight, 0);
        }
    }

    // The jaws' sprites drawn at these positions this frame; leftX and rightX
    // hold something else, for the test reads the sprites only.
    static void SetRow(int r, int leftJaw, int rightJaw, int state)
    {
        Boulder& row = *BoulderRows[r];
        row.left.SetPosition(leftJaw, kRowTop[r]);
        row.right.SetPosition(rightJaw, kRowTop[r]);
        row.leftX = 5000;
        row.rightX = -5000;
        row.state = state;
    }

    // A bug whose sprite stands at (x, y); its own x and y lie elsewhere.
    static int BugAt(int slot, int x, int y, int state)
    {
        Place(slot, kCrawler, x, y);
        Bug[slot].x = 5000;
        Bug[slot].y = 5000;
        Bug[slot].state = state;
        return slot;
    }
};

TEST_P(BoulderHitTest, AnswerForTheSlot)
{
    const HitCase& c = GetParam();
    SetRow(c.row, c.leftJaw, c.rightJaw, c.rowState);
    const int slot = BugAt(3, c.bugX, kRowTop[c.row] + c.bugDy, c.bugState);

    // The whole Bug array and the three rows are snapshotted and compared byte for byte after the
    // call, so any write by BHitBug to a bug or a row fails the test.
    std::vector<unsigned char> bugs(sizeof Bug), rows(3 * sizeof(Boulder));
    std::memcpy(bugs.data(), static_cast<void*>(Bug), sizeof Bug);
    for (int r = 0; r < 3; ++r)
        std::memcpy(rows.data() + r * sizeof(Boulder), static_cast<void*>(BoulderRows[r]),
                    sizeof(Boulder));

    EXPECT_EQ(BHitBug(slot), c.answer);

    EXPECT_EQ(std::memcmp(bugs.data(), static_cast<void*>(Bug), sizeof Bug), 0)
        << "a question only";
    for (int r = 0; r < 3; ++r)
        EXPECT_EQ(std::memcmp(rows.data() + r * sizeof(Boulder), static_cast<void*>(BoulderRows[r]),
                              sizeof(Boulder)),
                  0);
}

std::vector<HitCase> HitCases()
{
    std::vector<HitCase> cases;
    // Each row yields the same set of cases under its own name prefix.
    const char* const names[3] = {"Top", "Middle", "Bottom"};
    for (int r = 0; r < 3; ++r) {
        const std::string n = names[r];
        // Row r's left jaw answers 2r+1 and its right jaw 2r+2: 1 and 2 for the top row, 3 and 4
        // for the middle, 5 and 6 for the bottom.
        const int left = 2 * r + 1, right = 2 * r + 2;
        auto add = [&](const char* what, int l, int rt, int st, int bx, int bdy, int bs,
                       int answer) {
            cases.push_back({n + what, r, l, rt, st, bx, bdy, bs, answer});
        };
        // A single jaw counts while its row is at rest or closing.
        add("LeftFaceAtRest", 0, kJawRestRight, 0, 75, 20, 1, left);
        // The left jaw reaches 75 past its x: closing at 6 it reaches 81, at rest at 0 it reaches
        // 75 but not 76, and resting at −6 it reaches 69.
        add("LeftFaceClosing", 6, 639, 1, 81, 20, 1, left);
        // While a row opens (state −1), its single jaws never count, even right on a face.
        add("LeftFaceOpening", 0, kJawRestRight, -1, 75, 20, 1, 0);
        add("PastLeftFace", 0, kJawRestRight, 0, 76, 20, 1, 0);
        add("InsideLeftJaw", 0, kJawRestRight, 0, 20, 20, 1, left);
        add("RightFaceAtRest", 0, kJawRestRight, 0, 610, 20, 1, right);
        // A bug touches the right jaw once its sprite x is no more than 35 left of that jaw; 639 −
        // 604 and 651 − 616 are both 35.
        add("RightFaceClosing", 6, 639, 1, 604, 20, 1, right);
        add("RightFaceOpening", 0, kJawRestRight, -1, 610, 20, 1, 0);
        add("ShortOfRightFace", 0, kJawRestRight, 0, 609, 20, 1, 0);
        add("RestingSixOutsideLeftFace", -6, 651, 0, 69, 20, 1, left);
        add("RestingSixOutsideRightFace", -6, 651, 0, 616, 20, 1, right);
        // The edges down the screen.
        add("OnLeftJawsTopEdge", 0, kJawRestRight, 0, 40, -40, 1, left);
        add("AboveLeftJaw", 0, kJawRestRight, 0, 40, -41, 1, 0);
        add("OnLeftJawsBottomEdge", 0, kJawRestRight, 0, 40, 75, 1, left);
        add("BelowLeftJaw", 0, kJawRestRight, 0, 40, 76, 1, 0);
        // One update before the meeting an 18 pixel gap is left.
        add("InTheGapBeforeTheMeetingTouchesLeft", 276, 369, 1, 300, 20, 1, left);
        add("InTheGapBeforeTheMeetingTouchesRight", 276, 369, 1, 352, 20, 1, right);
        add("InTheGapBeforeTheMeetingTouchesBoth", 276, 369, 1, 334, 20, 1, 10);
        // Both jaws: crushed whatever the row's state.
        add("BetweenClosing", 300, 345, 1, 320, 20, 1, 10);
        add("BetweenOpening", 300, 345, -1, 320, 20, 1, 10);
        add("BetweenAtRest", 300, 345, 0, 320, 20, 1, 10);
        // A dead bug (−1) is still crushed and still meets a resting jaw; only a free slot (0) is
        // never hit.
        add("DeadBetween", 300, 345, -1, 320, 20, -1, 10);
        add("DeadOnLeftFace", 0, kJawRestRight, 0, 75, 20, -1, left);
        add("DeadOnLeftFaceOpening", 0, kJawRestRight, -1, 75, 20, -1, 0);
        add("FreeBetween", 300, 345, 1, 320, 20, 0, 0);
        add("FreeOnLeftFace", 0, kJawRestRight, 0, 75, 20, 0, 0);
        add("ClearInTheMiddle", 0, kJawRestRight, 0, 300, 20, 1, 0);
    }
    return cases;
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Answers, BoulderHitTest, ::testing::ValuesIn(HitCases()),
                         [](const ::testing::TestParamInfo<HitCase>& info) {
                             return info.param.name;
                         });
// clang-format on

TEST_F(BoulderHitTest, ClearOfEveryRowBetweenThem)
{
    // x 40 lies inside the left jaw across, so only height keeps these bugs clear: each y falls
    // outside the −40..75 band of every row.
    EXPECT_EQ(BHitBug(BugAt(1, 40, 151, 1)), 0) << "below the top row";
    EXPECT_EQ(BHitBug(BugAt(1, 40, 184, 1)), 0) << "above the middle row";
    EXPECT_EQ(BHitBug(BugAt(1, 40, 451, 1)), 0) << "below the bottom row";
    EXPECT_EQ(BHitBug(BugAt(1, 40, 480, 1)), 0);
}

TEST_F(BoulderHitTest, PlayerSlotIsAnsweredLikeAnyOther)
{
    // Slot 0 is handled like any bug: the middle row closing around 320 gives 10, and its left
    // face at 75 gives 3.
    SetRow(1, 300, 345, 1);
    Place(0, kPlayer, 320, 240);
    EXPECT_EQ(BHitBug(0), 10);
    SetRow(1, 0, kJawRestRight, 0);
    Place(0, kPlayer, 75, 240);
    EXPECT_EQ(BHitBug(0), 3);
}

TEST_F(BoulderHitTest, EveryUnusedSlotAnswersZero)
{
    SetRow(0, 300, 345, -1);
    // Each slot from 1 up gets a 35 by 40 sprite between the opening top row's jaws, where a
    // living or dead bug would be crushed. With only its sprite set, each still answers 0.
    for (int slot = 1; slot < maxbugs; ++slot) {
        Bug[slot].sprite.SetPosition(320, 90); // where an earlier bug was drawn
        Bug[slot].sprite.width = 35;
        Bug[slot].sprite.height = 40;
        ASSERT_EQ(BHitBug(slot), 0) << "slot " << slot;
    }
}

// Two rows moved level with each other, so that one bug touches jaws of both:
// the order of the tests decides.
TEST_F(BoulderHitTest, CrushTestsOfAllRowsComeBeforeAnySingleJaw)
{
    // The sprite at (75, 80) first answers 1, for the top row's left face.
    const int slot = BugAt(2, 75, 80, 1); // on the top row's left face
    ASSERT_EQ(BHitBug(slot), 1);
    Boulder& bottom = BoulderSet2;
    bottom.left.SetPosition(0, 75);
    bottom.right.SetPosition(110, 75); // on the bug's right edge
    // The bottom jaws at 0 and 110 both reach the bug (0 + 75 = 75 and 75 + 35 = 110). So the
    // bottom row's crush, 10, outranks the top row's single jaw, 1, even though the top row comes
    // first.
    EXPECT_EQ(BHitBug(slot), 10);
}

TEST_F(BoulderHitTest, SingleJawTestsRunTopLeftToBottomRight)
{
    // Each row's jaws are set so that exactly one touches the bug: the top right, the middle left
    // and the bottom left, with the others parked at −500.
    const int slot = BugAt(2, 75, 80, 1);
    BoulderSet0.left.SetPosition(-500, 75);
    BoulderSet0.right.SetPosition(110, 75); // top right: 2
    BoulderSet1.left.SetPosition(0, 75);    // middle left: 3
    BoulderSet1.right.SetPosition(-500, 75);
    BoulderSet2.left.SetPosition(0, 75); // bottom left: 5
    BoulderSet2.right.SetPosition(-500, 75);
    EXPECT_EQ(BHitBug(slot), 2);
    // Opening turns off a row's single jaws, so each state −1 uncovers the next row's answer until
    // none is left.
    BoulderSet0.state = -1;
    EXPECT_EQ(BHitBug(slot), 3);
    BoulderSet1.state = -1;
    EXPECT_EQ(BHitBug(slot), 5);
    BoulderSet2.state = -1;
    EXPECT_EQ(BHitBug(slot), 0);
}

} // namespace
