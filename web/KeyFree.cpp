/*
 * Caches, for each surface, whether any pixel's low 24 bits equal the key's, reading 32-bit rows
 * through the surface's pitch. A cached answer stands until ForgetKeyScan erases it or a different
 * key is asked.
 */
#include "web/KeyFree.h"

#include <unordered_map>

const Uint32 kColourBits = 0x00FFFFFF; // a key matches on colour, never on alpha

struct KeyScan {
    Uint32 key;
    bool holdsNoKey;
};
static std::unordered_map<const SDL_Surface*, KeyScan> scans;

static bool LookThrough(const SDL_Surface* picture, Uint32 key)
{
    for (int y = 0; y < picture->h; ++y) {
        const Uint32* row = reinterpret_cast<const Uint32*>(
            static_cast<const Uint8*>(picture->pixels) + y * picture->pitch);
        for (int x = 0; x < picture->w; ++x)
            if ((row[x] & kColourBits) == (key & kColourBits))
                return false;
    }
    return true;
}

bool HoldsNoKey(SDL_Surface* picture, Uint32 key)
{
    if (picture == SDL_GetVideoSurface())
        return false;
    auto found = scans.find(picture);
    // A new key replaces the entry rather than adding one, so each surface holds a single answer.
    if (found == scans.end() || found->second.key != key)
        found = scans.insert_or_assign(picture, KeyScan{key, LookThrough(picture, key)}).first;
    return found->second.holdsNoKey;
}

void ForgetKeyScan(const SDL_Surface* picture)
{
    scans.erase(picture);
}
