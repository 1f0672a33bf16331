#ifndef ROCKJAW_SCENES_ACTORS_H
#define ROCKJAW_SCENES_ACTORS_H

#include <vector>

#include "actors/Geometry.h"
#include "game/MainFile.h"

// Bug types, as the game uses them.
const int kPlayer = -1, kCrawler = 0, kChaser = 1, kPatroller = 2;

// The picture the game gives a living bug of the type.
SDL_Surface* PictureOf(int type);

// A living bug of the type standing still at (x, y) in the slot, its sprite
// placed there; NumBug is raised to cover the slot.
class Bug& Place(int slot, int type, int x, int y);

// Where a row's left jaw is drawn by the updates of one closing from 0:
// n(n-1)/2 on the n-th update, for the 24 updates before the meeting at 300.
std::vector<int> ClosingDraws();

// Where a row's left jaw is drawn from its meeting update on, when `delay`
// holds d as that update begins: 300 on 16 - d updates, then 16 moves of 1, 2,
// 3, 4 and 5 pixels outwards and 11 of 6, down to the update that comes to rest.
std::vector<int> LeftJawDrawsFromTheMeeting(int d);

#endif
