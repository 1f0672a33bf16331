#include "desktop/Pads.h"

#include <dlfcn.h>

#include <cstdlib>
#include <vector>

#include "desktop/Settings.h"
#include "game/MainFile.h"
#include "shared/GameKeys.h"
#include "shared/Switches.h"

// One pad open, and its buttons as the last frame saw them, for telling presses.
struct OpenPad {
    SDL_Joystick* joystick;
    Uint32 lastButtons;
};

// The pads open, every one SDL offers, and what is known of SDL2 under them.
struct Pads {
    std::vector<OpenPad> open;
    int (*attachedToSdl2)() = nullptr; // SDL2's own count, which follows plugging
    int attachedAtScan = 0;
    Uint32 lastScan = 0;
    int started = 0; // our own start of the subsystem, which SDL_WasInit cannot tell apart
};
static Pads pads;

void PreparePads()
{
    setenv("SDL12COMPAT_USE_GAME_CONTROLLERS", "1", 0);
}

static PadState StateOf(SDL_Joystick* pad)
{
    PadState state;
    for (int button = 0; button < kPadButtonCount; ++button)
        if (SDL_JoystickGetButton(pad, button))
            state.buttons |= 1u << button;
    state.stickX = SDL_JoystickGetAxis(pad, kStickXAxis);
    state.stickY = SDL_JoystickGetAxis(pad, kStickYAxis);
    return state;
}

// sdl12-compat lists the pads when the joystick subsystem starts and never
// again; SDL2 underneath counts them as they come and go. Its count tells
// when to look again, without restarting the subsystem on a timer.
static void FindSdl2Count()
{
    if (void* sdl2 = dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_NOLOAD))
        pads.attachedToSdl2 = reinterpret_cast<int (*)()>(dlsym(sdl2, "SDL_NumJoysticks"));
}

static void CloseOpenPads()
{
    for (const OpenPad& pad : pads.open)
        SDL_JoystickClose(pad.joystick);
    pads.open.clear();
}

// Each start of the subsystem is matched by one stop: SDL2 counts them, and
// stopping it more often than it was started drops the pads of whoever else
// started it.
static void StopJoysticks()
{
    CloseOpenPads();
    if (pads.started)
        SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    pads.started = 0;
}

void OpenPads()
{
    StopJoysticks();
    if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) < 0)
        return;
    pads.started = 1;
    if (!pads.attachedToSdl2)
        FindSdl2Count();
    // A button held as the pad is found counts as pressed: a pad plugged back
    // in during a pause resumes the game at the first Start.
    for (int index = 0; index < SDL_NumJoysticks(); ++index)
        if (SDL_Joystick* joystick = SDL_JoystickOpen(index))
            pads.open.push_back({joystick, 0});
    pads.attachedAtScan = pads.attachedToSdl2 ? pads.attachedToSdl2() : 0;
    pads.lastScan = SDL_GetTicks();
}

void WatchPads()
{
    if (!pads.started)
        return;
    if (pads.attachedToSdl2) {
        const int attached = pads.attachedToSdl2();
        if (attached == pads.attachedAtScan)
            return;
        if (attached < pads.attachedAtScan && GameOver == kPlayingScreen)
            SetPaused(1);
        OpenPads();
        return;
    }
    if (pads.open.empty() && SDL_GetTicks() - pads.lastScan >= kPadScanMs)
        OpenPads();
}

int PadsOpen()
{
    return static_cast<int>(pads.open.size());
}

Uint8 ReadPads()
{
    Uint8 held = 0;
    for (const OpenPad& pad : pads.open)
        held |= GameKeysOfPad(StateOf(pad.joystick), GameOver == kPlayingScreen);
    return held;
}

static void Obey(PadCommand command)
{
    switch (command) {
    case kPadPause:
        switches.pausedByPad = !switches.paused;
        SetPaused(!switches.paused);
        break;
    case kPadMute:
        SetMuted(!switches.muted);
        RememberSwitches();
        break;
    case kPadFullscreen:
        ToggleFullscreen();
        RememberSwitches();
        break;
    case kPadQuit:
    case kNoPadCommand:
        break;
    }
}

int HandlePads()
{
    WatchPads();
    int quit = 0;
    for (OpenPad& pad : pads.open) {
        const Uint32 held = StateOf(pad.joystick).buttons;
        const Uint32 pressed = held & ~pad.lastButtons;
        pad.lastButtons = held;
        const PadCommand command = CommandOfPresses(pressed, held, GameOver == kPlayingScreen);
        quit |= command == kPadQuit;
        Obey(command);
    }
    return quit;
}

int PadsChanged()
{
    for (const OpenPad& pad : pads.open)
        if (StateOf(pad.joystick).buttons != pad.lastButtons)
            return 1;
    return 0;
}

void DrawPadMark(GameEngine* engine)
{
    DrawPadLine(engine, PadsOpen());
}
