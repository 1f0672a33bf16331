// The browser's side of the hall of fame, used by web/hall.js when a hall
// serves the page: the live session's run so far, written for the page to
// submit, and the day's challenge started as a fresh live session on the
// day's seed. Nothing here reaches the network; the page asks.

#include <emscripten.h>

#include "game/MainFile.h"
#include "shared/SafeFile.h"
#include "shared/Session.h"
#include "shared/Switches.h"
#include "web/Storage.h"

// Where the run to submit is written for the page to read.
static const char* const kSubmittedRun = "/hall-run.rjr";

// A live session showing its game-over screen: it has a run to offer.
extern "C" EMSCRIPTEN_KEEPALIVE int HallRunOver()
{
    return session.recording && !session.playing && GameOver == kGameOverScreen;
}

// Writes the live session's run, from its start to this frame; 1 when written.
extern "C" EMSCRIPTEN_KEEPALIVE int WriteHallRun()
{
    if (!session.recording)
        return 0;
    const std::string bytes = EncodeReplay(session.replay);
    return WriteFileSafely(kSubmittedRun, bytes.data(), bytes.size());
}

// The highest score any game of the session reached: what the hall ranks.
extern "C" EMSCRIPTEN_KEEPALIVE int HallBestGame()
{
    return session.bestScore;
}

// The seed the live session was started with.
extern "C" EMSCRIPTEN_KEEPALIVE unsigned HallSessionSeed()
{
    return session.replay.seed;
}

// Today's challenge: a live session on a fresh world with the day's seed,
// from the title, with the best this browser keeps.
extern "C" EMSCRIPTEN_KEEPALIVE void StartChallenge(unsigned seed)
{
    int highScore = 0;
    LoadStoredHighScore(&highScore);
    SetPaused(0);
    StartLiveSession(seed, highScore);
}
