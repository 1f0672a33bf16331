// Pause, mute and fullscreen, pressed through SDL's event queue into the real
// frame loop.
#include <gtest/gtest.h>

#include <vector>

#include "actors/Geometry.h"
#include "desktop/SDL_main.h"
#include "desktop/Settings.h"
#include "game/Random.h"
#include "shared/Switches.h"
#include "support/Events.h"
#include "support/Pictures.h"
#include "support/Spies.h"
#include "support/TestWorld.h"

namespace {

// SDL_PushEvent gives 0 when the event was queued; the assertion fails the test if the queue
// refuses it.
void Push(SDL_Event event)
{
    ASSERT_EQ(SDL_PushEvent(&event), 0);
}

// GameOver values as these tests read them: 0 while playing, 1 on the game-over screen, 2 on the
// title.
const int kGameOverScreen = 1;
const int kPlayingScreen = 0;
const int kTitleScreen = 2;

class SwitchesTest : public WorldTest {
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        // A fixed seed makes every test's game, and its enemies, play the same way.
        SeedRandom(7);
    }
    void TearDown() override
    {
        // Every switch is put back, and a fullscreen display is toggled back to a window, so the
        // next test starts unpaused, unmuted, shown and windowed.
        SetPaused(0);
        SetMuted(0);
        switches.hidden = 0;
        ReleaseAllKeys();
        if (Engine()->screen->flags & SDL_FULLSCREEN)
            ToggleFullscreen();
    }

public:
    // A game some frames in, enemies on their way; or its game-over screen.
    void GoTo(int screen)
    {
        // A reset world starts on the title, so nothing needs to be done for the title screen.
        if (screen == kTitleScreen)
            return;
        // Return is held for one frame and then released before the 30 frames, so enemies appear
        // without Return still being down.
        Press(SDLK_RETURN);
        StepFrame();
        Release(SDLK_RETURN);
        StepFrames(30);
        if (screen == kGameOverScreen) {
            // Killing the player and running one frame reaches the game-over screen.
            Bug[0].Kill();
            StepFrame();
        }
        ASSERT_EQ(GameOver, screen);
    }
};

TEST_F(SwitchesTest, PauseHoldsTheWorldAndThePictureUntilPPressedAgain)
{
    GoTo(kPlayingScreen);
    Push(KeyPress(SDLK_p));
    StepFrame(); // the frame that drains P is finished like any other
    // The world, the frame counter and the picture are captured right after the pausing frame.
    ASSERT_EQ(switches.paused, 1);
    const std::vector<int> held = WorldState();
    const int pausedFrame = fFrame;
    const Image shown = Snapshot(Engine()->screen);

    Press(SDLK_LEFT); // a held game key is not read while paused
    Press(SDLK_q);
    StepFrames(20);
    // Twenty frames with the left arrow and Q held change neither the world nor the picture.
    EXPECT_EQ(WorldState(), held);
    EXPECT_TRUE(SameImage(Snapshot(Engine()->screen), shown, 720)) << "the paused screen stays";

    Push(KeyPress(SDLK_p));
    StepFrame();
    EXPECT_EQ(switches.paused, 0);
    // The frame that drains the second P only resumes; the world first moves in the frame after.
    EXPECT_EQ(WorldState(), held) << "the world goes on from the next frame";
    const int playerX = Bug[0].x;
    StepFrame();
    // That next frame advances fFrame by one and reads the keys still held: the player moves 5
    // left and the boulder set's state becomes 1.
    EXPECT_EQ(fFrame, pausedFrame + 1);
    EXPECT_EQ(Bug[0].x, playerX - 5) << "the held arrow key is read again";
    EXPECT_EQ(BoulderSet0.state, 1) << "the held Q is read again";
}

// The screen after the frame that follows a start; with P pressed in it or not.
Image ScreenAfterAFrame(SwitchesTest* test, bool pause)
{
    // Both screens come from a reset world on seed 5 reaching a game in the same way, so they
    // differ only by whether P came in the last frame.
    ResetWorld();
    SeedRandom(5);
    test->GoTo(kPlayingScreen);
    SDL_Event p = KeyPress(SDLK_p);
    if (pause)
        SDL_PushEvent(&p);
    StepFrame();
    return Snapshot(Engine()->screen);
}

TEST_F(SwitchesTest, PausedScreenIsTheWorldDimmedWithTheWayBack)
{
    const Image world = ScreenAfterAFrame(this, false);
    const Image paused = ScreenAfterAFrame(this, true);
    ASSERT_EQ(switches.paused, 1);

    // Away from the two texts in the middle, every pixel is the world's at half
    // brightness; the texts are drawn at full brightness.
    long dimmed = 0, bright = 0;
    for (int y = 0; y < 540; ++y)
        for (int x = 0; x < 720; ++x) {
            const Uint32 was = world[y * 720 + x], is = paused[y * 720 + x];
            const bool nearTexts = y >= 230 && y < 290 && x >= 290 && x < 430;
            // Halving is done per channel: the shift moves each channel down and the mask clears
            // the bit carried in from the channel above. For example, 0xFF8040 becomes 0x7F4020.
            if (!nearTexts && is == ((was >> 1) & 0x7F7F7F))
                ++dimmed;
            // Inside the text box, channels above 0x80 are counted as text drawn at full
            // brightness.
            for (int shift = 0; shift < 24 && nearTexts; shift += 8)
                bright += ((is >> shift) & 0xFF) > 0x80 ? 1 : 0;
        }
    // Every pixel outside the 140 by 60 box must be dimmed: 720 * 540 - 140 * 60 = 380400.
    EXPECT_EQ(dimmed, 720L * 540 - 140 * 60);
    EXPECT_GT(bright, 100) << "PAUSED and P - Resume";
}

// The paused screen names what resumes the game as the player has it.
struct ResumeCase {
    const char* name;
    // The action's binding, the event that pauses the game, and the line the paused screen must
    // show for that binding.
    SDLKey pauseKey; // as the settings bind it
    SDL_Event pausing;
    const char* line;
};

// gtest prints a failing parameter with PrintTo, so only the case's name is written instead of its
// raw bytes.
void PrintTo(const ResumeCase& c, std::ostream* out)
{
    *out << c.name;
}

class ResumeLineTest : public SwitchesTest, public ::testing::WithParamInterface<ResumeCase> {
protected:
    void TearDown() override
    {
        // Default settings are restored and applied before the base teardown unpauses, so P is the
        // pause key again for the next test.
        settings = Settings();
        UseSettingsSwitchKeys();
        SwitchesTest::TearDown();
    }
};

TEST_P(ResumeLineTest, NamesTheKeyThatResumes)
{
    const ResumeCase& c = GetParam();
    settings.keys[kPauseAction] = c.pauseKey;
    UseSettingsSwitchKeys();
    GoTo(kPlayingScreen);
    Push(c.pausing);
    StepFrame();
    ASSERT_EQ(switches.paused, 1);
    // The line is drawn centred at half the field's height, and a second paused frame must keep it
    // there.
    EXPECT_TRUE(ShowsCentredLine(Engine()->screen, c.line, kFieldHeight / 2));
    StepFrame();
    EXPECT_TRUE(ShowsCentredLine(Engine()->screen, c.line, kFieldHeight / 2)) << "and keeps it";
    // When the pause is rebound, P no longer toggles it.
    if (c.pauseKey != SDLK_p) {
        Push(KeyPress(SDLK_p));
        StepFrame();
        EXPECT_EQ(switches.paused, 1) << "P is no pause key now";
    }
    // The bound key resumes, including when the pause came from the Pause key or from lost focus.
    Push(KeyPress(c.pauseKey));
    StepFrame();
    EXPECT_EQ(switches.paused, 0) << "the key named resumes";
}

INSTANTIATE_TEST_SUITE_P(
    Keys, ResumeLineTest,
    ::testing::Values(
        ResumeCase{"P", SDLK_p, KeyPress(SDLK_p), "P - Resume"},
        ResumeCase{"ReboundToSpace", SDLK_SPACE, KeyPress(SDLK_SPACE), "Space - Resume"},
        ResumeCase{"PauseKeyNamesTheBoundOne", SDLK_SPACE, KeyPress(SDLK_PAUSE), "Space - Resume"},
        ResumeCase{"FocusLostWithAKeyOfTwoWords", SDLK_RSHIFT, FocusChange(SDL_APPINPUTFOCUS, 0),
                   "Right shift - Resume"}),
    [](const ::testing::TestParamInfo<ResumeCase>& info) { return info.param.name; });

struct PauseCase {
    const char* name;
    SDL_Event event;
    int screen;
    int paused;
};

class PauseEventTest : public SwitchesTest, public ::testing::WithParamInterface<PauseCase> {};

TEST_P(PauseEventTest, PausesOnlyAGameInPlay)
{
    GoTo(GetParam().screen);
    const std::vector<int> before = WorldState();
    Push(GetParam().event);
    StepFrame();
    // In the table, only a loss of input focus, P or the Pause key pauses, and only while a game
    // is in play. Focus gained, a mouse-only focus change and any event on game over leave the
    // game running.
    EXPECT_EQ(switches.paused, GetParam().paused);
    const std::vector<int> after = WorldState();
    StepFrames(3);
    EXPECT_EQ(WorldState() == after, GetParam().paused == 1) << "held while paused";
    // The frame that drains the event still runs the world, so it changes even when it pauses.
    EXPECT_NE(after, before) << "the frame that drained the event was finished";
}

INSTANTIATE_TEST_SUITE_P(
    Events, PauseEventTest,
    ::testing::Values(
        PauseCase{"P", KeyPress(SDLK_p), kPlayingScreen, 1},
        PauseCase{"PauseKey", KeyPress(SDLK_PAUSE), kPlayingScreen, 1},
        PauseCase{"FocusLost", FocusChange(SDL_APPINPUTFOCUS, 0), kPlayingScreen, 1},
        PauseCase{"FocusAndMouseLost", FocusChange(SDL_APPINPUTFOCUS | SDL_APPMOUSEFOCUS, 0),
                  kPlayingScreen, 1},
        PauseCase{"MouseLeft", FocusChange(SDL_APPMOUSEFOCUS, 0), kPlayingScreen, 0},
        PauseCase{"FocusGained", FocusChange(SDL_APPINPUTFOCUS, 1), kPlayingScreen, 0},
        PauseCase{"POnGameOver", KeyPress(SDLK_p), kGameOverScreen, 0},
        PauseCase{"FocusLostOnGameOver", FocusChange(SDL_APPINPUTFOCUS, 0), kGameOverScreen, 0}),
    [](const ::testing::TestParamInfo<PauseCase>& info) { return info.param.name; });

TEST_F(SwitchesTest, POnTheTitleStartsNoPause)
{
    // On the title, P neither pauses nor starts a game.
    Push(KeyPress(SDLK_p));
    StepFrames(2);
    EXPECT_EQ(switches.paused, 0);
    EXPECT_EQ(GameOver, kTitleScreen);
}

TEST_F(SwitchesTest, RegainedFocusDoesNotResume)
{
    GoTo(kPlayingScreen);
    Push(FocusChange(SDL_APPINPUTFOCUS, 0));
    StepFrame();
    const std::vector<int> held = WorldState();
    // Regaining focus does not resume: the game stays paused and held until its pause key comes.
    Push(FocusChange(SDL_APPINPUTFOCUS, 1));
    StepFrames(3);
    EXPECT_EQ(switches.paused, 1);
    EXPECT_EQ(WorldState(), held);
}

TEST_F(SwitchesTest, EscAndCloseStillQuitWhilePaused)
{
    GoTo(kPlayingScreen);
    Push(KeyPress(SDLK_p));
    StepFrame();
    Push(KeyPress(SDLK_ESCAPE));
    // StepFrame returns 0 when the loop should end. Esc and a quit event each end it while paused,
    // and the pause stays set.
    EXPECT_EQ(StepFrame(), 0);
    Push(QuitEvent());
    EXPECT_EQ(StepFrame(), 0);
    EXPECT_EQ(switches.paused, 1);
}

TEST_F(SwitchesTest, AGameEndedInThePausingFrameIsNotPaused)
{
    GoTo(kPlayingScreen);
    // The player dies in the same frame that drains P. The game ends in that frame, so no pause is
    // set on the game-over screen.
    Bug[0].Kill();
    Push(KeyPress(SDLK_p));
    StepFrame();
    EXPECT_EQ(GameOver, kGameOverScreen);
    EXPECT_EQ(switches.paused, 0);
}

class HiddenWindowTest : public SwitchesTest, public ::testing::WithParamInterface<int> {};

TEST_P(HiddenWindowTest, AMinimizedWindowDrawsNothingAndHoldsTheWorldUntilShown)
{
    GoTo(GetParam());
    // Losing SDL_APPACTIVE hides the window. The frame that drains it runs, and later frames
    // neither flip nor change the world.
    Push(FocusChange(SDL_APPACTIVE, 0));
    StepFrame();
    const std::vector<int> before = WorldState();
    const long flipsBefore = Flips();
    StepFrames(30);
    EXPECT_EQ(Flips(), flipsBefore) << "a frame drawn for nobody";
    EXPECT_EQ(WorldState(), before);
    Push(QuitEvent());
    // WaitWhilePaused only waits for an event to be queued; it leaves the event in place, so the
    // next frame still sees the quit.
    WaitWhilePaused(); // sleeps until the event comes; here it is there already
    EXPECT_EQ(StepFrame(), 0) << "the event waited for is still there";

    // Shown again, the loop flips once more and stays on the same screen it was on before being
    // hidden.
    Push(FocusChange(SDL_APPACTIVE, 1));
    StepFrames(2);
    EXPECT_GT(Flips(), flipsBefore);
    EXPECT_EQ(GameOver, GetParam()) << "shown again, the screen goes on where it was";
}

INSTANTIATE_TEST_SUITE_P(Screens, HiddenWindowTest,
                         ::testing::Values(kTitleScreen, kGameOverScreen, kPlayingScreen));

// The loop then waits for the next event: the frame that takes the window's
// showing must show the paused screen itself.
TEST_F(SwitchesTest, APausedGameShownAgainIsShownInTheFrameThatSeesIt)
{
    GoTo(kPlayingScreen);
    Push(KeyPress(SDLK_p));
    StepFrame();
    Push(FocusChange(SDL_APPACTIVE, 0));
    StepFrame();
    SDL_FillRect(Engine()->screen, nullptr, 0); // what a hidden fullscreen window keeps
    const long flips = Flips();
    // Show and focus come in one drain; that frame must flip exactly once with the paused screen,
    // since the loop would otherwise wait for another event.
    Push(FocusChange(SDL_APPACTIVE, 1));
    Push(FocusChange(SDL_APPINPUTFOCUS, 1));
    StepFrame();
    EXPECT_EQ(Flips(), flips + 1);
    EXPECT_TRUE(ShowsCentredLine(Engine()->screen, "P - Resume", kFieldHeight / 2));
    EXPECT_EQ(switches.paused, 1);
}

TEST_F(SwitchesTest, WaitWhilePausedWaitsForAnEventAndReturnsOnIt)
{
    const long delaysBefore = Delays();
    WaitWhilePaused(); // not paused: at once
    EXPECT_EQ(Delays(), delaysBefore);

    GoTo(kPlayingScreen);
    Push(KeyPress(SDLK_p));
    StepFrame();
    ASSERT_EQ(switches.paused, 1);
    // The key comes while the game sleeps, after a few looks.
    OnDelay([&](long count) {
        if (count == delaysBefore + 3)
            Push(KeyPress(SDLK_ESCAPE));
    });
    WaitWhilePaused();
    OnDelay(nullptr);
    EXPECT_EQ(Delays(), delaysBefore + 3) << "it slept until the key came, and no longer";
    EXPECT_EQ(StepFrame(), 0) << "the event it waited for is still there";
}

// Key presses as one drain brings them: SDL's key state shows the keys down
// by the time their events are handled, and the next frame reads it.
void ArriveTogether(const std::vector<SDL_Event>& events, const std::vector<SDLKey>& held)
{
    // Events are queued and the keys are marked down before one drain handles them, so the frame
    // after reads SDL's key state as a real arrival would leave it.
    for (const SDL_Event& event : events)
        Push(event);
    for (SDLKey key : held)
        Press(key);
    DrainDesktopEvents();
}

// Each switch key pressed at some frame, against the same frames without it.
struct QuietKeyCase {
    const char* name;
    std::vector<SDL_Event> events;
    // The keys SDL's key state shows as down together with the events.
    std::vector<SDLKey> held; // as SDL's key state shows them with the events
    int screen;
};

class QuietKeyTest : public SwitchesTest, public ::testing::WithParamInterface<QuietKeyCase> {
protected:
    std::vector<int> RunWithKeys(bool pressed)
    {
        // Each run resets the world and key state and reseeds with 11, so the runs with and
        // without the keys start alike.
        ResetWorld();
        ReleaseAllKeys();
        SeedRandom(11);
        GoTo(GetParam().screen);
        if (pressed)
            ArriveTogether(GetParam().events, GetParam().held);
        StepFrame();
        ReleaseAllKeys(); // Return goes up only once Alt is up: both now
        // Forty frames give the world time to show any effect the keys had.
        StepFrames(40);
        return WorldState();
    }
};

TEST_P(QuietKeyTest, LeavesTheWorldAsItWouldBe)
{
    const std::vector<int> without = RunWithKeys(false);
    const size_t soundsWithout = SoundsPlayed().size();
    SoundsPlayed().clear();
    // The run with the key must match the world and the sound count of the run without it.
    EXPECT_EQ(RunWithKeys(true), without);
    EXPECT_EQ(SoundsPlayed().size(), soundsWithout);
    // After a fullscreen toggle, the engine's screen pointer is still the current video surface.
    EXPECT_EQ(SDL_GetVideoSurface(), Engine()->screen) << "the display surface stays";
}

// Alt goes down first, then Return with the Alt modifier, as a real Alt+Enter arrives.
const std::vector<SDL_Event> kAltEnter = {KeyPress(SDLK_LALT, KMOD_LALT),
                                          KeyPress(SDLK_RETURN, KMOD_LALT)};

INSTANTIATE_TEST_SUITE_P(
    Keys, QuietKeyTest,
    ::testing::Values(
        QuietKeyCase{"F11OnTitle", {KeyPress(SDLK_F11)}, {}, kTitleScreen},
        QuietKeyCase{"F11Playing", {KeyPress(SDLK_F11)}, {}, kPlayingScreen},
        QuietKeyCase{"F11OnGameOver", {KeyPress(SDLK_F11)}, {}, kGameOverScreen},
        QuietKeyCase{"AltEnterOnTitle", kAltEnter, {SDLK_LALT, SDLK_RETURN}, kTitleScreen},
        QuietKeyCase{"AltEnterPlaying", kAltEnter, {SDLK_LALT, SDLK_RETURN}, kPlayingScreen},
        QuietKeyCase{"AltEnterOnGameOver", kAltEnter, {SDLK_LALT, SDLK_RETURN}, kGameOverScreen},
        QuietKeyCase{"MutePlaying", {KeyPress(SDLK_m)}, {}, kPlayingScreen},
        QuietKeyCase{"MuteOnGameOver", {KeyPress(SDLK_m)}, {}, kGameOverScreen}),
    [](const ::testing::TestParamInfo<QuietKeyCase>& info) { return info.param.name; });

class AltEnterTest : public SwitchesTest, public ::testing::WithParamInterface<int> {};

TEST_P(AltEnterTest, ReturnLeftDownAfterAltStartsNoGame)
{
    GoTo(GetParam());
    ArriveTogether(kAltEnter, {SDLK_LALT, SDLK_RETURN});
    StepFrame();
    // After the toggle, Alt is released while Return stays down in the key state; the next two
    // frames must not start or restart a game.
    Release(SDLK_LALT); // Return is still down, as SDL last told
    const int frame = fFrame;
    StepFrames(2);
    EXPECT_EQ(GameOver, GetParam());
    // On the title fFrame reads 1; in a game or on game over it advances two frames as normal.
    EXPECT_EQ(fFrame, GetParam() == kTitleScreen ? 1 : frame + 2) << "no new game";
}

INSTANTIATE_TEST_SUITE_P(Screens, AltEnterTest,
                         ::testing::Values(kTitleScreen, kPlayingScreen, kGameOverScreen));

TEST_F(SwitchesTest, FullscreenKeysTwiceGiveTheWindowBack)
{
    const Uint32 windowFlags = Engine()->screen->flags;
    Push(KeyPress(SDLK_F11));
    StepFrame();
    const Uint32 toggledFlags = Engine()->screen->flags;
    // F11 and right Alt+Return both toggle fullscreen, so the two presses return to the window's
    // flags.
    Push(KeyPress(SDLK_RETURN, KMOD_RALT));
    StepFrame();
    EXPECT_EQ(Engine()->screen->flags, windowFlags);
    // The toggled flags differ from the window's only in SDL_FULLSCREEN.
    EXPECT_EQ(toggledFlags ^ windowFlags, static_cast<Uint32>(SDL_FULLSCREEN)) << "toggled once";
}

struct MuteCase {
    const char* name;
    int screen;
    // Whether the mute mark appears: not on the title, and on both game screens.
    int marked;
};

class MuteTest : public SwitchesTest, public ::testing::WithParamInterface<MuteCase> {};

// Where the mark lies: the bottom-left corner.
long LitInCorner(SDL_Surface* screen)
{
    long lit = 0;
    for (int y = 500; y < 540; ++y)
        for (int x = 0; x < 80; ++x)
            lit += RgbAt(screen, x, y) >= 0xF0C000 ? 1 : 0; // the glyphs' light yellows
    return lit;
}

TEST_P(MuteTest, MTurnsTheSoundOffAndOnWithAMarkInPlay)
{
    GoTo(GetParam().screen);
    // One frame runs first so the corner is measured on a drawn screen before M.
    StepFrame();
    const long litUnmuted = LitInCorner(Engine()->screen);
    Push(KeyPress(SDLK_m));
    StepFrame();
    EXPECT_EQ(switches.muted, 1);
    // Muting sets channel 0's volume to 0; asking Mix_Volume with -1 reads it without changing it.
    EXPECT_EQ(Mix_Volume(0, -1), 0) << "the squash's channel plays at volume 0";
    EXPECT_EQ(LitInCorner(Engine()->screen) > litUnmuted, GetParam().marked == 1);

    Push(KeyPress(SDLK_m));
    StepFrame();
    EXPECT_EQ(switches.muted, 0);
    EXPECT_EQ(Mix_Volume(0, -1), MIX_MAX_VOLUME);
    // Unmuting restores full volume and exactly the corner's unmuted pixel count, so the mark
    // leaves nothing behind.
    EXPECT_EQ(LitInCorner(Engine()->screen), litUnmuted);
}

INSTANTIATE_TEST_SUITE_P(Screens, MuteTest,
                         ::testing::Values(MuteCase{"Title", kTitleScreen, 0},
                                           MuteCase{"Playing", kPlayingScreen, 1},
                                           MuteCase{"GameOver", kGameOverScreen, 1}),
                         [](const ::testing::TestParamInfo<MuteCase>& info) {
                             return info.param.name;
                         });

} // namespace
