#include "support/Draws.h"

#include <cstdlib>

Draws Peek(unsigned seed)
{
    std::srand(seed);
    Draws draws;
    draws.first = std::rand();
    draws.second = std::rand();
    std::srand(seed);
    return draws;
}

unsigned SeedWhere(const std::function<bool(const Draws&)>& wanted)
{
    for (unsigned seed = 1;; ++seed)
        if (wanted(Peek(seed)))
            return seed;
}
