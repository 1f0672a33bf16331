// The bug spawners: what CreateA, CreateB and CreateC put into slot
// NumBug, from which of the generator's draws, and that a full table stays unwritten.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "fixtures/Actors.h"
#include "game/Random.h"
#include "support/Draws.h"
#include "support/TestWorld.h"

namespace {

// A seed counts as top when its generator's first draw is odd; the spawners then put the bug at y
// -50, as TwoCallsFillNeighbouringSlotsFromFourDrawsInOrder checks with draw[0] % 2.
bool Top(const Draws& d)
{
    return d.first % 2 == 1;
}

// An even first draw puts the new bug at the bottom, y 550.
bool Bottom(const Draws& d)
{
    return d.first % 2 == 0;
}

// The enum's values 0, 1 and 2 double as indexes into "ABC" when naming the full-table cases, so
// this order must match CreateA, CreateB and CreateC.
enum Kind { Crawler, Chaser, Patroller };

// Calls one spawner with the picture that kind uses, so the parameterised tests can run the same
// checks over all three.
void Spawn(Kind kind)
{
    switch (kind) {
    case Crawler:
        CreateA(BitBug00);
        break;
    case Chaser:
        CreateB(BitBug01);
        break;
    default:
        CreateC(BitBug02);
        break;
    }
}

// With slot 0 taken and NumBug at 1, the first spawned bug lands in Bug[1] unless a test moves
// NumBug.
class SpawnerTest : public WorldTest {
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        Bug[0].Create(BitBug03, 320, 200, 0); // the player holds slot 0
        // A type of -1 is none of the 0, 1 or 2 the spawners write, so the player slot cannot pass
        // for a spawned bug.
        Bug[0].type = -1;
        NumBug = 1;
    }
};

// Expected results for one spawner and one side: type, y, dy and sprite layer, and whether the
// spawner sets patrolRight to 1.
struct SpawnCase {
    const char* name;
    Kind kind;
    bool top;
    int type, y, dy, layer;
    bool setsPatrolRight;
};

class SpawnerFieldsTest : public SpawnerTest, public ::testing::WithParamInterface<SpawnCase> {};

TEST_P(SpawnerFieldsTest, FillsSlotNumBugFromTheTwoDraws)
{
    const SpawnCase& c = GetParam();
    // NumBug at 5 makes the spawner write Bug[5], with free slots on both sides to show that
    // nothing else is touched.
    NumBug = 5;
    class Bug& slot = Bug[5];
    // Fields a spawner must not write keep these marks; a new patroller heads
    // right whatever its slot held before.
    slot.dx = 0;
    // A chaser's dy is expected to be 0 because CreateB leaves it unwritten, so its mark must
    // already be 0; for the others 99 shows whether dy was written.
    slot.dy = c.kind == Chaser ? 0 : 99;
    // A patroller's slot starts at 0 so the 1 the spawner writes shows; the other kinds must leave
    // the 7 in place.
    slot.patrolRight = c.kind == Patroller ? 0 : 7;
    slot.type = 9;
    // Peek reads the draws of the found seed ahead, and SeedRandom then restarts the generator
    // there, so the spawner's own two draws are the ones in draws.
    const unsigned seed = SeedWhere(c.top ? Top : Bottom);
    const Draws draws = Peek(seed);
    SeedRandom(seed);
    Spawn(c.kind);

    EXPECT_EQ(NumBug, 6);
    EXPECT_EQ(slot.state, 1);
    EXPECT_EQ(slot.type, c.type);
    // The second draw sets x within 100..619: a remainder of 519 gives 619, a remainder of 0 gives
    // 100.
    EXPECT_EQ(slot.x, draws.second % 520 + 100);
    EXPECT_EQ(slot.y, c.y);
    EXPECT_EQ(slot.dx, 0);
    EXPECT_EQ(slot.dy, c.dy);
    EXPECT_EQ(slot.sprite.layer, c.layer);
    EXPECT_EQ(slot.patrolRight, c.setsPatrolRight ? 1 : 7);
    EXPECT_EQ(slot.image, PictureOf(c.kind));
    EXPECT_EQ(slot.sprite.image, PictureOf(c.kind));
    EXPECT_EQ(slot.sprite.frames, 3);
    EXPECT_EQ(slot.sprite.animate, 1);
    EXPECT_EQ(slot.sprite.delayReset, 2);
    EXPECT_EQ(Bug[6].state, 0) << "the next slot stays free";
    EXPECT_EQ(Bug[4].state, 0);
    // Counts the spawner's draws: the next draw after it must equal the third draw from the same
    // seed, which an extra or a missing draw would shift.
    const int next = DrawRandom();
    SeedRandom(seed);
    DrawRandom();
    DrawRandom();
    EXPECT_EQ(next, DrawRandom()) << "exactly two draws";
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Kinds, SpawnerFieldsTest,
    ::testing::Values(SpawnCase{"A_Top", Crawler, true, 0, -50, 3, 1, false},
                      SpawnCase{"A_Bottom", Crawler, false, 0, 550, -3, 0, false},
                      SpawnCase{"B_Top", Chaser, true, 1, -50, 0, 0, false},
                      SpawnCase{"B_Bottom", Chaser, false, 1, 550, 0, 0, false},
                      SpawnCase{"C_Top", Patroller, true, 2, -50, 1, 0, true},
                      SpawnCase{"C_Bottom", Patroller, false, 2, 550, -1, 0, true}),
    [](const ::testing::TestParamInfo<SpawnCase>& info) { return info.param.name; });
// clang-format on

TEST_F(SpawnerTest, KindBLeavesDyUnwritten)
{
    // CreateB must leave dy as it finds it, here the 42 in Bug[1], the slot NumBug points at.
    Bug[1].dy = 42;
    SeedRandom(SeedWhere(Top));
    CreateB(BitBug01);
    EXPECT_EQ(Bug[1].dy, 42);
}

struct XCase {
    const char* name;
    // Each case fixes the second draw's remainder and the x that must follow, x being that
    // remainder plus 100.
    int remainder; // second draw modulo 520
    int x;
};

class SpawnerXTest : public SpawnerTest, public ::testing::WithParamInterface<XCase> {};

TEST_P(SpawnerXTest, XIsTheSecondDrawModulo520Plus100)
{
    // NumBug goes back to 1 for each kind so every spawn writes Bug[1], where the check reads it.
    for (Kind kind : {Crawler, Chaser, Patroller}) {
        NumBug = 1;
        // SeedWhere finds a seed whose second draw leaves the case's remainder, whatever the first
        // draw is.
        SeedRandom(
            SeedWhere([&](const Draws& d) { return d.second % 520 == GetParam().remainder; }));
        Spawn(kind);
        EXPECT_EQ(Bug[1].x, GetParam().x) << "kind " << kind;
    }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Edges, SpawnerXTest,
                         ::testing::Values(XCase{"Remainder519Gives619", 519, 619},
                                           XCase{"Remainder0Gives100", 0, 100},
                                           XCase{"Remainder480Gives580", 480, 580}),
                         [](const ::testing::TestParamInfo<XCase>& info) {
                             return info.param.name;
                         });
// clang-format on

TEST_F(SpawnerTest, TwoCallsFillNeighbouringSlotsFromFourDrawsInOrder)
{
    // Four draws from seed 12345: CreateA takes draws 0 (side) and 1 (x), CreateC then takes draws
    // 2 and 3, in that order.
    const unsigned seed = 12345;
    SeedRandom(seed);
    int draw[4];
    for (int& d : draw)
        d = DrawRandom();
    SeedRandom(seed);
    CreateA(BitBug00);
    CreateC(BitBug02);
    EXPECT_EQ(NumBug, 3);
    EXPECT_EQ(Bug[1].type, 0);
    EXPECT_EQ(Bug[1].y, draw[0] % 2 ? -50 : 550);
    EXPECT_EQ(Bug[1].x, draw[1] % 520 + 100);
    EXPECT_EQ(Bug[2].type, 2);
    EXPECT_EQ(Bug[2].y, draw[2] % 2 ? -50 : 550);
    // A patroller's dy follows the side it starts on: 1 from the top, -1 from the bottom.
    EXPECT_EQ(Bug[2].dy, draw[2] % 2 ? 1 : -1);
    EXPECT_EQ(Bug[2].x, draw[3] % 520 + 100);
    EXPECT_EQ(Bug[3].state, 0);
}

TEST_F(SpawnerTest, LastFreeSlotIsFilled)
{
    // NumBug at maxbugs - 1 leaves exactly one free slot; the 90 and slot 89 expected below make
    // maxbugs 90.
    NumBug = maxbugs - 1;
    SeedRandom(7);
    CreateC(BitBug02);
    EXPECT_EQ(NumBug, 90);
    EXPECT_EQ(Bug[89].state, 1);
    EXPECT_EQ(Bug[89].type, 2);
}

class SpawnerFullTableTest : public SpawnerTest, public ::testing::WithParamInterface<Kind> {};

// Our choice: the spawners themselves make no bug when the table
// is full, so no caller can make one write past slot 89.
TEST_P(SpawnerFullTableTest, NoFreeSlotWritesNothing)
{
    // Slots 1 to 89 get crawlers, so with the player in slot 0 every slot is taken.
    for (int slot = 1; slot < maxbugs; ++slot) {
        Bug[slot].Create(BitBug00, 100 + slot, 300, 0);
        Bug[slot].type = 0;
        Bug[slot].dy = -3;
    }
    NumBug = maxbugs;
    std::vector<unsigned char> before(sizeof Bug);
    // The whole table is copied byte for byte so the comparison after the spawn catches a write to
    // any field of any slot; the void* casts let memcpy and memcmp take the class array.
    std::memcpy(before.data(), static_cast<void*>(Bug), sizeof Bug);
    SeedRandom(3);
    Spawn(GetParam());
    EXPECT_EQ(NumBug, maxbugs);
    EXPECT_EQ(std::memcmp(before.data(), static_cast<void*>(Bug), sizeof Bug), 0);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Kinds, SpawnerFullTableTest, ::testing::Values(Crawler, Chaser, Patroller),
                         [](const ::testing::TestParamInfo<Kind>& info) {
                             // Indexing "ABC" with the enum turns Crawler, Chaser and Patroller
                             // into KindA, KindB and KindC.
                             return std::string("Kind") + "ABC"[info.param];
                         });
// clang-format on

struct FirstDrawCase {
    const char* name;
    Kind kind;
    bool top;
    // drawnX and drawnY are where the first Update puts the sprite, dy the bug's speed after it.
    int remainder; // of the second draw, so x = remainder + 100
    int drawnX, drawnY, dy;
};

class SpawnerFirstDrawTest : public SpawnerTest,
                             public ::testing::WithParamInterface<FirstDrawCase> {};

// Where a new bug is first drawn follows from Bug::Update's bounds.
TEST_P(SpawnerFirstDrawTest, FirstUpdatePlacesTheNewBug)
{
    const FirstDrawCase& c = GetParam();
    SeedRandom(SeedWhere([&](const Draws& d) {
        return (c.top ? Top(d) : Bottom(d)) && d.second % 520 == c.remainder;
    }));
    Spawn(c.kind);
    // The cases show what the first Update does: a top crawler at -50 with dy 3 is drawn at -47
    // and a top patroller at -49; a chaser is held within 0..500 down and at most 610 across
    // (remainder 515 gives x 615, drawn at 610); a bottom crawler or patroller starting at 550 is
    // drawn at y 0 and keeps moving up.
    Bug[1].Update(Engine());
    EXPECT_EQ(Bug[1].sprite.x, c.drawnX);
    EXPECT_EQ(Bug[1].sprite.y, c.drawnY);
    EXPECT_EQ(Bug[1].dy, c.dy) << "still moving the same way";
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Kinds, SpawnerFirstDrawTest,
    ::testing::Values(FirstDrawCase{"B_TopDrawnAt0", Chaser, true, 200, 300, 0, 0},
                      FirstDrawCase{"B_BottomDrawnAt500", Chaser, false, 200, 300, 500, 0},
                      FirstDrawCase{"B_RightOf610DrawnAt610", Chaser, true, 515, 610, 0, 0},
                      FirstDrawCase{"A_BottomShowsAtTheTopMovingUp", Crawler, false, 200, 300, 0, -3},
                      FirstDrawCase{"A_TopAboveTheField", Crawler, true, 200, 300, -47, 3},
                      FirstDrawCase{"C_BottomShowsAtTheTopMovingUp", Patroller, false, 200, 300, 0, -1},
                      FirstDrawCase{"C_TopAboveTheField", Patroller, true, 200, 300, -49, 1}),
    [](const ::testing::TestParamInfo<FirstDrawCase>& info) { return info.param.name; });
// clang-format on

} // namespace
