#ifndef ROCKJAW_HALL_CHECK_H
#define ROCKJAW_HALL_CHECK_H

#include <cstddef>
#include <string>

#include "shared/Replay.h"
#include "shared/Verify.h"

// Processor time a check may take: the longest run, an hour that ends on the
// game-over screen, takes about one second of it, and several times that
// under the sanitizers. A check past it is the machine's fault, not the run's.
const double kMostCheckCpuSeconds = 20;

// A replay read by the game's reader and played again by the game's rules.
struct ProvedRun {
    Replay replay;
    RunTally tally;
};

// Reads the file's bytes and plays them through, one check at a time in the
// process (the rules are global state). Returns "" and fills *proved, or says
// why the run cannot be proved: the reader's reason (damage, another rules
// version, too long) or the cap on processor time.
std::string ProveRun(const std::string& bytes, ProvedRun* proved);

// What makes a run the same run wherever it is cut: 64 hex digits of the
// SHA-256 of its seed (4 bytes, little-endian) and the keys of its best game
// (tally.bestGameFirst to tally.bestGameEnd), whatever came before or after.
std::string RunFingerprint(const Replay& replay, const RunTally& tally);

#endif
