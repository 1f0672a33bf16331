/*
 * Reads the two draws a seed yields, then reseeds so the game's next two draws repeat them.
 */
#include "support/Draws.h"

#include "game/Random.h"

Draws Peek(unsigned seed)
{
    SeedRandom(seed);
    Draws draws;
    draws.first = DrawRandom();
    draws.second = DrawRandom();
    SeedRandom(seed);
    return draws;
}

unsigned SeedWhere(const std::function<bool(const Draws&)>& wanted)
{
    // There is no upper bound: if no seed passes, this never returns.
    for (unsigned seed = 1;; ++seed)
        if (wanted(Peek(seed)))
            return seed;
}
