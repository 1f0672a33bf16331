#include "shared/Verify.h"

#include <chrono>

#include "game/MainFile.h"
#include "shared/Counted.h"
#include "shared/Frame.h"
#include "shared/Session.h"

// The clock is looked at once in this many frames: a few hundred microseconds.
static const size_t kFramesBetweenLooks = 4096;

std::string PlayUndrawn(const Replay& replay, double mostSeconds, RunTally* tally)
{
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline =
        Clock::now() +
        std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(mostSeconds));
    StartPlayback(replay);
    while (!PlaybackOver()) {
        RunUndrawnFrame();
        if (session.played % kFramesBetweenLooks == 0 && Clock::now() > deadline)
            return "it did not finish within " + std::to_string(mostSeconds) + " s";
    }
    *tally = {session.played, session.games, session.bestScore, points, HighScore};
    return "";
}

std::string TallyLine(const RunTally& tally)
{
    return Counted(tally.frames, "frame") + ", " + Counted(tally.games, "game") + ", best game " +
           std::to_string(tally.bestScore) + ", score " + std::to_string(tally.score) +
           ", high score " + std::to_string(tally.highScore);
}
