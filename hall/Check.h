#ifndef ROCKJAW_HALL_CHECK_H
#define ROCKJAW_HALL_CHECK_H

#include <cstddef>
#include <string>

#include "shared/Replay.h"
#include "shared/Verify.h"

// The largest replay file: the header, an hour of frames, the CRC. A longer
// body is refused before it is read.
const size_t kMostReplayBytes = kReplayHeaderSize + kLongestReplay + kReplayCrcSize;

// Real time a check may take: the longest run plays in a tenth of it.
const double kMostCheckSeconds = 2;

// A replay read by the game's reader and played again by the game's rules.
struct ProvedRun {
    Replay replay;
    RunTally tally;
};

// Reads the file's bytes and plays them through, one check at a time in the
// process (the rules are global state). Returns "" and fills *proved, or says
// why the run cannot be proved: the reader's reason (damage, another rules
// version, too long) or the time cap.
std::string ProveRun(const std::string& bytes, ProvedRun* proved);

#endif
