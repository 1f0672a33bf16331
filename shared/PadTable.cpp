/*
 * Turns one pad's state into game keys and its new presses into a switch command. Both read
 * buttons as bits of a mask indexed by PadButton.
 */
#include "shared/PadTable.h"

#include "engine/GameEngine.h"
#include "game/MainFile.h"
#include "shared/GameKeys.h"

struct ButtonKey {
    PadButton button;
    GameKeyBit bit;
};

// West and East both set the A bit, so either one slams the middle row.
static const ButtonKey kButtonKeys[] = {
    {kPadUp, kUpBit},   {kPadDown, kDownBit}, {kPadLeft, kLeftBit}, {kPadRight, kRightBit},
    {kPadNorth, kQBit}, {kPadWest, kABit},    {kPadEast, kABit},    {kPadSouth, kZBit},
};

static bool Holds(Uint32 buttons, int button)
{
    return (buttons >> button) & 1;
}

Uint8 GameKeysOfPad(const PadState& pad, int playing)
{
    Uint8 held = 0;
    for (const ButtonKey& key : kButtonKeys)
        if (Holds(pad.buttons, key.button))
            held |= 1 << key.bit;
    // The stick adds to the d-pad. A diagonal push past the dead zone sets two direction bits.
    if (pad.stickX < -kStickDeadZone)
        held |= 1 << kLeftBit;
    if (pad.stickX > kStickDeadZone)
        held |= 1 << kRightBit;
    if (pad.stickY < -kStickDeadZone)
        held |= 1 << kUpBit;
    if (pad.stickY > kStickDeadZone)
        held |= 1 << kDownBit;
    // Back is excluded so that the Back+Start quit chord never also presses Enter.
    if (!playing && Holds(pad.buttons, kPadStart) && !Holds(pad.buttons, kPadBack))
        held |= 1 << kReturnBit;
    return held;
}

PadCommand CommandOfPresses(Uint32 pressed, Uint32 held, int playing)
{
    const bool back = Holds(held, kPadBack);
    // Quit is tested before pause, so Back+Start while playing quits rather than pausing.
    if (Holds(pressed, kPadStart) && back)
        return kPadQuit;
    if (Holds(pressed, kPadStart) && playing)
        return kPadPause;
    if (Holds(pressed, kPadLeftShoulder) && back)
        return kPadMute;
    if (Holds(pressed, kPadRightShoulder) && back)
        return kPadFullscreen;
    return kNoPadCommand;
}

// On the title, under its line for the arrow keys.
const int kPadLineX = 400;
const int kPadLineY = 500;

void DrawPadLine(GameEngine* engine, int padsConnected)
{
    // The line is drawn only on the title screen; elsewhere nothing is drawn.
    if (GameOver == kTitleScreen && padsConnected > 0)
        engine->DText("Pad Connected - Press Start", kPadLineX, kPadLineY, 0);
}
