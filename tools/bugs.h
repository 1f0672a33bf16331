#ifndef ROCKJAW_TOOLS_BUGS_H
#define ROCKJAW_TOOLS_BUGS_H

#include "actors/Geometry.h"
#include "image.h"

// One bug fills a kBugWidth × kBugHeight cell; a sheet holds the steps of its
// walk side by side, one a column.
constexpr int kWalkSteps = kBugLastColumn + 1;

enum class BugKind {
    Crawler,   // type 0: a plain green beetle
    Chaser,    // type 1: red, with pincers
    Patroller, // type 2: long, wasp-striped
    Player,    // cyan, with a white heart and big eyes
};

enum class Heading { Up, Down };

Image renderBug(BugKind kind, int step, Heading heading);
// Row 0 heading up, then row 1 heading down when asked for.
Image renderBugSheet(BugKind kind, bool withHeadingDown);

#endif
