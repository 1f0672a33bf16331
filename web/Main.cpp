// The browser's program around the game: the page calls main once the game's
// files and the kept high score are in place; the browser then calls Frame
// before each repaint, and Frame runs as many game frames as 60 a second owe
// (a replay under ?timedemo: as many as it can). Once the paused screen is
// shown, Frame asks for no repaint until the page wakes it (web/rest.js).

#include <SDL.h>
#include <emscripten.h>

#include "engine/GameEngine.h"
#include "game/MainFile.h"
#include "game/Platform.h"
#include "shared/Frame.h"
#include "shared/FramePacer.h"
#include "shared/GameKeys.h"
#include "shared/Ghost.h"
#include "shared/Session.h"
#include "shared/Study.h"
#include "shared/Switches.h"
#include "web/Hall.h"
#include "web/Live.h"
#include "web/Pads.h"
#include "web/Replays.h"
#include "web/Storage.h"

// After a longer stall (a busy machine, a debugger) the game goes on from
// where it was instead of racing through the frames it missed.
static const int kMostFramesAtOnce = 4;
// A replay played as fast as it can still gives the page a repaint this often.
static const double kTimedSliceMs = 50;

static GameEngine engine;
static FramePacer pacer(kMostFramesAtOnce, 0);

// A page address ending in ?seed=N deals the run that seed deals on the
// desktop; without one the clock seeds, as there.
static unsigned PageSeed()
{
    // The formatter would break the JavaScript.
    // clang-format off
    const double seed = EM_ASM_DOUBLE({
        var seed = new URLSearchParams(location.search).get('seed');
        return seed !== null && /^[0-9]+$/.test(seed) && Number(seed) < 4294967296 ? Number(seed) : -1;
    });
    // clang-format on
    return seed < 0 ? MillisecondTicks() : static_cast<unsigned>(seed);
}

// The page hidden or left: a game in play pauses, as on the desktop.
static void OnPageEvent(const SDL_Event& event)
{
    const bool pageLost =
        event.type == SDL_WINDOWEVENT && (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST ||
                                          event.window.event == SDL_WINDOWEVENT_HIDDEN);
    if (pageLost && GameOver == kPlayingScreen)
        SetPaused(1);
}

static void DrainPageEvents()
{
    DrainSdlEvents(OnPageEvent);
    HandleBrowserPads();
}

static Uint8 KeyboardKeys()
{
    return LiveKeys(ReadGameKeys(SDL_GetKeyState(nullptr)) | BrowserPadKeys());
}

// A paused game's screen is handed to the canvas once, and again only when
// something on it changes (the sound's mark): a paused page draws nothing.
struct Shown {
    int paused = 0;
    int muted = 0;
};
static Shown shown;

static void ShowOnCanvas(GameEngine* screen)
{
    FlipScreen(screen);
    shown = {switches.paused, switches.muted};
    EM_ASM({ Module.frameShown(); });
}

static bool PausedScreenShown()
{
    return switches.paused && shown.paused && shown.muted == switches.muted;
}

// What the page draws over the game's frame: the pad's line on the title, a
// raced run's ghost and the live race's; where the player was, for the race.
static void DrawPageMarks(GameEngine* screen)
{
    DrawBrowserPadLine(screen);
    DrawRaceGhost(screen);
    DrawLiveGhosts(screen);
    FollowOwnGhost();
}

// The browser shows one picture a repaint: the frames due at once are drawn
// but handed to the canvas only at the end of their repaint or slice.
static const FrameHost kUnshownFrame = {KeyboardKeys, DrainPageEvents, DrawPageMarks, nullptr,
                                        KeepClosedSession};

static void RunDueFrames()
{
    FollowStudyPace(&pacer, emscripten_get_now());
    const int due = pacer.FramesOwed(emscripten_get_now());
    for (int i = 0; i < due && !PlaybackOver(); ++i) {
        RunFrame(&engine, kUnshownFrame);
        pacer.FrameRan();
    }
    if (due > 0)
        ShowOnCanvas(&engine);
}

// Unpaced, yet the page stays live: P and M still act between slices.
static void RunFramesForASlice()
{
    const double until = emscripten_get_now() + kTimedSliceMs;
    do
        RunFrame(&engine, kUnshownFrame);
    while (!switches.paused && !PlaybackOver() && emscripten_get_now() < until);
    ShowOnCanvas(&engine);
}

static bool resting = false;

// The paused screen stays shown and nothing repaints: the page wakes the
// frames at a key, a touch or a pad's button.
static void Rest()
{
    resting = true;
    emscripten_pause_main_loop();
    EM_ASM({ Module.rest(); });
}

extern "C" EMSCRIPTEN_KEEPALIVE void WakeFrames()
{
    if (!resting)
        return;
    resting = false;
    emscripten_resume_main_loop();
    EM_ASM({ Module.woken(); });
}

// A live run watched that waited at its edge plays on at its pace from now,
// not racing through the frames the wait owed.
static bool waitedForKeys = false;

static void Frame()
{
    if (LiveWaitsForKeys()) {
        DrainPageEvents();
        waitedForKeys = true;
        return;
    }
    if (waitedForKeys) {
        pacer = FramePacer(kMostFramesAtOnce, emscripten_get_now());
        waitedForKeys = false;
    }
    // The replay's last frame, or the paused screen, stays shown; the keys
    // and pads are still heard.
    if (PlaybackOver() || PausedScreenShown()) {
        DrainPageEvents();
        if (PausedScreenShown())
            Rest();
        return;
    }
    if (TimesReplay())
        RunFramesForASlice();
    else
        RunDueFrames();
    FeelSquashes();
    if (PlaybackOver() && !WatchesLiveRun())
        EndPlayback();
}

void StartFreshSession(unsigned seed)
{
    int highScore = 0;
    LoadStoredHighScore(&highScore);
    SetPaused(0);
    StartLiveSession(seed, highScore);
    WakeFrames();
    EM_ASM({ Module.liveSessionStarted(); });
}

void StartPageSession()
{
    StartFreshSession(PageSeed());
}

int main()
{
    platform.seed = PageSeed;
    KeepHighScoreInBrowser();
    GameStart(&engine);
    RecordStartedWorld();
    pacer = FramePacer(kMostFramesAtOnce, emscripten_get_now());
    EM_ASM({ Module.gameStarted(); });
    emscripten_set_main_loop(Frame, 0, 0);
    return 0;
}
