// The browser's SDL decodes pictures with an old stb_image, which reads the
// colour masks after a 40-byte header twice and so shifts every picture of
// ours three pixels. The browser build reads BMPs itself, as SDL 1.2 does:
// uncompressed, 24 or 32 bits a pixel, with or without 8-bit colour masks.

#include <SDL.h>
#include <emscripten.h>

#include <cstdint>
#include <cstdlib>

#include "web/Surfaces.h"

static long Field(const Uint8* bytes, int at, int size)
{
    uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i)
        value = value << 8 | bytes[at + i];
    return size == 4 ? static_cast<int32_t>(value) : static_cast<long>(value);
}

static int ShiftOf(uint32_t mask)
{
    for (int shift = 0; shift < 32; shift += 8)
        if (mask == 0xFFu << shift)
            return shift;
    return -1;
}

static const int kFileHeaderBytes = 14;
static const int kInfoHeaderBytes = 40;
static const long kNoCompression = 0, kBitFields = 3;

static SDL_Surface* Decode(const Uint8* bytes, long count)
{
    if (count < kFileHeaderBytes + kInfoHeaderBytes || bytes[0] != 'B' || bytes[1] != 'M')
        return nullptr;
    const long pixelsAt = Field(bytes, 10, 4), infoBytes = Field(bytes, 14, 4);
    const long width = Field(bytes, 18, 4), height = Field(bytes, 22, 4);
    const long bits = Field(bytes, 28, 2), compression = Field(bytes, 30, 4);
    if (infoBytes < kInfoHeaderBytes || width <= 0 || height == 0 || (bits != 24 && bits != 32))
        return nullptr;
    int shift[3] = {16, 8, 0}; // red, green, blue in a pixel read little-endian
    if (compression == kBitFields) {
        const int masksAt = kFileHeaderBytes + kInfoHeaderBytes;
        if (count < masksAt + 12)
            return nullptr;
        for (int channel = 0; channel < 3; ++channel)
            shift[channel] = ShiftOf(Field(bytes, masksAt + 4 * channel, 4));
        if (shift[0] < 0 || shift[1] < 0 || shift[2] < 0)
            return nullptr;
    } else if (compression != kNoCompression) {
        return nullptr;
    }
    const long rows = std::labs(height), bytesPerPixel = bits / 8;
    const long rowBytes = (width * bits + 31) / 32 * 4;
    if (pixelsAt < 0 || pixelsAt + rowBytes * rows > count)
        return nullptr;
    SDL_Surface* picture = NewPicture(width, rows);
    for (long y = 0; y < rows; ++y) {
        const Uint8* row = bytes + pixelsAt + rowBytes * (height > 0 ? rows - 1 - y : y);
        for (long x = 0; x < width; ++x) {
            const uint32_t pixel = Field(row, x * bytesPerPixel, bytesPerPixel);
            SetPicturePixel(picture, x, y, pixel >> shift[0], pixel >> shift[1], pixel >> shift[2]);
        }
    }
    return picture;
}

extern "C" SDL_Surface* SDL_LoadBMP_RW(SDL_RWops* source, int freeSource)
{
    const uintptr_t bytes = EM_ASM_INT({ return SDL.rwops[$0].bytes || 0; }, source);
    const long count = EM_ASM_INT({ return SDL.rwops[$0].count || 0; }, source);
    SDL_Surface* picture = bytes ? Decode(reinterpret_cast<const Uint8*>(bytes), count) : nullptr;
    if (freeSource)
        SDL_FreeRW(source);
    return picture;
}
