// Stand-ins for a few SDL functions: they record the call and hand it on to
// the real function further down the link order.
#include "support/Spies.h"

#include <dlfcn.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <atomic>
#include <functional>
#include <map>

// A function-local static, so the vector exists whenever a spy first runs, even during another
// file's static initialisation.
std::vector<SoundCall>& SoundsPlayed()
{
    static std::vector<SoundCall> calls;
    return calls;
}

// The accessors below read these counters; the spies update them from whichever thread calls the
// spied function.
static std::atomic<long> liveSurfaces{0};
static std::atomic<long> flockCalls{0};
static std::atomic<long> mkdirCalls{0};
static std::atomic<long> flips{0};
static std::atomic<long> delays{0};
static std::function<void(long)> onDelay;

long Delays()
{
    return delays;
}

void OnDelay(std::function<void(long)> act)
{
    onDelay = std::move(act);
}

long Flips()
{
    return flips;
}

long FlockCalls()
{
    return flockCalls;
}

long MkdirCalls()
{
    return mkdirCalls;
}

long LiveSurfaces()
{
    return liveSurfaces;
}

template <typename Function> static Function Real(const char* name)
{
    // RTLD_NEXT finds the next definition after this object in the search order: the library
    // function that each spy wraps.
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

static SDL_Surface* Counted(SDL_Surface* surface)
{
    if (surface)
        ++liveSurfaces;
    return surface;
}

static std::map<const SDL_Surface*, int>& Locks()
{
    static std::map<const SDL_Surface*, int> locks;
    return locks;
}

int LocksHeldOn(const SDL_Surface* surface)
{
    // operator[] adds a zero entry for a surface that was never locked, so such a surface gives 0.
    return Locks()[surface];
}

extern "C" {

int Mix_PlayChannelTimed(int channel, Mix_Chunk* chunk, int loops, int ticks)
{
    // Looked up on the first call only and kept in a function-local static; every spy below does
    // the same.
    static auto real = Real<int (*)(int, Mix_Chunk*, int, int)>("Mix_PlayChannelTimed");
    SoundsPlayed().push_back({channel, chunk, loops, ticks});
    return real(channel, chunk, loops, ticks);
}

SDL_Surface* SDL_CreateRGBSurface(Uint32 flags, int w, int h, int depth, Uint32 r, Uint32 g,
                                  Uint32 b, Uint32 a)
{
    static auto real =
        Real<SDL_Surface* (*)(Uint32, int, int, int, Uint32, Uint32, Uint32, Uint32)>(
            "SDL_CreateRGBSurface");
    // Only non-null results are counted, so a failed creation leaves LiveSurfaces unchanged.
    return Counted(real(flags, w, h, depth, r, g, b, a));
}

SDL_Surface* SDL_LoadBMP_RW(SDL_RWops* source, int freeSource)
{
    static auto real = Real<SDL_Surface* (*)(SDL_RWops*, int)>("SDL_LoadBMP_RW");
    return Counted(real(source, freeSource));
}

SDL_Surface* SDL_ConvertSurface(SDL_Surface* source, SDL_PixelFormat* format, Uint32 flags)
{
    static auto real =
        Real<SDL_Surface* (*)(SDL_Surface*, SDL_PixelFormat*, Uint32)>("SDL_ConvertSurface");
    return Counted(real(source, format, flags));
}

void SDL_FreeSurface(SDL_Surface* surface)
{
    static auto real = Real<void (*)(SDL_Surface*)>("SDL_FreeSurface");
    // Freeing null does not decrement, which matches Counted never counting null.
    if (surface)
        --liveSurfaces;
    real(surface);
}

int SDL_Flip(SDL_Surface* screen)
{
    static auto real = Real<int (*)(SDL_Surface*)>("SDL_Flip");
    ++flips;
    return real(screen);
}

void SDL_Delay(Uint32 ms)
{
    static auto real = Real<void (*)(Uint32)>("SDL_Delay");
    real(ms);
    // The count rises after the real delay returns, so onDelay sees it with this call included: 1
    // on the first call.
    ++delays;
    if (onDelay)
        onDelay(delays);
}

int SDL_LockSurface(SDL_Surface* surface)
{
    static auto real = Real<int (*)(SDL_Surface*)>("SDL_LockSurface");
    ++Locks()[surface];
    return real(surface);
}

void SDL_UnlockSurface(SDL_Surface* surface)
{
    static auto real = Real<void (*)(SDL_Surface*)>("SDL_UnlockSurface");
    // A count below zero means an unlock came without a matching lock.
    --Locks()[surface];
    real(surface);
}

int flock(int fd, int operation)
{
    static auto real = Real<int (*)(int, int)>("flock");
    // Counts every call, whatever the operation, unlocks included.
    ++flockCalls;
    return real(fd, operation);
}

int mkdir(const char* path, mode_t mode)
{
    static auto real = Real<int (*)(const char*, mode_t)>("mkdir");
    ++mkdirCalls;
    return real(path, mode);
}
}
