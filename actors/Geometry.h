#ifndef ROCKJAW_ACTORS_GEOMETRY_H
#define ROCKJAW_ACTORS_GEOMETRY_H

// The field and the sizes of what moves on it, in pixels: shared by the
// actors, the rules, start-up's picture checks and the tests.
const int kFieldWidth = 720;
const int kFieldHeight = 540;

const int kJawSize = 75; // a boulder jaw is square
const int kJawRestLeft = 0;
const int kJawRestRight = kFieldWidth - kJawSize; // 645: ends at the field's right edge
const int kRowTop[3] = {75, 225, 375};            // the rows' y, top to bottom (Q, A, Z)

const int kBugWidth = 35;
const int kBugHeight = 40;
const int kBugLastColumn = 3; // a living bug's sheet has columns 0 … 3

const int kTitleX = 75; // the title picture's top-left corner
const int kTitleY = 100;

#endif
