#ifndef ROCKJAW_TOOLS_ICON_H
#define ROCKJAW_TOOLS_ICON_H

#include <cstdint>
#include <string>

// The desktop icon: a pair of the game's jaws closing on a chaser, on a
// rounded tile of the field's ground. Drawn once large, then averaged down to
// each size, so small sizes stay smooth.
constexpr int kIconSizes[] = {48, 64, 128, 256};

// Writes the icon of `size` × `size` pixels as an RGBA PNG; false on failure.
bool writeIconPng(const std::string& path, int size, std::uint64_t boulderSeed);

#endif
