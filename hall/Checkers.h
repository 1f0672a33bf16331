#ifndef ROCKJAW_HALL_CHECKERS_H
#define ROCKJAW_HALL_CHECKERS_H

#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "hall/Check.h"
#include "shared/Verify.h"

// Runs are proved in checker processes: the hall's own program started again
// as `rockjaw-hall --checker`, each process with a world of its own, so that
// checks run on every core at once and none shares the rules' global state.
//
// A checker reads requests on its standard input and answers each on its
// standard output, in turn, until its input ends; then it exits 0.
//   request: N, 4 bytes unsigned little-endian, at most kLargestReplayFile;
//            then the N bytes of a replay file
//   answer:  one line, one of
//     "proved FRAMES GAMES BEST SCORE HIGH SEED FINGERPRINT FIRST END\n"
//         RunTally's counts (BEST is its bestScore, HIGH its highScore), the
//         replay's seed and RunFingerprint, in decimal and hex, and the best
//         game's frames [FIRST, END)
//     "refused REASON\n"  the reader's reason: damage, rules version, too long
//     "overran REASON\n"  the check took more than kMostCheckCpuSeconds of
//                         processor time: the machine's fault, not the run's
// Anything else on its input (a length past the bound, an input ending
// within a request) ends it with status 1.

// The checker's loop on standard input and output: its exit status.
int RunChecker();

// What came of a check.
const int kCheckProved = 0;  // tally, seed and fingerprint hold
const int kCheckRefused = 1; // not a run this hall can prove, reason says why: 400
const int kCheckLost = 2;    // the checker died, overran or stuck: not the run's fault, 503

struct CheckOutcome {
    int result = kCheckLost;
    std::string reason;      // refused or lost: why
    RunTally tally;          // proved: its counts and the best game's frames
    uint32_t seed = 0;       // proved
    std::string fingerprint; // proved: RunFingerprint
    double seconds = 0;      // the check's time, from hand-over to answer
};

// A checker still without an answer this long after a run was handed to it
// is stuck (stopped, starved, swapped out): it is killed and replaced. Far
// above the processor time a check may take.
const std::chrono::milliseconds kCheckerWatchdog(static_cast<int64_t>(10 * 1000 *
                                                                      kMostCheckCpuSeconds));
// Runs that may wait for a checker, for each checker, when not told.
const size_t kWaitingPerChecker = 8;
// A checker's niceness above the hall's: the hall answers its requests first
// while the checks take every core.
const int kCheckerNiceness = 10;

struct CheckersSetUp {
    std::string program = "/proc/self/exe"; // the hall's program, run with --checker
    size_t checkers = 0;                    // processes; 0: one for each core
    size_t mostWaiting = 0;                 // the queue's bound; 0: kWaitingPerChecker each
    std::chrono::milliseconds watchdog = kCheckerWatchdog;
};

// The pool of checkers and the bounded queue in front of them. Thread-safe.
class Checkers {
public:
    Checkers() = default;
    ~Checkers();
    Checkers(const Checkers&) = delete;
    Checkers& operator=(const Checkers&) = delete;

    // Opens the program once, so that a newer one put in its place on disk
    // is not what runs, and starts the checkers, each replaced whenever it
    // dies, overruns or sticks. Returns "" or why they cannot start.
    std::string Start(const CheckersSetUp& setUp);

    // Queues the replay file's bytes for a checker. False at once, `done`
    // never called, when the queue is full; else `done` is called exactly
    // once, from one of the pool's threads, with what came of the check.
    bool Check(std::string replayBytes, std::function<void(CheckOutcome)> done);

    size_t Waiting() const;          // runs in the queue
    size_t Running() const;          // runs handed to a checker, not yet answered
    std::vector<pid_t> Pids() const; // each checker's process; 0 while it is replaced

    // Ends the checkers and joins the pool's threads: a check under way is
    // answered, the runs still waiting are lost.
    void Stop();

private:
    struct Job {
        std::string bytes;
        std::function<void(CheckOutcome)> done;
    };
    struct Checker {
        pid_t pid = 0;
        int input = -1;  // the checker's standard input, written here
        int output = -1; // its standard output, read here
    };

    void Serve(size_t slot);
    CheckOutcome CheckOn(size_t slot, const std::string& bytes);
    std::string Launch(size_t slot);
    std::string Reap(size_t slot, bool kill);
    void End(size_t slot);

    CheckersSetUp setUp;
    int program = -1;
    std::vector<Checker> checkers; // one a thread, sized by Start
    std::vector<std::thread> threads;
    mutable std::mutex mutex; // the queue, the counts, stopping and the pids
    std::condition_variable queued;
    std::deque<Job> queue;
    size_t running = 0;
    bool stopping = true; // until started
};

#endif
