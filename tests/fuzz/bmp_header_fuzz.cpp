// libFuzzer target: the picture header check that start-up runs before SDL
// decodes a picture, on any bytes a file might hold. The check itself must
// never fault; and a picture it lets through must be one SDL decodes within
// the limits it stands for (at most 32767 a side, 2^25 pixels), so that no
// header reaches SDL's allocation of a huge surface. Run with
// -malloc_limit_mb to catch an allocation the check should have stopped.
#include <SDL.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/Files.h"

namespace {

const long long kMaxSide = 32767;
const long long kMaxPixels = 1LL << 25;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    if (!BmpHeaderFault(bytes).empty() || bytes.empty())
        return 0;
    SDL_Surface* picture =
        SDL_LoadBMP_RW(SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size())), 1);
    if (!picture)
        return 0;
    const long long width = picture->w;
    const long long height = picture->h;
    SDL_FreeSurface(picture);
    if (width > kMaxSide || height > kMaxSide || width * height > kMaxPixels)
        std::abort();
    return 0;
}
