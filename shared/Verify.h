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
};

// A check of a run by --verify or the page is done well within this, however
// long the run is.
const double kMostVerifySeconds = 60;

// Plays the replay from its start to its end without drawing, in this
// program: its world and session are the replay's from then on. Stops after
// `mostSeconds` of real time (a run of the longest length takes well under
// one). Returns "" and fills *tally, or says why it stopped.
std::string PlayUndrawn(const Replay& replay, double mostSeconds, RunTally* tally);

// "N frames, G games, best game B, score S, high score H".
std::string TallyLine(const RunTally& tally);

#endif
