#include "web/Replays.h"

#include <emscripten.h>
#include <unistd.h>

#include <string>

#include "game/MainFile.h"
#include "shared/Ghost.h"
#include "shared/Session.h"
#include "shared/Study.h"
#include "shared/Switches.h"
#include "shared/Verify.h"

// Where the page writes a file it was given.
static const char* const kOfferedReplay = "/offered.rjr";

static bool timed = false;
static double firstFrameMs = 0;

// Whether the page's address has ?NAME.
static bool AddressAsksFor(const char* name)
{
    // The formatter would break the JavaScript.
    // clang-format off
    return EM_ASM_INT({ return new URLSearchParams(location.search).has(UTF8ToString($0)) ? 1 : 0; }, name);
    // clang-format on
}

// ?verify: the replay is played at once without drawing, as `rockjaw
// --verify` plays it, and the page says what it made.
static void Verify(const Replay& replay)
{
    RunTally tally;
    const std::string fault = PlayUndrawn(replay, kMostVerifySeconds, &tally);
    const std::string line = fault.empty() ? TallyLine(tally) : "cannot verify it: " + fault;
    EM_ASM({ Module.replayVerified($0, $1, UTF8ToString($2)); }, points, HighScore, line.c_str());
}

// The page offers the file it wrote: a good replay starts playing at once
// and "" is returned; else the reader's reason, and the game goes on as it was.
extern "C" EMSCRIPTEN_KEEPALIVE const char* PlayOfferedReplay()
{
    static std::string fault;
    Replay replay;
    fault = ReadReplayFile(kOfferedReplay, &replay);
    unlink(kOfferedReplay);
    if (!fault.empty())
        return fault.c_str();
    SetPaused(0);
    WakeFrames();
    EndRace();
    if (AddressAsksFor("verify")) {
        Verify(replay);
        return "";
    }
    WatchReplay(replay);
    timed = AddressAsksFor("timedemo");
    firstFrameMs = emscripten_get_now();
    return "";
}

// The page refuses a larger file before it copies it anywhere.
extern "C" EMSCRIPTEN_KEEPALIVE unsigned LargestReplayFile()
{
    return kLargestReplayFile;
}

// "Back to the game": a live session again, from the title, after a replay,
// its practice or its race.
extern "C" EMSCRIPTEN_KEEPALIVE void LeaveReplay()
{
    EndRace();
    ResetStudy();
    StartPageSession();
}

bool TimesReplay()
{
    return timed && session.playing;
}

void EndPlayback()
{
    const double seconds = (emscripten_get_now() - firstFrameMs) / 1000;
    const std::string line = timed ? TimedemoLine(session.played, seconds, points, HighScore) : "";
    EM_ASM({ Module.replayEnded($0, $1, UTF8ToString($2)); }, points, HighScore, line.c_str());
}
