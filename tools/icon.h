#ifndef ROCKJAW_TOOLS_ICON_H
#define ROCKJAW_TOOLS_ICON_H

#include <cstdint>
#include <string>

#include "image.h"

// The desktop icon: a pair of the game's jaws closing on a chaser, on a
// rounded tile of the field's ground, magenta around. Drawn once large, then
// averaged down to each size, so small sizes stay smooth.
Image renderIcon(std::uint64_t boulderSeed);

// Writes the icon averaged down to `size` × `size` pixels as an RGBA PNG,
// magenta see-through; false on failure.
bool writeIconPng(const std::string& path, const Image& icon, int size);

#endif
