// The pad: what its buttons and stick hold, and a virtual pad playing through
// the real frame loop.
#include <gtest/gtest.h>

#include <SDL.h>

#include <memory>
#include <vector>

#include "actors/Geometry.h"
#include "desktop/Pads.h"
#include "desktop/PlayerKeys.h"
#include "desktop/Settings.h"
#include "shared/GameKeys.h"
#include "shared/Switches.h"
#include "support/Draws.h"
#include "support/Events.h"
#include "support/TestWorld.h"
#include "support/VirtualPad.h"

namespace {

// Bits of the game key byte as GameKeysOfPad and ReadBoundKeys return it: four directions, the
// three rows, and Enter.
enum : Uint8 {
    kUp = 1 << 0,
    kDown = 1 << 1,
    kLeft = 1 << 2,
    kRight = 1 << 3,
    kQ = 1 << 4,
    kA = 1 << 5,
    kZ = 1 << 6,
    kEnter = 1 << 7,
};

// One bit per pad button index, so Buttons({kPadBack}) is 1u << kPadBack; an empty list gives 0.
Uint32 Buttons(std::initializer_list<int> held)
{
    Uint32 buttons = 0;
    for (int button : held)
        buttons |= 1u << button;
    return buttons;
}

// stickX and stickY are raw axis values, playing is 1 during a game and 0 on the title, and keys
// is the expected game key byte.
struct PadCase {
    const char* name;
    Uint32 buttons;
    int stickX, stickY;
    int playing;
    Uint8 keys;
};

class PadKeysTest : public ::testing::TestWithParam<PadCase> {};

TEST_P(PadKeysTest, GiveTheGameKeys)
{
    const PadCase& c = GetParam();
    PadState pad;
    pad.buttons = c.buttons;
    pad.stickX = c.stickX;
    pad.stickY = c.stickY;
    EXPECT_EQ(GameKeysOfPad(pad, c.playing), c.keys);
}

// The axis's positive end; the negative end is -kFar - 1, that is -32768.
const int kFar = 32767;
// The last value still at rest: the cases expect a direction only one past it.
const int kEdge = kStickDeadZone;

// clang-format off
INSTANTIATE_TEST_SUITE_P(Pads, PadKeysTest, ::testing::Values(
    PadCase{"Nothing", 0, 0, 0, 1, 0},
    PadCase{"DPad", Buttons({kPadUp, kPadLeft}), 0, 0, 1, kUp | kLeft},
    PadCase{"DPadDownRight", Buttons({kPadDown, kPadRight}), 0, 0, 1, kDown | kRight},
    PadCase{"RowsStandAsTheButtons", Buttons({kPadNorth, kPadSouth}), 0, 0, 1, kQ | kZ},
    PadCase{"WestIsTheMiddleRow", Buttons({kPadWest}), 0, 0, 1, kA},
    PadCase{"EastIsTheMiddleRow", Buttons({kPadEast}), 0, 0, 1, kA},
    PadCase{"StickFullLeftUp", 0, -kFar - 1, -kFar - 1, 1, kLeft | kUp},
    PadCase{"StickFullRightDown", 0, kFar, kFar, 1, kRight | kDown},
    PadCase{"StickAtTheDeadZoneIsAtRest", 0, kEdge, -kEdge, 1, 0},
    PadCase{"StickJustPastTheDeadZone", 0, kEdge + 1, -kEdge - 1, 1, kRight | kUp},
    PadCase{"StickAndDPadTogether", Buttons({kPadLeft}), kFar, 0, 1, kLeft | kRight},
    PadCase{"StartOnTheTitleIsEnter", Buttons({kPadStart}), 0, 0, 0, kEnter},
    PadCase{"StartWhilePlayingIsNoKey", Buttons({kPadStart}), 0, 0, 1, 0},
    PadCase{"BackAndStartIsNoEnter", Buttons({kPadBack, kPadStart}), 0, 0, 0, 0},
    PadCase{"OtherButtonsHoldNothing",
            Buttons({kPadBack, kPadGuide, kPadLeftStick, kPadRightStick, kPadLeftShoulder,
                     kPadRightShoulder}), 0, 0, 1, 0}),
    [](const ::testing::TestParamInfo<PadCase>& info) { return info.param.name; });
// clang-format on

TEST(PadCommands, StartPausesOnlyWhilePlayingAndBackMakesTheSwitches)
{
    // The first mask is what was just pressed, the second what is held. Start pauses only in play;
    // with Back held it quits on the title and in play alike; Back with the left shoulder mutes
    // and with the right switches fullscreen; shoulders without Back, and Back pressed alone, ask
    // for nothing.
    const Uint32 back = Buttons({kPadBack});
    EXPECT_EQ(CommandOfPresses(Buttons({kPadStart}), 0, 1), kPadPause);
    EXPECT_EQ(CommandOfPresses(Buttons({kPadStart}), 0, 0), kNoPadCommand);
    EXPECT_EQ(CommandOfPresses(Buttons({kPadStart}), back, 1), kPadQuit);
    EXPECT_EQ(CommandOfPresses(Buttons({kPadStart}), back, 0), kPadQuit);
    EXPECT_EQ(CommandOfPresses(Buttons({kPadLeftShoulder}), back, 1), kPadMute);
    EXPECT_EQ(CommandOfPresses(Buttons({kPadRightShoulder}), back, 0), kPadFullscreen);
    EXPECT_EQ(CommandOfPresses(Buttons({kPadLeftShoulder}), 0, 1), kNoPadCommand);
    EXPECT_EQ(CommandOfPresses(Buttons({kPadRightShoulder}), 0, 1), kNoPadCommand);
    EXPECT_EQ(CommandOfPresses(back, back, 1), kNoPadCommand);
}

TEST(PadCommands, AChordOfEveryButtonAsksForOneThing)
{
    // Every button pressed and held at once still gives one command: quit outranks the rest, and
    // the left shoulder's mute outranks the right's fullscreen.
    const Uint32 every = (1u << kPadButtonCount) - 1;
    EXPECT_EQ(CommandOfPresses(every, every, 1), kPadQuit);
    const Uint32 shoulders = Buttons({kPadLeftShoulder, kPadRightShoulder});
    EXPECT_EQ(CommandOfPresses(shoulders, shoulders | Buttons({kPadBack}), 1), kPadMute);
}

TEST(BoundKeys, DefaultsReadAsTheGameKeysAndAzertyPutsTheRowsOnAQW)
{
    // Indexed by SDLKey, 1 for a held key, like SDL 1.2's key state array.
    Uint8 keys[SDLK_LAST] = {};
    const Settings defaults;
    for (SDLKey key : {SDLK_q, SDLK_a, SDLK_z, SDLK_UP, SDLK_RETURN})
        keys[key] = 1;
    // With the default bindings the bound reading must match the fixed one, bit for bit.
    EXPECT_EQ(ReadBoundKeys(keys, defaults.keys), ReadGameKeys(keys));

    // An AZERTY binding: a is the top row, q the middle, w the bottom.
    Settings azerty;
    azerty.keys[kTopRowAction] = SDLK_a;
    azerty.keys[kMiddleRowAction] = SDLK_q;
    azerty.keys[kBottomRowAction] = SDLK_w;
    Uint8 held[SDLK_LAST] = {};
    held[SDLK_w] = held[SDLK_a] = 1;
    EXPECT_EQ(ReadBoundKeys(held, azerty.keys), kQ | kZ) << "a is the top row, w the bottom";
    // z is bound to nothing now, so holding it adds no bit.
    held[SDLK_z] = 1;
    EXPECT_EQ(ReadBoundKeys(held, azerty.keys), kQ | kZ) << "z is no row any more";
}

// The real frame loop with a virtual pad; the game's joystick subsystem as
// start-up leaves it.
class PadPlayTest : public WorldTest {
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        SeedWhere([](const Draws& d) { return d.first % 2 == 1 && d.second % 520 + 100 <= 160; });
    }
    // Dropping the pad before OpenPads leaves the game with none open, and pause and held keys are
    // cleared so that nothing carries into the next test.
    void TearDown() override
    {
        pad.reset();
        OpenPads(); // finds none now
        SetPaused(0);
        ReleaseAllKeys();
    }
    // A pad connected before start-up.
    VirtualPad& PlugAtStart()
    {
        // The pad must exist before OpenPads so that the scan finds it.
        pad = std::make_unique<VirtualPad>();
        OpenPads();
        return *pad;
    }
    // Presses and releases the button, a frame each.
    void Tap(int button)
    {
        pad->Hold(button);
        // The press gets a frame of its own so that the game sees it before the release.
        StepFrame();
        pad->Release(button);
        StepFrame();
    }
    // Holds Start until a game begins (GameOver 0) or five frames pass, releases it, and steps
    // once more with Start up.
    void StartWithStart()
    {
        pad->Hold(kPadStart);
        for (int frame = 0; frame < 5 && GameOver != 0; ++frame)
            StepFrame();
        pad->Release(kPadStart);
        ASSERT_EQ(GameOver, 0) << "Start on the title starts a game";
        StepFrame();
    }
    // Owned here so that TearDown can remove it; reset before OpenPads is what disconnects it.
    std::unique_ptr<VirtualPad> pad;
};

TEST_F(PadPlayTest, StartStartsAGameAndWestCrushesThePlayerAtItsStart)
{
    PlugAtStart();
    ASSERT_EQ(PadsOpen(), 1);
    StartWithStart();
    EXPECT_FALSE(switches.paused) << "the Start that started the game does not pause it";
    // West is the middle row; held from the first frame it closes on the player within 100 frames,
    // giving GameOver 1 and Bug[0].state -1.
    pad->Hold(kPadWest);
    for (int frame = 0; frame < 100 && GameOver == 0; ++frame)
        StepFrame();
    EXPECT_EQ(GameOver, 1) << "the middle row closed on the player at y 200";
    EXPECT_EQ(Bug[0].state, -1);
}

TEST_F(PadPlayTest, StickMovesThePlayerPastTheDeadZoneOnly)
{
    PlugAtStart();
    StartWithStart();
    const int x = Bug[0].x, y = Bug[0].y;
    // Exactly kStickDeadZone counts as rest, so three frames leave x where it was.
    pad->Tilt(kStickXAxis, kStickDeadZone);
    StepFrames(3);
    EXPECT_EQ(Bug[0].x, x) << "a stick inside the dead zone is at rest";
    pad->Tilt(kStickXAxis, 32767);
    pad->Tilt(kStickYAxis, -32768);
    StepFrame(); // SDL sees the stick when it pumps, at the end of a frame
    // The two frames after that move 5 pixels a frame along each axis, hence 10 right and 10 up.
    StepFrames(2);
    EXPECT_EQ(Bug[0].x, x + 10);
    EXPECT_EQ(Bug[0].y, y - 10);
}

TEST_F(PadPlayTest, StartPausesAndResumes)
{
    PlugAtStart();
    StartWithStart();
    Tap(kPadStart);
    ASSERT_TRUE(switches.paused);
    // fFrame must not move during five paused steps, and must move again once Start resumes.
    const int frame = fFrame;
    StepFrames(5);
    EXPECT_EQ(fFrame, frame) << "the paused world holds still";
    Tap(kPadStart);
    EXPECT_FALSE(switches.paused);
    StepFrames(2);
    EXPECT_GT(fFrame, frame);
}

TEST_F(PadPlayTest, APausedByStartSaysStartResumesIt)
{
    PlugAtStart();
    StartWithStart();
    Tap(kPadStart);
    ASSERT_TRUE(switches.paused);
    // The pause line names the button that paused, centred at half the field's height.
    EXPECT_TRUE(ShowsCentredLine(Engine()->screen, "Start - Resume", kFieldHeight / 2));
    // Start resumes; P then pauses again from the keyboard, and the line must change to name P.
    Tap(kPadStart);
    SDL_Event p = KeyPress(SDLK_p);
    SDL_PushEvent(&p);
    StepFrame();
    ASSERT_TRUE(switches.paused) << "P paused it again";
    EXPECT_TRUE(ShowsCentredLine(Engine()->screen, "P - Resume", kFieldHeight / 2))
        << "a pause by key names the key";
}

TEST_F(PadPlayTest, BackHeldThenStartQuits)
{
    PlugAtStart();
    // Back is held a frame ahead so that Start arrives with Back already held, the quit chord;
    // StepFrame returns 0 once the program stops.
    pad->Hold(kPadBack);
    StepFrame();
    pad->Hold(kPadStart);
    int running = 1;
    for (int frame = 0; frame < 3 && running; ++frame)
        running = StepFrame();
    EXPECT_EQ(running, 0);
    // GameOver 2 marks a quit from the title without any game.
    EXPECT_EQ(GameOver, 2) << "Start with Back held starts no game";
}

TEST_F(PadPlayTest, PadAttachedAfterStartUpIsFoundAndPlays)
{
    // A scan with no pad finds none; a pad created afterwards must be found within one frame
    // without another OpenPads call.
    OpenPads();
    StepFrames(2);
    ASSERT_EQ(PadsOpen(), 0);
    pad = std::make_unique<VirtualPad>();
    StepFrame();
    EXPECT_EQ(PadsOpen(), 1);
    StartWithStart();
}

TEST_F(PadPlayTest, PadUnpluggedDuringPlayPausesTheGame)
{
    PlugAtStart();
    StartWithStart();
    // Unplugging during play pauses the game and drops the pad from the count.
    pad->Unplug();
    StepFrame();
    EXPECT_TRUE(switches.paused);
    EXPECT_EQ(PadsOpen(), 0);
}

TEST_F(PadPlayTest, PadUnpluggedOnTheTitlePausesNothing)
{
    // The same unplug on the title leaves pause off.
    PlugAtStart();
    pad->Unplug();
    StepFrames(2);
    EXPECT_FALSE(switches.paused);
    EXPECT_EQ(PadsOpen(), 0);
}

TEST_F(PadPlayTest, TwoPadsPlayTogetherAndLosingOneLeavesTheOther)
{
    PlugAtStart();
    // The second pad lives on the stack; OpenPads after its creation opens both.
    VirtualPad second;
    OpenPads();
    ASSERT_EQ(PadsOpen(), 2);
    StartWithStart();
    // The first pad's North and the second's South each set their own boulder row moving, so both
    // pads feed the game at once.
    pad->Hold(kPadNorth);
    second.Hold(kPadSouth);
    StepFrames(2);
    EXPECT_NE(BoulderSet0.state, 0) << "the first pad's North";
    EXPECT_NE(BoulderSet2.state, 0) << "the second pad's South";
    // Losing one of the two pauses the game; the pad left can resume it with Start.
    pad->Unplug();
    StepFrame();
    ASSERT_TRUE(switches.paused);
    EXPECT_EQ(PadsOpen(), 1);
    second.Release(kPadSouth);
    StepFrame();
    second.Hold(kPadStart);
    StepFrames(2);
    EXPECT_FALSE(switches.paused) << "the pad left resumes the game";
}

// SDL 1.2's old limit was eight: every pad plugged in plays, the last as
// well as the first.
TEST_F(PadPlayTest, EveryPadPlaysPastTheEighth)
{
    // Ten pads, two past the old limit; the last one created must still reach the game.
    const int kPads = 10;
    PlugAtStart();
    std::vector<std::unique_ptr<VirtualPad>> more;
    for (int i = 1; i < kPads; ++i)
        more.push_back(std::make_unique<VirtualPad>());
    OpenPads();
    ASSERT_EQ(PadsOpen(), kPads);
    StartWithStart();
    more.back()->Hold(kPadSouth);
    StepFrames(2);
    EXPECT_NE(BoulderSet2.state, 0) << "the tenth pad's South";
}

// The title picture with its pad line, and the one without.
TEST_F(PadPlayTest, TitleSaysAPadIsConnectedOnlyWhileOneIs)
{
    // The title without a pad is captured pixel by pixel to compare against.
    OpenPads();
    StepFrame();
    SDL_Surface* screen = Engine()->screen;
    const std::vector<Uint32> without = [&] {
        std::vector<Uint32> pixels;
        for (int y = 0; y < screen->h; ++y)
            for (int x = 0; x < screen->w; ++x)
                pixels.push_back(RgbAt(screen, x, y));
        return pixels;
    }();
    PlugAtStart();
    StepFrame();
    // More than 100 changed pixels counts as the pad line being drawn.
    int changed = 0;
    for (int y = 0; y < screen->h; ++y)
        for (int x = 0; x < screen->w; ++x)
            changed += RgbAt(screen, x, y) != without[y * screen->w + x];
    EXPECT_GT(changed, 100) << "the pad line is written";
    pad->Unplug();
    // Two frames after the unplug every pixel must match the padless title again.
    StepFrames(2);
    int left = 0;
    for (int y = 0; y < screen->h; ++y)
        for (int x = 0; x < screen->w; ++x)
            left += RgbAt(screen, x, y) != without[y * screen->w + x];
    EXPECT_EQ(left, 0) << "unplugged, the title is as before";
}

} // namespace
