// The browser's side of the hall of fame, used by web/hall.js when a hall
// serves the page: the live play's run so far, written for the page to
// submit, and the day's challenge started as a fresh live session on the
// day's seed. Nothing here reaches the network; the page asks.

#include "web/Hall.h"

#include <emscripten.h>

#include "game/MainFile.h"
#include "shared/SafeFile.h"
#include "web/Replays.h"

// Where the run to submit is written for the page to read.
static const char* const kSubmittedRun = "/hall-run.rjr";

// The session of a long play that holds its best game, once it has closed.
struct KeptRun {
    Replay replay;
    int bestScore = 0;
};
static KeptRun kept;

void KeepClosedSession(const Session& closed)
{
    // The first session of a play leaves nothing of an earlier play kept.
    if (closed.part == 1 || closed.bestScore > kept.bestScore)
        kept = {closed.replay, closed.bestScore};
}

// The run "Submit this run" sends: the live session, or the one closed
// before it on the same play that holds a better game.
static bool KeptRunIsBetter()
{
    return session.part > 1 && kept.bestScore > session.bestScore;
}

static const Replay& RunToSubmit()
{
    return KeptRunIsBetter() ? kept.replay : session.replay;
}

// A live session showing its game-over screen: it has a run to offer.
extern "C" EMSCRIPTEN_KEEPALIVE int HallRunOver()
{
    return session.recording && !session.playing && GameOver == kGameOverScreen;
}

// Writes the live play's run to submit, to this frame; 1 when written.
extern "C" EMSCRIPTEN_KEEPALIVE int WriteHallRun()
{
    if (!session.recording)
        return 0;
    const std::string bytes = EncodeReplay(RunToSubmit());
    return WriteFileSafely(kSubmittedRun, bytes.data(), bytes.size());
}

// The highest score any game of the run to submit reached: what the hall
// ranks; -1 while no live session plays (a replay watched or taken over).
extern "C" EMSCRIPTEN_KEEPALIVE int HallBestGame()
{
    if (!session.recording)
        return -1;
    return KeptRunIsBetter() ? kept.bestScore : session.bestScore;
}

// The seed the run to submit was played on.
extern "C" EMSCRIPTEN_KEEPALIVE unsigned HallSessionSeed()
{
    return RunToSubmit().seed;
}

// Today's challenge: a live session on a fresh world with the day's seed,
// from the title, with the best this browser keeps.
extern "C" EMSCRIPTEN_KEEPALIVE void StartChallenge(unsigned seed)
{
    StartFreshSession(seed);
}
