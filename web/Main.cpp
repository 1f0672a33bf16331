// The browser's program around the game: the page calls main once the game's
// files, the kept high score and any replay handed over are in place; the
// browser then calls Frame before each repaint, and Frame runs as many game
// frames as 60 a second owe (a replay under ?timedemo: as many as it can).

#include <SDL.h>
#include <emscripten.h>

#include "engine/GameEngine.h"
#include "game/MainFile.h"
#include "game/Platform.h"
#include "shared/FrameRate.h"
#include "shared/GameKeys.h"
#include "shared/ReplaySession.h"
#include "shared/Switches.h"
#include "web/Replays.h"
#include "web/Storage.h"

static const double kFrameMs = 1000.0 / kFramesPerSecond;
// After a longer stall (a busy machine, a debugger) the game goes on from
// where it was instead of racing through the frames it missed.
static const int kMostFramesAtOnce = 4;
// A replay played as fast as it can still gives the page a repaint this often.
static const double kTimedSliceMs = 50;

struct WebPacer {
    double anchor = 0;
    long long framesSinceAnchor = 0;
    double firstFrame = 0; // when the game was ready for its first frame
};

static GameEngine engine;
static WebPacer pacer;

// A page address ending in ?seed=N deals the run that seed deals on the
// desktop; without one the clock seeds, as there.
static unsigned pageSeed = 0;

static unsigned PageSeed()
{
    return pageSeed;
}

static void TakeSeedFromPage()
{
    // The formatter would break the JavaScript.
    // clang-format off
    const double seed = EM_ASM_DOUBLE({
        var seed = new URLSearchParams(location.search).get('seed');
        return seed !== null && /^[0-9]+$/.test(seed) && Number(seed) < 4294967296 ? Number(seed) : -1;
    });
    // clang-format on
    if (seed < 0)
        return;
    pageSeed = static_cast<unsigned>(seed);
    platform.seed = PageSeed;
}

// The page hidden or left: a game in play pauses, as on the desktop.
static bool IsPageLoss(const SDL_Event& event)
{
    return event.type == SDL_WINDOWEVENT && (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST ||
                                             event.window.event == SDL_WINDOWEVENT_HIDDEN);
}

static void DrainEvents()
{
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        HandleSwitchEvent(event);
        if (IsPageLoss(event) && GameOver == 0)
            SetPaused(1);
    }
}

static void RunFrame()
{
    const int paused = switches.paused;
    if (!paused)
        HandleGameKeys(SessionKeys(ReadGameKeys(SDL_GetKeyState(nullptr))));
    DrainEvents();
    if (!paused) {
        BackGround(&engine);
        GameLoop(&engine);
    }
    UnpauseUnlessPlaying();
    DrawSwitchMarks(&engine);
    SDL_Flip(engine.screen);
}

// Frames are due at whole periods after the anchor; half a period of slack
// keeps a display refreshing at 60 Hz from owing 0 and then 2.
static int FramesDue(double now)
{
    const long long due =
        static_cast<long long>((now - pacer.anchor) / kFrameMs + 0.5) - pacer.framesSinceAnchor;
    if (due <= kMostFramesAtOnce)
        return static_cast<int>(due);
    pacer.anchor = now;
    pacer.framesSinceAnchor = 0;
    return 1;
}

static void RunDueFrames()
{
    const int due = FramesDue(emscripten_get_now());
    for (int i = 0; i < due && !PlaybackOver(); ++i) {
        RunFrame();
        ++pacer.framesSinceAnchor;
    }
}

// Unpaced, yet the page stays live: P and M still act between slices.
static void RunFramesForASlice()
{
    const double until = emscripten_get_now() + kTimedSliceMs;
    do
        RunFrame();
    while (!switches.paused && !PlaybackOver() && emscripten_get_now() < until);
}

static void Frame()
{
    if (TimesReplay())
        RunFramesForASlice();
    else
        RunDueFrames();
    if (PlaybackOver())
        EndPlayback((emscripten_get_now() - pacer.firstFrame) / 1000);
}

int main()
{
    TakeSeedFromPage();
    KeepHighScoreInBrowser();
    StartSession();
    GameStart(&engine);
    pacer.anchor = emscripten_get_now() - kFrameMs;
    pacer.firstFrame = emscripten_get_now();
    EM_ASM({ Module.gameStarted(); });
    emscripten_set_main_loop(Frame, 0, 0);
    return 0;
}
