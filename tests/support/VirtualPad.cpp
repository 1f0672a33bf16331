/*
 * Resolves a small set of SDL2 joystick functions once, at run time, from the SDL2 shared library,
 * and uses them to attach, drive and detach one virtual game controller per VirtualPad. The
 * constructor takes a reference on the joystick subsystem before attaching, and the destructor
 * unplugs the pad before giving that reference back. Because of that order, the pad survives any
 * restart of the subsystem in between. Hold, Release and Tilt set button and axis states through
 * the opened handle. Unplug closes the handle, then detaches the device whose instance id matches.
 */
#include "support/VirtualPad.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

namespace {

const unsigned kSdl2Joystick = 0x200; // SDL_INIT_JOYSTICK
const int kGameControllerType = 1;    // SDL_JOYSTICK_TYPE_GAMECONTROLLER
const int kAxes = 6;
const int kButtons = 15;

// The few SDL2 calls a virtual pad needs, from the library sdl12-compat loaded.
struct Sdl2 {
    Sdl2()
    {
        void* library = dlopen("libSDL2-2.0.so.0", RTLD_NOW);
        Find(library, "SDL_InitSubSystem", &initSubSystem);
        Find(library, "SDL_QuitSubSystem", &quitSubSystem);
        Find(library, "SDL_JoystickAttachVirtual", &attach);
        Find(library, "SDL_JoystickDetachVirtual", &detach);
        Find(library, "SDL_JoystickInstanceID", &instanceOf);
        Find(library, "SDL_JoystickGetDeviceInstanceID", &instanceAt);
        Find(library, "SDL_NumJoysticks", &count);
        Find(library, "SDL_JoystickOpen", &open);
        Find(library, "SDL_JoystickClose", &close);
        Find(library, "SDL_JoystickSetVirtualButton", &setButton);
        Find(library, "SDL_JoystickSetVirtualAxis", &setAxis);
    }
    // Each missing symbol, or a library that failed to open, leaves a null pointer and records a
    // non-fatal gtest failure naming it, so the test goes on running.
    template <typename Function> static void Find(void* library, const char* name, Function* to)
    {
        *to = library ? reinterpret_cast<Function>(dlsym(library, name)) : nullptr;
        if (!*to)
            ADD_FAILURE() << "SDL2 has no " << name;
    }
    int (*initSubSystem)(unsigned);
    void (*quitSubSystem)(unsigned);
    int (*attach)(int, int, int, int);
    int (*detach)(int);
    int (*instanceOf)(void*);
    int (*instanceAt)(int);
    int (*count)();
    void* (*open)(int);
    void (*close)(void*);
    int (*setButton)(void*, int, unsigned char);
    int (*setAxis)(void*, int, short);
};

Sdl2& Library()
{
    // Built on first use and shared by every VirtualPad, so the symbols are looked up only once
    // per process.
    static Sdl2 sdl2;
    return sdl2;
}

} // namespace

VirtualPad::VirtualPad()
{
    Sdl2& sdl2 = Library();
    // Holding the subsystem keeps the pad attached while the game restarts it.
    sdl2.initSubSystem(kSdl2Joystick);
    // The returned device index is passed straight to open, so a negative index from a failed
    // attach is what gets opened.
    const int index = sdl2.attach(kGameControllerType, kAxes, kButtons, 0);
    EXPECT_GE(index, 0) << "SDL2 attached no virtual pad";
    joystick = sdl2.open(index);
}

VirtualPad::~VirtualPad()
{
    Unplug();
    Library().quitSubSystem(kSdl2Joystick);
}

void VirtualPad::Hold(int button)
{
    Library().setButton(joystick, button, 1);
}

void VirtualPad::Release(int button)
{
    Library().setButton(joystick, button, 0);
}

void VirtualPad::Tilt(int axis, int value)
{
    // The cast narrows to short, so callers keep values within -32768 to 32767.
    Library().setAxis(joystick, axis, static_cast<short>(value));
}

void VirtualPad::Unplug()
{
    Sdl2& sdl2 = Library();
    if (!joystick)
        return;
    // Read before close, because the handle can no longer be queried afterwards.
    const int instance = sdl2.instanceOf(joystick);
    sdl2.close(joystick);
    joystick = nullptr;
    // Detaching needs a device index, and indices shift as devices come and go, so the list is
    // scanned for the index whose instance id is the one just read. Only the first match is
    // detached.
    for (int index = 0; index < sdl2.count(); ++index)
        if (sdl2.instanceAt(index) == instance) {
            sdl2.detach(index);
            return;
        }
}
