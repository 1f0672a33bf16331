#ifndef ROCKJAW_TOOLS_GROUND_H
#define ROCKJAW_TOOLS_GROUND_H

#include "actors/Geometry.h"
#include "image.h"

// The playing field: soil, moss, pebbles and grass, with the three rows worn
// into dark tracks and a slate plaque behind the score at the top right.
Image renderGround();

#endif
