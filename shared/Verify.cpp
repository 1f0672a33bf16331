#include "shared/Verify.h"

#include <time.h>

#include <cstdint>
#include <cstdio>

#include "game/MainFile.h"
#include "shared/Counted.h"
#include "shared/Frame.h"
#include "shared/Session.h"

// The clock is looked at once in this many frames: a few hundred microseconds.
static const size_t kFramesBetweenLooks = 4096;

static double ThreadCpuSeconds()
{
    timespec spent{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &spent);
    return static_cast<double>(spent.tv_sec) + static_cast<double>(spent.tv_nsec) / 1e9;
}

// The frames of the game on and of the best game so far, followed from the
// screen a frame began and ended on and the session's tally of it.
struct GameSpans {
    static const size_t kOn = SIZE_MAX; // the end of a game still on
    size_t currentFirst = 0, currentEnd = kOn;
    size_t bestFirst = 0, bestEnd = 0;
    bool bestIsCurrent = false;
};

static void FollowGames(size_t frame, int screenBefore, int gamesBefore, int bestBefore,
                        GameSpans* spans)
{
    if (session.games > gamesBefore) { // Enter started a game on this frame
        spans->currentFirst = frame;
        spans->currentEnd = GameSpans::kOn;
        spans->bestIsCurrent = gamesBefore == 0; // the first game is the best until beaten
    }
    if (screenBefore == kPlayingScreen &&
        GameOver != kPlayingScreen) // the player died on this frame
        spans->currentEnd = frame + 1;
    if (session.bestScore > bestBefore)
        spans->bestIsCurrent = true;
    if (spans->bestIsCurrent) {
        spans->bestFirst = spans->currentFirst;
        spans->bestEnd = spans->currentEnd;
    }
}

std::string PlayUndrawn(const Replay& replay, double mostCpuSeconds, RunTally* tally)
{
    const double deadline = ThreadCpuSeconds() + mostCpuSeconds;
    StartPlayback(replay);
    GameSpans spans;
    while (!PlaybackOver()) {
        const int screenBefore = GameOver, gamesBefore = session.games;
        const int bestBefore = session.bestScore;
        RunUndrawnFrame();
        FollowGames(session.played - 1, screenBefore, gamesBefore, bestBefore, &spans);
        if (session.played % kFramesBetweenLooks == 0 && ThreadCpuSeconds() > deadline) {
            char why[80];
            std::snprintf(why, sizeof why, "it took more than %g s of processor time",
                          mostCpuSeconds);
            return why;
        }
    }
    *tally = {session.played,
              session.games,
              session.bestScore,
              points,
              HighScore,
              spans.bestFirst,
              spans.bestEnd == GameSpans::kOn ? session.played : spans.bestEnd};
    return "";
}

std::string TallyLine(const RunTally& tally)
{
    return Counted(tally.frames, "frame") + ", " + Counted(tally.games, "game") + ", best game " +
           std::to_string(tally.bestScore) + ", score " + std::to_string(tally.score) +
           ", high score " + std::to_string(tally.highScore);
}
