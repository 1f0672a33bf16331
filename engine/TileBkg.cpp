#include <algorithm>
#include <cstring>

#include "engine/FillInCache.h"
#include "engine/GameEngine.h"

// Abutting copies of an opaque tile hide whatever lies beneath them, so their
// whole tiling is composed once as the display will hold it and then drawn as
// one blit, or as one fill when it is all one colour. Every other tile is
// drawn copy by copy.

static bool HasPixel(const SDL_Surface* surface, Uint32 value)
{
    for (int y = 0; y < surface->h; ++y)
        for (int x = 0; x < surface->w; ++x)
            if (ReadPixel(surface, x, y) == value)
                return true;
    return false;
}

// Nothing of it is blended or see-through, and the display has no palette
// that could map two colours to one.
static bool IsOpaque(const SDL_Surface* tile, const SDL_Surface* display)
{
    return !(tile->flags & SDL_SRCALPHA) && !display->format->palette &&
           !HasPixel(tile, Magenta(tile));
}

static bool IsOneColour(const SDL_Surface* tile)
{
    const Uint32 first = ReadPixel(tile, 0, 0);
    for (int y = 0; y < tile->h; ++y)
        for (int x = 0; x < tile->w; ++x)
            if (ReadPixel(tile, x, y) != first)
                return false;
    return true;
}

static bool SameFormat(const SDL_PixelFormat* a, const SDL_PixelFormat* b)
{
    return a->BitsPerPixel == b->BitsPerPixel && a->Rmask == b->Rmask && a->Gmask == b->Gmask &&
           a->Bmask == b->Bmask && a->Amask == b->Amask;
}

static bool SamePixels(const SDL_Surface* a, const SDL_Surface* b)
{
    if (a->w != b->w || a->h != b->h || !SameFormat(a->format, b->format))
        return false;
    const size_t rowBytes = a->w * a->format->BytesPerPixel;
    for (int y = 0; y < a->h; ++y)
        if (std::memcmp(static_cast<const Uint8*>(a->pixels) + y * a->pitch,
                        static_cast<const Uint8*>(b->pixels) + y * b->pitch, rowBytes) != 0)
            return false;
    return true;
}

static SDL_Surface* BlankLike(const SDL_PixelFormat* f, int w, int h)
{
    return SDL_CreateRGBSurface(SDL_SWSURFACE, w, h, f->BitsPerPixel, f->Rmask, f->Gmask, f->Bmask,
                                f->Amask);
}

static void CopyWhole(SDL_Surface* from, SDL_Surface* to, int x, int y)
{
    SDL_Rect at = {static_cast<Sint16>(x), static_cast<Sint16>(y), 0, 0};
    SDL_UpperBlit(from, nullptr, to, &at);
}

static void Forget(TiledArea& tiled)
{
    SDL_FreeSurface(tiled.picture);
    SDL_FreeSurface(tiled.tileCopy);
    tiled = TiledArea();
}

// The copies stand at x = tileW × i and y = tileH × j − 1 for i = 0 … columns
// and j = 0 … rows; the part of them the display can show.
static SDL_Rect CopiesOnDisplay(const SDL_Surface* tile, int columns, int rows,
                                const SDL_Surface* display)
{
    const int w = std::min(tile->w * (columns + 1), display->w);
    const int h = std::min(tile->h * (rows + 1), display->h + 1);
    return {0, -1, static_cast<Uint16>(w), static_cast<Uint16>(h)};
}

static bool StillFits(const TiledArea& tiled, const SDL_Surface* tile, const SDL_Surface* display,
                      const SDL_Rect& span)
{
    return tiled.picture && tiled.display == display &&
           SameFormat(tiled.picture->format, display->format) && tiled.picture->w == span.w &&
           tiled.picture->h == span.h && SamePixels(tile, tiled.tileCopy);
}

// The copies drawn onto a blank surface of the display's format, so that
// drawing it gives what every copy's own draw gives.
static void Compose(TiledArea& tiled, SDL_Surface* tile, SDL_Surface* display, const SDL_Rect& span)
{
    Forget(tiled);
    tiled.picture = BlankLike(display->format, span.w, span.h);
    tiled.tileCopy = BlankLike(tile->format, tile->w, tile->h);
    if (!tiled.picture || !tiled.tileCopy) {
        Forget(tiled);
        return;
    }
    CopyWhole(tile, tiled.tileCopy, 0, 0);
    for (int y = 0; y < span.h; y += tile->h)
        for (int x = 0; x < span.w; x += tile->w)
            CopyWhole(tile, tiled.picture, x, y);
    tiled.display = display;
    tiled.oneColour = IsOneColour(tile);
}

void GameEngine::TileBkg(SDL_Surface* tile, int tileW, int tileH, int areaW, int areaH)
{
    if (!tile || !screen || tileW == 0 || tileH == 0)
        return;
    const int columns = areaW / tileW;
    const int rows = areaH / tileH;
    SetColorKey(tile, Magenta(tile)); // as every copy's own draw leaves it
    const bool abutting = tileW == tile->w && tileH == tile->h && columns >= 0 && rows >= 0;
    if (!abutting || !IsOpaque(tile, screen)) {
        for (int i = 0; i <= columns; ++i)
            for (int j = 0; j <= rows; ++j)
                DrawImage(tile, tileW * i, tileH * j - 1, 0);
        return;
    }
    SDL_Rect span = CopiesOnDisplay(tile, columns, rows, screen);
    if (!StillFits(tiled, tile, screen, span))
        Compose(tiled, tile, screen, span);
    if (!tiled.picture)
        return;
    if (tiled.oneColour)
        FillInCache(screen, span, ReadPixel(tiled.picture, 0, 0));
    else
        CopyWhole(tiled.picture, screen, span.x, span.y);
}
