#include "actors/Bug.h"

#include "actors/Geometry.h"
#include "game/MainFile.h"

Bug::Bug() : state(0), x(200), y(200), dx(0), dy(0) {}

void Bug::Create(SDL_Surface* surface, int startX, int startY, int layer)
{
    image = surface;
    sprite.LoadImageA(image, kBugWidth, kBugHeight, kBugLastColumn);
    sprite.SetAnimation(2);
    sprite.SetAnimationOn();
    x = startX;
    y = startY;
    sprite.layer = layer;
    state = 1;
}

// The dead pictures were loaded once at start-up: the dead player is killed
// again by every enemy touching it, every frame, so nothing is taken per call.
void Bug::Kill()
{
    image = type == -1 ? BitDeadPlayer : BitDead;
    sprite.LoadImageA(image, kBugWidth, kBugHeight, 0);
    sprite.frame = 0;
    sprite.layer = 0;
    sprite.SetAnimationOff();
    state = -1;
}

static const int kLowestY = kFieldHeight - kBugHeight; // the box ends at the bottom edge
static const int kWrapAboveY = -51;                    // above where new bugs enter

// Off the bottom edge comes back at the top; well past the top (where the
// spawners' bugs enter), back near the bottom.
static void WrapVertically(int& y)
{
    if (y + kBugHeight > kFieldHeight)
        y = 0;
    if (y < kWrapAboveY)
        y = kLowestY;
}

// Keeps the bug's box between the resting jaws and inside the field.
static void ClampToField(int& x, int& y)
{
    if (y + kBugHeight > kFieldHeight)
        y = kLowestY;
    if (y < 0)
        y = 0;
    if (x <= kJawRestLeft + kJawSize - 1)
        x = kJawRestLeft + kJawSize;
    if (x + kBugWidth > kJawRestRight)
        x = kJawRestRight - kBugWidth;
}

void Bug::Update(GameEngine* engine)
{
    if (state == 1) {
        x += dx;
        y += dy;
        if (type == 0 || type == 2)
            WrapVertically(y);
        if (type == 1 || type == -1)
            ClampToField(x, y);
    }
    sprite.SetPosition(x, y);
    sprite.Update(engine);
}
