#ifndef ROCKJAW_TOOLS_ROCK_H
#define ROCKJAW_TOOLS_ROCK_H

#include <cstdint>

#include "image.h"

// The game's boulder; the title picture and the icon show the same one.
constexpr std::uint64_t kGameBoulderSeed = 0xB2;

// A lumpy, lit, cracked boulder filling a size × size square, magenta around.
Image renderBoulder(int size, std::uint64_t seed);

#endif
