#include "desktop/Pads.h"

#include <dlfcn.h>

#include <cstdlib>

#include "desktop/Settings.h"
#include "engine/GameEngine.h"
#include "game/MainFile.h"
#include "shared/GameKeys.h"
#include "shared/Switches.h"

// Enough for any couch; more are left closed.
const int kMostPads = 8;

struct ButtonKey {
    PadButton button;
    int bit;
};

static const ButtonKey kButtonKeys[] = {
    {kPadUp, kUpAction},          {kPadDown, kDownAction},       {kPadLeft, kLeftAction},
    {kPadRight, kRightAction},    {kPadNorth, kTopRowAction},    {kPadWest, kMiddleRowAction},
    {kPadEast, kMiddleRowAction}, {kPadSouth, kBottomRowAction},
};

static bool Holds(const PadState& pad, int button)
{
    return (pad.buttons >> button) & 1;
}

Uint8 GameKeysOfPad(const PadState& pad, int playing)
{
    Uint8 held = 0;
    for (const ButtonKey& key : kButtonKeys)
        if (Holds(pad, key.button))
            held |= 1 << key.bit;
    if (pad.stickX < -kStickDeadZone)
        held |= 1 << kLeftAction;
    if (pad.stickX > kStickDeadZone)
        held |= 1 << kRightAction;
    if (pad.stickY < -kStickDeadZone)
        held |= 1 << kUpAction;
    if (pad.stickY > kStickDeadZone)
        held |= 1 << kDownAction;
    if (!playing && Holds(pad, kPadStart) && !Holds(pad, kPadBack))
        held |= 1 << kReturnBit;
    return held;
}

PadCommand CommandOfPress(int button, int backHeld, int playing)
{
    if (button == kPadStart && backHeld)
        return kPadQuit;
    if (button == kPadStart && playing)
        return kPadPause;
    if (button == kPadLeftShoulder && backHeld)
        return kPadMute;
    if (button == kPadRightShoulder && backHeld)
        return kPadFullscreen;
    return kNoPadCommand;
}

// The pads open, by sdl12-compat's index, and what is known of SDL2 under it.
struct Pads {
    SDL_Joystick* open[kMostPads] = {};
    Uint32 lastButtons[kMostPads] = {}; // as the last frame saw them, for telling presses
    int count = 0;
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
    for (SDL_Joystick*& pad : pads.open)
        if (pad) {
            SDL_JoystickClose(pad);
            pad = nullptr;
        }
    pads.count = 0;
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
    for (int index = 0; index < SDL_NumJoysticks() && index < kMostPads; ++index)
        if ((pads.open[index] = SDL_JoystickOpen(index))) {
            ++pads.count;
            // A button held as the pad is found counts as pressed: a pad
            // plugged back in during a pause resumes the game at the first Start.
            pads.lastButtons[index] = 0;
        }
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
        if (attached < pads.attachedAtScan && GameOver == 0)
            SetPaused(1);
        OpenPads();
        return;
    }
    if (pads.count == 0 && SDL_GetTicks() - pads.lastScan >= kPadScanMs)
        OpenPads();
}

int PadsOpen()
{
    return pads.count;
}

Uint8 ReadPads()
{
    Uint8 held = 0;
    for (SDL_Joystick* pad : pads.open)
        if (pad)
            held |= GameKeysOfPad(StateOf(pad), GameOver == 0);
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
    for (int index = 0; index < kMostPads; ++index) {
        if (!pads.open[index])
            continue;
        const Uint32 held = StateOf(pads.open[index]).buttons;
        const Uint32 pressed = held & ~pads.lastButtons[index];
        pads.lastButtons[index] = held;
        for (int button = 0; button < kPadButtonCount; ++button) {
            if (!((pressed >> button) & 1))
                continue;
            const PadCommand command =
                CommandOfPress(button, (held >> kPadBack) & 1, GameOver == 0);
            quit |= command == kPadQuit;
            Obey(command);
        }
    }
    return quit;
}

int PadsChanged()
{
    for (int index = 0; index < kMostPads; ++index)
        if (pads.open[index] && StateOf(pads.open[index]).buttons != pads.lastButtons[index])
            return 1;
    return 0;
}

void ClosePads()
{
    StopJoysticks();
}

// On the title, under its line for the arrow keys.
const int kPadMarkX = 400;
const int kPadMarkY = 500;

void DrawPadMark(GameEngine* engine)
{
    if (GameOver == 2 && PadsOpen())
        engine->DText("Pad Connected - Press Start", kPadMarkX, kPadMarkY, 0);
}
