#include "web/Replays.h"

#include <emscripten.h>
#include <unistd.h>

#include <string>

#include "game/MainFile.h"
#include "shared/Session.h"
#include "shared/Switches.h"

// Where the page writes a file it was given.
static const char* const kOfferedReplay = "/offered.rjr";

static bool timed = false;
static double firstFrameMs = 0;

static bool AddressAsksForTimedemo()
{
    // The formatter would break the JavaScript.
    // clang-format off
    return EM_ASM_INT({ return new URLSearchParams(location.search).has('timedemo') ? 1 : 0; });
    // clang-format on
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
    StartPlayback(replay);
    timed = AddressAsksForTimedemo();
    firstFrameMs = emscripten_get_now();
    return "";
}

// "Back to the game": a live session again, from the title.
extern "C" EMSCRIPTEN_KEEPALIVE void LeaveReplay()
{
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
