#include "desktop/SDL_main.h"

#include <chrono>
#include <thread>

#include "desktop/Alsa.h"
#include "desktop/Display.h"
#include "desktop/DisplayHold.h"
#include "desktop/GameFolder.h"
#include "desktop/HighScore.h"
#include "desktop/HighScorePath.h"
#include "desktop/Options.h"
#include "desktop/Pads.h"
#include "desktop/PlayerKeys.h"
#include "desktop/Recording.h"
#include "desktop/Settings.h"
#include "desktop/Watch.h"
#include "desktop/Wayland.h"
#include "desktop/WholePixels.h"
#include "desktop/WindowScale.h"
#include "engine/GameEngine.h"
#include "game/MainFile.h"
#include "shared/Frame.h"
#include "shared/FramePacer.h"
#include "shared/Session.h"
#include "shared/Study.h"
#include "shared/Switches.h"

int running = 1;

static void OnDesktopEvent(const SDL_Event& event)
{
    if (event.type == SDL_QUIT)
        running = 0;
    if (event.type == SDL_KEYDOWN && event.key.keysym.sym == SDLK_ESCAPE)
        running = 0;
    HandleWatchKey(event);
    RememberSwitches();
}

void DrainDesktopEvents()
{
    DrainSdlEvents(OnDesktopEvent);
    if (HandlePads())
        running = 0;
}

static const FrameHost kDesktopFrame = {ReadPlayerKeys, DrainDesktopEvents, DrawPadMark, FlipScreen,
                                        WriteClosedSession};
// Faster than play, the frames of one period are shown as one: the last.
static const FrameHost kUnshownDesktopFrame = {ReadPlayerKeys, DrainDesktopEvents, DrawPadMark,
                                               nullptr, WriteClosedSession};

static void RunLoopFrame(GameEngine* engine, const FrameHost& host)
{
    RetryHighScore();
    RunFrame(engine, host);
}

void RunDesktopFrame(GameEngine* engine)
{
    RunLoopFrame(engine, kDesktopFrame);
}

// SDL_WaitEvent looks a hundred times a second, which alone costs a paused
// game over 1 % of a core; twenty times is quick enough to answer a key.
const Uint32 kPausedLookMs = 50;

void WaitWhilePaused()
{
    while ((switches.paused || switches.hidden || StudyHoldsFrame()) && !SDL_PollEvent(nullptr) &&
           !PadsChanged()) {
        SDL_Delay(kPausedLookMs);
        WatchPads(); // a pad plugged back in can resume the game
    }
}

static double NowMs()
{
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

// A frame that ends more than a period late may be caught up; later than
// that, the loop goes on from where it is.
const int kMostFramesOwed = 2;

// Sleeps until the next frame is due; returns the frames owed.
static int AwaitFrame(FramePacer* pacer)
{
    int owed;
    while ((owed = pacer->FramesOwed(NowMs())) == 0)
        std::this_thread::sleep_for(
            std::chrono::duration<double, std::milli>(pacer->NextFrameAt() - NowMs()));
    return owed;
}

static void RunFrameLoop(GameEngine* engine)
{
    FramePacer pacer(kMostFramesOwed, NowMs());
    while (running == 1 && !PlaybackOver()) {
        WaitWhilePaused();
        FollowStudyPace(&pacer, NowMs());
        const int owed = PacesFrames() ? AwaitFrame(&pacer) : 1;
        const bool shown = owed == 1 || pacer.pace <= kNormalPace;
        RunLoopFrame(engine, shown ? kDesktopFrame : kUnshownDesktopFrame);
        pacer.FrameRan();
    }
}

int SDL_main(int argc, char** argv)
{
    const Options options = ParseOptions(argc, argv);
    int status = AnswerOptions(options);
    if (status >= 0)
        return status;
    if (options.replay == kVerifyReplay)
        return VerifyReplayFile(options.replayFile);
    status = PrepareReplay(options);
    if (status >= 0)
        return status;
    LoadSettings(options);
    PreparePads();
    PlaceHighScore(EnterGameFolder());
    if (PlaysLive())
        KeepHighScoreInFile();
    QuietIdleWaylandProbe();
    HoldDisplay();
    SetVideoEnvironment(settings.scale);
    QuietAlsa();
    // Static: the engine's pictures stay held through SDL_Quit at exit.
    static GameEngine engine;
    engine.checkDisplay = RefuseUnseenWindowAndWatchDisplay;
    GameStart(&engine);
    ReleaseDisplay();
    KeepWholePixelsInFullscreen();
    OpenPads();
    ApplySettings();
    StartDesktopSession();
    RunFrameLoop(&engine);
    FinishHighScore();
    return EndReplay();
}
