/*
 * Sets up bugs in their slots and works out, update by update, where a row's left jaw is drawn
 * while closing and reopening.
 */
#include "scenes/Actors.h"

SDL_Surface* PictureOf(int type)
{
    switch (type) {
    case kPlayer:
        return BitBug03;
    case kCrawler:
        return BitBug00;
    case kChaser:
        return BitBug01;
    default:
        return BitBug02;
    }
}

class Bug& Place(int slot, int type, int x, int y)
{
    class Bug& bug = Bug[slot];
    bug.Create(PictureOf(type), x, y, 0);
    bug.type = type;
    bug.dx = 0;
    bug.dy = 0;
    bug.sprite.SetPosition(x, y);
    if (NumBug <= slot)
        NumBug = slot + 1;
    return bug;
}

std::vector<int> ClosingDraws()
{
    std::vector<int> draws;
    // With n from 1 to 24, the draws are 0, 1, 3, 6 and so on up to 276.
    for (int n = 1; n <= 24; ++n)
        draws.push_back(n * (n - 1) / 2);
    return draws;
}

std::vector<int> LeftJawDrawsFromTheMeeting(int d)
{
    // With d = 4, twelve draws stay at 300. The 80 moves then reach 300 - 240 = 60, and the eleven
    // last draws end at -6.
    std::vector<int> draws(16 - d, 300);
    int x = 300;
    for (int speed = 1; speed <= 5; ++speed)
        for (int move = 0; move < 16; ++move)
            draws.push_back(x -= speed);
    for (int move = 0; move < 11; ++move)
        draws.push_back(x -= 6);
    return draws;
}
