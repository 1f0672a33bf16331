#include "game/MainFile.h"
#include "game/Random.h"

// Each spawner draws twice from the rules' generator: the side first, then the position.
// The top side (odd draw) enters above the field, the bottom side below it.
static const int kEnterTopY = -50;
static const int kEnterBottomY = 550;
static const int kEnterLeftmostX = 100;
static const int kEnterSpanX = 520;
static int DrawSideIsTop()
{
    return DrawRandom() % 2 == 1;
}

static int DrawX()
{
    return DrawRandom() % kEnterSpanX + kEnterLeftmostX;
}

// A two-bug spawn step may start with one slot left; its second bug is then
// not made, so the table is never written past its end.
static bool SlotFree()
{
    return NumBug < maxbugs;
}

static void FinishSpawn(int type)
{
    Bug[NumBug].type = type;
    NumBug += 1;
}

void CreateA(SDL_Surface* picture)
{
    if (!SlotFree())
        return;
    const int top = DrawSideIsTop();
    Bug[NumBug].dy = top ? 3 : -3;
    const int layer = top ? 1 : 0; // the sheet's second row heads down
    const int x = DrawX();
    Bug[NumBug].Create(picture, x, top ? kEnterTopY : kEnterBottomY, layer);
    FinishSpawn(0);
}

void CreateB(SDL_Surface* picture)
{
    if (!SlotFree())
        return;
    const int top = DrawSideIsTop();
    const int x = DrawX();
    Bug[NumBug].Create(picture, x, top ? kEnterTopY : kEnterBottomY, 0);
    FinishSpawn(1);
}

void CreateC(SDL_Surface* picture)
{
    if (!SlotFree())
        return;
    const int top = DrawSideIsTop();
    Bug[NumBug].dy = top ? 1 : -1;
    const int x = DrawX();
    Bug[NumBug].Create(picture, x, top ? kEnterTopY : kEnterBottomY, 0);
    Bug[NumBug].patrolRight = 1;
    FinishSpawn(2);
}
