// The rules' generator against the C library's rand (glibc's, on the
// desktop), number for number: the seeds of every recorded run and of every
// day's challenge play the bugs they played before it was the rules' own.
#include <gtest/gtest.h>

#include <cstdlib>

#include "game/Random.h"

namespace {

// Past the 34 words of state, so that every word has been fed back.
const int kNumbers = 100;

// Whether the generator parts from glibc's after this seed, and at which
// number.
bool PartsFromGlibc(unsigned seed, int* where)
{
    std::srand(seed);
    SeedRandom(seed);
    for (int n = 0; n < kNumbers; ++n)
        if (DrawRandom() != std::rand()) {
            *where = n;
            return true;
        }
    return false;
}

TEST(RulesRandom, DrawsGlibcsNumbersFromEverySeed)
{
    // 0 (taken as 1), the LCG's constants and the edges of the signed and
    // unsigned ranges, where the seed's first word wraps.
    const unsigned kEdges[] = {0u,          1u,          2u,          16807u,      127773u,
                               2147483646u, 2147483647u, 2147483648u, 3000000000u, 4294967295u};
    for (unsigned seed : kEdges) {
        int where = 0;
        EXPECT_FALSE(PartsFromGlibc(seed, &where)) << "seed " << seed << ", number " << where;
    }
    // Seeds spread over the whole range by a multiplier that visits every
    // residue; the clock's seeds and the days' are anywhere in it.
    const unsigned kSpread = 2654435761u;
    for (unsigned n = 0; n < 5000; ++n) {
        const unsigned seed = n * kSpread;
        int where = 0;
        ASSERT_FALSE(PartsFromGlibc(seed, &where)) << "seed " << seed << ", number " << where;
    }
}

TEST(RulesRandom, OthersDrawingFromRandMoveNothing)
{
    SeedRandom(42);
    const int first = DrawRandom();
    SeedRandom(42);
    std::srand(7);
    for (int n = 0; n < 10; ++n)
        std::rand();
    EXPECT_EQ(DrawRandom(), first);
}

} // namespace
