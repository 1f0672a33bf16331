#ifndef ROCKJAW_SHARED_VERIFY_H
#define ROCKJAW_SHARED_VERIFY_H

#include <cstddef>
#include <string>

#include "shared/Replay.h"

// What a replay makes when it is played again: what `rockjaw --verify`
// prints and what the hall of fame ranks.
struct RunTally {
    size_t frames = 0;
    int games = 0;     // games started
    int bestScore = 0; // the highest score any of them reached
    int score = 0;     // at the end
    int highScore = 0; // at the end
    // The best game's frames, [bestGameFirst, bestGameEnd) of the replay's
    // keys: from the frame that started it to the frame the player died on,
    // or the replay's end if it was still on. The best game is the first to
    // reach bestScore (the first game of all when none scored); the span is
    // empty when no game started.
    size_t bestGameFirst = 0;
    size_t bestGameEnd = 0;
};

// A check of a run by --verify or the page is done well within this, however
// long the run is.
const double kMostVerifySeconds = 60;

// Plays the replay from its start to its end without drawing, in this
// program: its world and session are the replay's from then on. Stops once
// the calling thread has spent `mostCpuSeconds` of processor time on it (the
// longest run takes about one), however busy the machine is. Returns "" and
// fills *tally, or says why it stopped.
std::string PlayUndrawn(const Replay& replay, double mostCpuSeconds, RunTally* tally);

// "N frames, G games, best game B, score S, high score H".
std::string TallyLine(const RunTally& tally);

#endif
