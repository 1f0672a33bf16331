#include "web/Replays.h"

#include <emscripten.h>
#include <unistd.h>

#include <string>

#include "game/MainFile.h"
#include "shared/ReplaySession.h"

// Where the page writes a file it was given, to be checked, and where it
// hands over a good one after the reload.
static const char* const kOfferedReplay = "/offered.rjr";
static const char* const kHandedReplay = "/replay.rjr";

static bool timed = false;

// The page asks whether the file it wrote is a replay: "" if so, else the
// reader's reason.
extern "C" EMSCRIPTEN_KEEPALIVE const char* CheckOfferedReplay()
{
    static std::string fault;
    Replay replay;
    fault = ReadReplayFile(kOfferedReplay, &replay);
    return fault.c_str();
}

static bool AddressAsksForTimedemo()
{
    // The formatter would break the JavaScript.
    // clang-format off
    return EM_ASM_INT({ return new URLSearchParams(location.search).has('timedemo') ? 1 : 0; });
    // clang-format on
}

void StartSession()
{
    if (access(kHandedReplay, F_OK) != 0) {
        StartRecording();
        return;
    }
    Replay replay;
    const std::string fault = ReadReplayFile(kHandedReplay, &replay);
    unlink(kHandedReplay);
    if (!fault.empty()) { // checked before the reload, so only a page gone wrong
        EM_ASM({ Module.replayRefused(UTF8ToString($0)); }, fault.c_str());
        StartRecording();
        return;
    }
    StartPlayback(replay);
    timed = AddressAsksForTimedemo();
}

bool TimesReplay()
{
    return timed && replaySession.playing;
}

void EndPlayback(double seconds)
{
    emscripten_cancel_main_loop();
    const std::string line =
        timed ? TimedemoLine(replaySession.played, seconds, points, HighScore) : "";
    EM_ASM({ Module.replayEnded($0, $1, UTF8ToString($2)); }, points, HighScore, line.c_str());
}
