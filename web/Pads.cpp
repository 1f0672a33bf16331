#include "web/Pads.h"

#include <emscripten.h>

#include <iterator>

#include "game/MainFile.h"
#include "shared/PadTable.h"
#include "shared/Session.h"
#include "shared/Switches.h"

// What web/pads.js writes for each pad: its kind, its buttons by the
// standard layout's numbers, and its left stick from -32768 to 32767.
enum PadKind { kNoPad, kGamepad, kTouchPad };
struct BrowserPad {
    int kind;
    Uint32 buttons;
    int stickX;
    int stickY;
};

// The Gamepad API's places (Chromium has four, Firefox more), then the
// touch controls.
const int kGamepadPlaces = 8;
const int kPadPlaces = kGamepadPlaces + 1;

// The standard layout numbers the buttons in another order than SDL; the
// triggers (6 and 7) play no part.
const int kUnused = -1;
static const int kStandardButtons[] = {
    kPadSouth, kPadEast, kPadWest, kPadNorth, kPadLeftShoulder, kPadRightShoulder,
    kUnused,   kUnused,  kPadBack, kPadStart, kPadLeftStick,    kPadRightStick,
    kPadUp,    kPadDown, kPadLeft, kPadRight, kPadGuide,
};

struct BrowserPads {
    BrowserPad read[kPadPlaces];
    PadState state[kPadPlaces];
    int connected = 0; // gamepads, not the touch controls
};
static BrowserPads pads;

static Uint32 SdlButtons(Uint32 standard)
{
    Uint32 buttons = 0;
    for (int number = 0; number < static_cast<int>(std::size(kStandardButtons)); ++number)
        if ((standard >> number & 1) && kStandardButtons[number] != kUnused)
            buttons |= 1u << kStandardButtons[number];
    return buttons;
}

static void Obey(PadCommand command)
{
    switch (command) {
    case kPadPause:
        SetPaused(!switches.paused);
        break;
    case kPadMute:
        SetMuted(!switches.muted);
        break;
    case kPadFullscreen:
        EM_ASM({ Module.toggleFullscreen(); });
        break;
    case kPadQuit: // a page has nothing to quit
    case kNoPadCommand:
        break;
    }
}

void HandleBrowserPads()
{
    EM_ASM({ Module.readPads($0, $1); }, pads.read, kPadPlaces);
    int connected = 0;
    for (int place = 0; place < kPadPlaces; ++place) {
        const BrowserPad& read = pads.read[place];
        connected += read.kind == kGamepad;
        PadState now;
        if (read.kind != kNoPad) {
            now.buttons = SdlButtons(read.buttons);
            now.stickX = read.stickX;
            now.stickY = read.stickY;
        }
        const Uint32 pressed = now.buttons & ~pads.state[place].buttons;
        pads.state[place] = now;
        Obey(CommandOfPresses(pressed, now.buttons, GameOver == kPlayingScreen));
    }
    if (connected < pads.connected && GameOver == kPlayingScreen)
        SetPaused(1); // unplugged: the player has lost their controls
    pads.connected = connected;
}

Uint8 BrowserPadKeys()
{
    Uint8 held = 0;
    for (const PadState& pad : pads.state)
        held |= GameKeysOfPad(pad, GameOver == kPlayingScreen);
    return held;
}

void DrawBrowserPadLine(GameEngine* engine)
{
    DrawPadLine(engine, pads.connected);
}

void FeelSquashes()
{
    static int pointsBefore = 0;
    // Points come only from squashes; a new game or a replay starts them over.
    if (points > pointsBefore && !session.playing)
        EM_ASM({ Module.squashed(); });
    pointsBefore = points;
}
