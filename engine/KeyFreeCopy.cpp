// Speed-up: the playing background (720 × 540, no magenta in it) is drawn
// keyed magenta every frame, and SDL's keyed copy tests every pixel. A
// picture without a magenta pixel is copied row by row instead, writing what
// SDL writes. Processor time on the two-core build machine: rockjaw_bench's
// Part/PlayingBackground 157 -> 116 us and Frame/Playing/FullTable 255 ->
// 206 us; --timedemo of bench/three-minutes.rjr 7.06 -> 6.87 s and 7.44 ->
// 7.10 s (SDL_Flip is three quarters of that loop). SDL's own unkeyed copy
// is quicker alone (83 us) but writes past the cache, and the whole frame
// then cost 342 us.
#include "engine/KeyFreeCopy.h"

#include <algorithm>
#include <set>

#include "engine/GameEngine.h"

// A noted picture keeps a reference of ours, so it is never freed and its
// address never names another picture.
static std::set<const SDL_Surface*>& KeyFreePictures()
{
    static std::set<const SDL_Surface*> pictures;
    return pictures;
}

const int kBytesPerPixel = 4;

static bool HoldsColour(const SDL_Surface* picture, Uint32 colour)
{
    for (int y = 0; y < picture->h; ++y)
        for (int x = 0; x < picture->w; ++x)
            if (ReadPixel(picture, x, y) == colour)
                return true;
    return false;
}

static bool SameLayout(const SDL_PixelFormat* a, const SDL_PixelFormat* b)
{
    return a->BytesPerPixel == kBytesPerPixel && b->BytesPerPixel == kBytesPerPixel &&
           a->Rmask == b->Rmask && a->Gmask == b->Gmask && a->Bmask == b->Bmask && a->Amask == 0 &&
           b->Amask == 0;
}

void NoteKeyFree(SDL_Surface* picture)
{
    if (picture->format->BytesPerPixel != kBytesPerPixel || picture->format->Amask != 0 ||
        HoldsColour(picture, Magenta(picture)))
        return;
    ++picture->refcount;
    KeyFreePictures().insert(picture);
}

bool CopyKeyFree(SDL_Surface* picture, SDL_Surface* screen, int x, int y)
{
    if (KeyFreePictures().count(picture) == 0 || SDL_MUSTLOCK(screen) ||
        !SameLayout(picture->format, screen->format))
        return false;
    const SDL_Rect& clip = screen->clip_rect;
    const int left = std::max<int>(x, clip.x);
    const int top = std::max<int>(y, clip.y);
    const int right = std::min<int>(x + picture->w, clip.x + clip.w);
    const int bottom = std::min<int>(y + picture->h, clip.y + clip.h);
    if (right <= left)
        return true;
    // SDL's keyed copy writes the colour alone: the unused top byte becomes 0.
    const Uint32 colour = screen->format->Rmask | screen->format->Gmask | screen->format->Bmask;
    const int width = right - left;
    for (int row = top; row < bottom; ++row) {
        Uint32* to =
            reinterpret_cast<Uint32*>(static_cast<Uint8*>(screen->pixels) + row * screen->pitch) +
            left;
        const Uint32* from =
            reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(picture->pixels) +
                                            (row - y) * picture->pitch) +
            (left - x);
        for (int i = 0; i < width; ++i)
            to[i] = from[i] & colour;
    }
    return true;
}
