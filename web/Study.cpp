// The page's study of a replay (shared/Study.h) and its race against the run
// watched (shared/Ghost.h): what the buttons and keys of web/study.js call,
// between frames.

#include <emscripten.h>

#include <string>

#include "shared/FramePacer.h"
#include "shared/Ghost.h"
#include "shared/Session.h"
#include "shared/Study.h"
#include "shared/Switches.h"
#include "web/Replays.h"
#include "web/Storage.h"

extern "C" {

EMSCRIPTEN_KEEPALIVE int WatchFramesPerSecond()
{
    return kFramesPerSecond;
}

EMSCRIPTEN_KEEPALIVE int WatchJumpSeconds()
{
    return kJumpSeconds;
}

EMSCRIPTEN_KEEPALIVE int WatchedFrame()
{
    return static_cast<int>(session.played);
}

EMSCRIPTEN_KEEPALIVE int WatchedLength()
{
    return static_cast<int>(session.replay.keys.size());
}

// Once the replay stands on the frame it shows: a hold asked for between
// frames plays one more, to hold.
EMSCRIPTEN_KEEPALIVE int WatchHeld()
{
    return study.held && study.heldPicture;
}

EMSCRIPTEN_KEEPALIVE const char* WatchPace()
{
    static std::string name;
    name = StudyPaceName();
    return name.c_str();
}

EMSCRIPTEN_KEEPALIVE void WatchToggleHold()
{
    ToggleStudyHold();
}

EMSCRIPTEN_KEEPALIVE void WatchStep()
{
    StepStudy();
}

// One jump back (-1) or on (1).
EMSCRIPTEN_KEEPALIVE void WatchJump(int direction)
{
    JumpStudy(direction * kJumpSeconds);
    MoveStudy();
}

EMSCRIPTEN_KEEPALIVE void WatchChangePace(int by)
{
    ChangeStudyPace(by);
}

EMSCRIPTEN_KEEPALIVE void WatchTakeOver()
{
    TakeOver();
}

// A race of the run watched, from its title, with the page's kept best.
EMSCRIPTEN_KEEPALIVE void RaceWatchedRun()
{
    const Replay replay = session.replay; // the race replaces the session
    int highScore = 0;
    LoadStoredHighScore(&highScore);
    ResetStudy();
    SetPaused(0);
    StartRace(replay, highScore);
    WakeFrames();
}

} // extern "C"
