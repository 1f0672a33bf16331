// emscripten's SDL 1.2 draws every surface on a browser canvas: it ignores
// colour keys, keeps a surface's pixels in memory only around a lock, and
// blends with the canvas's arithmetic. The game wants SDL 1.2's software
// surfaces, so the browser build draws the way SDL 1.2 does, in memory: these
// functions stand in for emscripten's of the same names, and the canvas only
// receives each finished frame at SDL_Flip (web/Present.cpp). Surfaces are
// still made by emscripten (4 bytes a pixel, R G B A in memory), so the rest
// of its SDL (events, sound, the video mode) works with them unchanged.
// Every pixel stored is opaque, as a window shows it: surfaces start opaque
// black, fills and blends are opaque, pictures are read opaque, and
// emscripten's SDL_MapRGB gives opaque colours, so the canvas can take the
// display's memory as it is. A key and the game's colours match on colour
// alone, so nothing the game sees changes.

#include <SDL.h>
#include <emscripten.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <unordered_map>

#include "web/KeyFree.h"
#include "web/Surfaces.h"

// What SDL 1.2 keeps in a surface and emscripten's surfaces have no room for.
struct SurfaceKeys {
    Uint32 colorKey = 0;
    Uint8 alpha = SDL_ALPHA_OPAQUE;
};
static std::unordered_map<const SDL_Surface*, SurfaceKeys> surfaceKeys;

const Uint32 kColourBits = 0x00FFFFFF; // a key matches on colour, never on alpha
const Uint32 kOpaque = 0xFF000000;

static Uint32* Row(SDL_Surface* surface, int y)
{
    return reinterpret_cast<Uint32*>(static_cast<Uint8*>(surface->pixels) + y * surface->pitch);
}

// The display comes without memory of its own: emscripten draws it on the
// page's canvas directly.
static void GivePixels(SDL_Surface* surface)
{
    if (surface->pixels)
        return;
    surface->pixels = std::malloc(static_cast<size_t>(surface->h) * surface->pitch);
    for (int y = 0; y < surface->h; ++y)
        std::fill_n(Row(surface, y), surface->w, kOpaque);
}

extern "C" SDL_Surface* SDL_CreateRGBSurface(Uint32 flags, int width, int height, int depth,
                                             Uint32 rmask, Uint32 gmask, Uint32 bmask, Uint32 amask)
{
    (void)depth; // emscripten's surfaces all hold 32 bits a pixel
    const uintptr_t made = EM_ASM_INT(
        { return SDL.makeSurface($0, $1, $2, false, 'CreateRGBSurface', $3, $4, $5, $6); }, width,
        height, flags & ~SDL_HWSURFACE, rmask, gmask, bmask, amask);
    SDL_Surface* surface = reinterpret_cast<SDL_Surface*>(made);
    // SDL clears a new surface (to black) and clips to its own size.
    for (int y = 0; y < height; ++y)
        std::fill_n(Row(surface, y), width, kOpaque);
    surface->clip_rect = {0, 0, width, height};
    ForgetKeyScan(surface);
    return surface;
}

extern "C" void SDL_FreeSurface(SDL_Surface* surface)
{
    if (!surface)
        return;
    surfaceKeys.erase(surface);
    ForgetKeyScan(surface);
    EM_ASM({ SDL.freeSurface($0); }, surface);
}

extern "C" int SDL_LockSurface(SDL_Surface* surface)
{
    GivePixels(surface);
    ForgetKeyScan(surface); // its pixels may be written while locked
    return 0;
}

extern "C" void SDL_UnlockSurface(SDL_Surface*) {}

extern "C" int SDL_SetColorKey(SDL_Surface* surface, int flag, Uint32 key)
{
    if (flag & SDL_SRCCOLORKEY) {
        surface->flags |= SDL_SRCCOLORKEY;
        surfaceKeys[surface].colorKey = key;
    } else {
        surface->flags &= ~SDL_SRCCOLORKEY;
    }
    return 0;
}

extern "C" int SDL_SetAlpha(SDL_Surface* surface, Uint32 flag, Uint8 alpha)
{
    if (flag & SDL_SRCALPHA) {
        surface->flags |= SDL_SRCALPHA;
        surfaceKeys[surface].alpha = alpha;
    } else {
        surface->flags &= ~SDL_SRCALPHA;
    }
    return 0;
}

extern "C" SDL_Surface* SDL_ConvertSurface(SDL_Surface* source, SDL_PixelFormat* format,
                                           Uint32 flags)
{
    GivePixels(source);
    SDL_Surface* copy =
        SDL_CreateRGBSurface(flags, source->w, source->h, format->BitsPerPixel, format->Rmask,
                             format->Gmask, format->Bmask, format->Amask);
    for (int y = 0; y < source->h; ++y)
        std::memcpy(Row(copy, y), Row(source, y), static_cast<size_t>(source->w) * 4);
    return copy;
}

static bool Intersect(const SDL_Rect& a, const SDL_Rect& b, SDL_Rect* out)
{
    const int left = std::max<int>(a.x, b.x), top = std::max<int>(a.y, b.y);
    const int right = std::min<int>(a.x + a.w, b.x + b.w);
    const int bottom = std::min<int>(a.y + a.h, b.y + b.h);
    if (right <= left || bottom <= top) {
        *out = {static_cast<Sint16>(left), static_cast<Sint16>(top), 0, 0};
        return false;
    }
    *out = {static_cast<Sint16>(left), static_cast<Sint16>(top), static_cast<Uint16>(right - left),
            static_cast<Uint16>(bottom - top)};
    return true;
}

static SDL_Rect WholeOf(const SDL_Surface* surface)
{
    return {0, 0, static_cast<Uint16>(surface->w), static_cast<Uint16>(surface->h)};
}

// The rectangle, or the whole surface, as far as the clip rectangle reaches.
extern "C" int SDL_FillRect(SDL_Surface* surface, const SDL_Rect* rect, Uint32 colour)
{
    GivePixels(surface);
    ForgetKeyScan(surface);
    SDL_Rect area;
    Intersect(surface->clip_rect, WholeOf(surface), &area);
    if (rect && !Intersect(*rect, area, &area))
        return 0;
    for (int y = area.y; y < area.y + area.h; ++y)
        std::fill_n(Row(surface, y) + area.x, area.w, colour | kOpaque);
    return 0;
}

// SDL's blends at a surface's alpha on 32-bit pixels: its exact half and
// half for 128 (the pause's shade), its general rule for the rest.
static const Uint8 kHalfAlpha = 128;

static Uint32 Blend(Uint32 source, Uint32 target, Uint32 alpha)
{
    if (alpha == kHalfAlpha)
        return kOpaque |
               ((((source & 0xFEFEFE) + (target & 0xFEFEFE)) >> 1) + (source & target & 0x010101));
    Uint32 result = kOpaque;
    for (int shift = 0; shift < 24; shift += 8) {
        const int from = source >> shift & 0xFF, to = target >> shift & 0xFF;
        result |= static_cast<Uint32>((to + (((from - to) * static_cast<int>(alpha)) >> 8)) & 0xFF)
                  << shift;
    }
    return result;
}

static void CopyRows(SDL_Surface* source, const SDL_Rect& from, SDL_Surface* target, int x, int y)
{
    const bool hasKey = source->flags & SDL_SRCCOLORKEY;
    const bool blended = source->flags & SDL_SRCALPHA;
    const SurfaceKeys keys = hasKey || blended ? surfaceKeys[source] : SurfaceKeys();
    const bool keyed = hasKey && !HoldsNoKey(source, keys.colorKey);
    ForgetKeyScan(target);
    for (int row = 0; row < from.h; ++row) {
        const Uint32* in = Row(source, from.y + row) + from.x;
        Uint32* out = Row(target, y + row) + x;
        if (!keyed && !blended) {
            std::memmove(out, in, static_cast<size_t>(from.w) * 4);
            continue;
        }
        for (int column = 0; column < from.w; ++column) {
            const Uint32 pixel = in[column];
            if (keyed && (pixel & kColourBits) == (keys.colorKey & kColourBits))
                continue;
            out[column] = blended ? Blend(pixel, out[column], keys.alpha) : pixel;
        }
    }
}

// SDL 1.2's SDL_UpperBlit: the source rectangle is cut to the source, the
// target rectangle to the target's clip rectangle, and the target rectangle
// holds the part drawn afterwards.
extern "C" int SDL_UpperBlit(SDL_Surface* source, const SDL_Rect* sourceRect, SDL_Surface* target,
                             SDL_Rect* targetRect)
{
    if (!source || !target)
        return -1;
    GivePixels(source);
    GivePixels(target);
    SDL_Rect from = sourceRect ? *sourceRect : WholeOf(source);
    int x = targetRect ? targetRect->x : 0, y = targetRect ? targetRect->y : 0;
    SDL_Rect cut;
    const bool inSource = Intersect(from, WholeOf(source), &cut);
    x += cut.x - from.x;
    y += cut.y - from.y;
    from = cut;
    SDL_Rect clip;
    Intersect(target->clip_rect, WholeOf(target), &clip);
    SDL_Rect to;
    const SDL_Rect wanted = {static_cast<Sint16>(x), static_cast<Sint16>(y), from.w, from.h};
    if (!inSource || !Intersect(wanted, clip, &to)) {
        if (targetRect)
            targetRect->w = targetRect->h = 0;
        return 0;
    }
    from.x += to.x - x;
    from.y += to.y - y;
    from.w = to.w;
    from.h = to.h;
    CopyRows(source, from, target, to.x, to.y);
    if (targetRect)
        *targetRect = to;
    return 0;
}

SDL_Surface* NewPicture(int width, int height)
{
    return SDL_CreateRGBSurface(SDL_SWSURFACE, width, height, 32, 0x000000FF, 0x0000FF00,
                                0x00FF0000, 0);
}

void SetPicturePixel(SDL_Surface* picture, int x, int y, Uint8 r, Uint8 g, Uint8 b)
{
    Row(picture, y)[x] = kOpaque | b << 16 | g << 8 | r;
}
