#ifndef ROCKJAW_TESTS_DRAWS_H
#define ROCKJAW_TESTS_DRAWS_H

#include <functional>

// The two draws from the rules' generator that a spawner makes.
struct Draws {
    int first;  // the side: odd top, even bottom
    int second; // the position
};

// What the generator gives after SeedRandom(seed); leaves it seeded with it.
Draws Peek(unsigned seed);

// The first seed whose two draws pass the test; the generator is left seeded
// with it.
unsigned SeedWhere(const std::function<bool(const Draws&)>& wanted);

#endif
