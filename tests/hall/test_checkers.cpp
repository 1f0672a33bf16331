// The checkers: runs proved in rockjaw-hall --checker processes through the
// pool, each the same as played here; a checker killed or stuck, a full
// queue, a damaged run, the pool's end; and the fingerprint that makes a run
// the same wherever it is cut.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "HallProcess.h"
#include "hall/Check.h"
#include "hall/Checkers.h"
#include "hall/Tokens.h"
#include "shared/GameKeys.h"
#include "shared/Replay.h"
#include "shared/Verify.h"

namespace {

const std::string kArchive = std::string(ROCKJAW_SOURCE_DIR) + "/tests/replays/";

// The archive's replays, by name, as verify.txt lists them.
std::map<std::string, Replay> Archive()
{
    std::map<std::string, Replay> replays;
    std::ifstream list(kArchive + "verify.txt");
    std::string name, line;
    // Each line of verify.txt starts with a file name, and the rest of the line is read and
    // dropped. replays[name] creates the entry before decoding, so a file that fails still leaves
    // a default replay in the map.
    while (list >> name && std::getline(list, line)) {
        std::ifstream file(kArchive + name, std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(file),
                                std::istreambuf_iterator<char>()};
        EXPECT_EQ(DecodeReplay(bytes, &replays[name]), "") << name;
    }
    // At least six, so an empty or unreadable verify.txt cannot pass silently.
    EXPECT_GE(replays.size(), 6u);
    return replays;
}

// What this process makes of the run, played here.
CheckOutcome PlayedHere(const Replay& replay)
{
    CheckOutcome outcome;
    // Played in this process under the checkers' CPU limit. The expected result is kCheckProved,
    // with the seed and fingerprint filled in as a checker's answer would be, so whole outcomes
    // can be compared.
    EXPECT_EQ(PlayUndrawn(replay, kMostCheckCpuSeconds, &outcome.tally), "");
    outcome.result = kCheckProved;
    outcome.seed = replay.seed;
    outcome.fingerprint = RunFingerprint(replay, outcome.tally);
    return outcome;
}

std::string Described(const CheckOutcome& outcome)
{
    // Every field in one string, so a mismatch shows all its differences in one failed EXPECT_EQ.
    return std::to_string(outcome.result) + " " + outcome.reason + " " + TallyLine(outcome.tally) +
           " seed " + std::to_string(outcome.seed) + " " + outcome.fingerprint;
}

// The checkers of a case, on the real rockjaw-hall.
std::string StartCheckers(Checkers* pool, size_t count, size_t mostWaiting,
                          std::chrono::milliseconds watchdog = kCheckerWatchdog)
{
    CheckersSetUp setUp;
    setUp.program = ROCKJAW_HALL_BINARY;
    setUp.checkers = count;
    setUp.mostWaiting = mostWaiting;
    setUp.watchdog = watchdog;
    return pool->Start(setUp);
}

// Hands the run over; its outcome comes in the future.
std::future<CheckOutcome> Handed(Checkers& pool, const std::string& bytes)
{
    auto promise = std::make_shared<std::promise<CheckOutcome>>();
    std::future<CheckOutcome> outcome = promise->get_future();
    // The promise is held through a shared pointer, so the callback keeps it alive after this
    // function returns; a refused Check fails the test here.
    EXPECT_TRUE(pool.Check(bytes, [promise](CheckOutcome done) { promise->set_value(done); }));
    return outcome;
}

// Looks at a state of the pool until it holds (ctest's timeout bounds it).
void WaitUntil(const std::function<bool()>& holds)
{
    // Polls every millisecond and has no limit of its own.
    while (!holds())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// Whether the checker runs the hall's program: it has left the pool's fork,
// and its standard input is the pool's pipe.
bool RunsTheHall(pid_t pid)
{
    std::error_code unknown;
    // After fork the child's exe link still names the test binary and only names rockjaw-hall once
    // exec has run, so a signal sent earlier would hit the fork.
    return std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", unknown) ==
           std::filesystem::canonical(ROCKJAW_HALL_BINARY);
}

bool Ended(pid_t pid)
{
    // A zombie still answers kill(pid, 0), so Ended holds only once the pool has reaped the
    // process.
    return kill(pid, 0) != 0 && errno == ESRCH;
}

TEST(HallCheckers, SixteenClientsAtOnceGetWhatEachRunPlaysHere)
{
    // Each archived run dealt sixteen seeds: every one a run of its own.
    std::vector<std::string> runs;
    std::vector<CheckOutcome> expected;
    // The binding copies each replay, so changing its seed leaves the archive untouched.
    for (auto [name, replay] : Archive())
        for (uint32_t seed = 1; seed <= 16; ++seed) {
            // Seeds 1 to 16 are multiplied by an odd constant, so the sixteen products stay
            // distinct modulo 2^32.
            replay.seed = seed * 2654435761u;
            runs.push_back(EncodeReplay(replay));
            expected.push_back(PlayedHere(replay));
        }

    const size_t kClients = 16;
    Checkers pool;
    // Each of the sixteen clients has at most one run outstanding, and sixteen may wait, so no
    // Check is refused as busy.
    ASSERT_EQ(StartCheckers(&pool, 3, kClients), "");
    std::vector<CheckOutcome> got(runs.size());
    std::vector<std::thread> clients;
    for (size_t client = 0; client < kClients; ++client)
        clients.emplace_back([&, client] {
            // Client c takes runs c, c+16, c+32, …, so each slot of got has one writer, and join
            // orders those writes before the checks.
            for (size_t run = client; run < runs.size(); run += kClients)
                got[run] = Handed(pool, runs[run]).get();
        });
    for (std::thread& client : clients)
        client.join();

    for (size_t run = 0; run < runs.size(); ++run)
        EXPECT_EQ(Described(got[run]), Described(expected[run])) << "run " << run;
}

TEST(HallCheckers, ACheckerKilledOrStuckIsReplacedAndOnlyItsRunIsLost)
{
    const Replay replay = Archive()["one-minute.rjr"];
    const std::string bytes = EncodeReplay(replay);
    const CheckOutcome expected = PlayedHere(replay);
    // In the killed case the checker dies while stopped. In the stuck case it stays stopped until
    // the 2 s watchdog ends it.
    const struct {
        const char* name;
        int signal; // sent once the run is handed to the stopped checker; 0: none
        std::chrono::milliseconds watchdog;
    } cases[] = {{"killed", SIGKILL, kCheckerWatchdog},
                 {"stuck past the watchdog", 0, std::chrono::milliseconds(2000)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Checkers pool;
        ASSERT_EQ(StartCheckers(&pool, 1, 4, c.watchdog), "");
        const pid_t stopped = pool.Pids()[0];
        WaitUntil([&] { return RunsTheHall(stopped); });
        // Stopped before the run is handed over, so the run waits in its input unread.
        ASSERT_EQ(kill(stopped, SIGSTOP), 0);
        std::future<CheckOutcome> lost = Handed(pool, bytes);
        // The signal or the watchdog must strike after the run has reached this checker, so that
        // it is this run that is lost.
        WaitUntil([&] { return UnreadInput(stopped) > 0; });
        if (c.signal) {
            ASSERT_EQ(kill(stopped, c.signal), 0);
        }

        const CheckOutcome outcome = lost.get();
        EXPECT_EQ(outcome.result, kCheckLost) << outcome.reason;
        // Being gone entirely means the pool has reaped the old checker, not only signalled it.
        EXPECT_TRUE(Ended(stopped));
        const pid_t replaced = pool.Pids()[0];
        EXPECT_NE(replaced, stopped);
        EXPECT_NE(replaced, 0);
        for (int next = 0; next < 3; ++next)
            EXPECT_EQ(Described(Handed(pool, bytes).get()), Described(expected));
        // The same replacement serves all three runs: only the checker that lost its run was
        // replaced.
        EXPECT_EQ(pool.Pids()[0], replaced);
    }
}

TEST(HallCheckers, AFullQueueIsBusyAtOnceAndTheRunsInItAreProved)
{
    const Replay replay = Archive()["five-minutes.rjr"];
    const std::string bytes = EncodeReplay(replay);
    const CheckOutcome expected = PlayedHere(replay);
    Checkers pool;
    // One checker with room for two waiting: with the checker stopped, one run is running, two
    // wait, and a fourth finds the queue full.
    ASSERT_EQ(StartCheckers(&pool, 1, 2), "");
    const pid_t checker = pool.Pids()[0];
    WaitUntil([&] { return RunsTheHall(checker); });
    ASSERT_EQ(kill(checker, SIGSTOP), 0);
    std::vector<std::future<CheckOutcome>> taken;
    taken.push_back(Handed(pool, bytes));
    // The first run must have left the queue for the checker before the next two go in, or Waiting
    // would count it.
    WaitUntil([&] { return pool.Running() == 1; });
    taken.push_back(Handed(pool, bytes));
    taken.push_back(Handed(pool, bytes));
    EXPECT_EQ(pool.Waiting(), 2u);

    std::atomic<int> calledBack{0};
    // Refused at once, and its callback must never run, not even when Stop ends the pool.
    EXPECT_FALSE(pool.Check(bytes, [&](CheckOutcome) { ++calledBack; }));
    ASSERT_EQ(kill(checker, SIGCONT), 0);
    for (auto& outcome : taken)
        EXPECT_EQ(Described(outcome.get()), Described(expected));
    EXPECT_EQ(pool.Waiting(), 0u);
    pool.Stop();
    EXPECT_EQ(calledBack, 0);
}

TEST(HallCheckers, ARunTheReaderRefusesIsRefusedWithItsReason)
{
    const std::string good = EncodeReplay(Archive()["title.rjr"]);
    std::string damaged = good;
    // One bit flipped five bytes past the header.
    damaged[kReplayHeaderSize + 5] ^= 1;
    Replay otherRules = Archive()["title.rjr"];
    otherRules.rulesVersion = kRulesVersion + 1;
    std::string tooLong = good;
    tooLong[21] = '\xff';
    tooLong[22] = '\xff';
    const struct {
        const char* name;
        std::string bytes;
        std::string reason; // "": the reader's
    } cases[] = {
        {"damaged", damaged, ""},
        {"other rules", EncodeReplay(otherRules), ""},
        {"naming too many frames", tooLong, ""},
        {"empty", "", ""},
        {"larger than any replay", std::string(kLargestReplayFile + 1, 'x'),
         "the file is larger than the longest replay (" + std::to_string(kLargestReplayFile) +
             " bytes)"},
    };
    Checkers pool;
    ASSERT_EQ(StartCheckers(&pool, 2, 8), "");
    const std::vector<pid_t> checkers = pool.Pids();
    for (const auto& c : cases) {
        Replay unread;
        // For the reader's refusals the expected reason is whatever DecodeReplay says of the same
        // bytes here, so the checker's reason must match it word for word; only the oversized file
        // has a fixed text.
        const std::string reason = c.reason.empty() ? DecodeReplay(c.bytes, &unread) : c.reason;
        ASSERT_NE(reason, "") << c.name;
        const CheckOutcome outcome = Handed(pool, c.bytes).get();
        EXPECT_EQ(outcome.result, kCheckRefused) << c.name;
        EXPECT_EQ(outcome.reason, reason) << c.name;
    }
    EXPECT_EQ(pool.Pids(), checkers) << "a refusal is the run's fault, not the checker's";
}

TEST(HallCheckers, StoppingEndsTheCheckersAndAnswersEveryRunOnce)
{
    const std::string bytes = EncodeReplay(Archive()["five-minutes.rjr"]);
    Checkers pool;
    ASSERT_EQ(StartCheckers(&pool, 2, 16), "");
    const std::vector<pid_t> checkers = pool.Pids();
    std::atomic<int> proved{0}, lost{0}, other{0};
    // Sixteen runs against two checkers, and Stop is called straight after the last is handed
    // over.
    for (int run = 0; run < 16; ++run)
        ASSERT_TRUE(pool.Check(bytes, [&](CheckOutcome outcome) {
            ++(outcome.result == kCheckProved ? proved
               : outcome.result == kCheckLost ? lost
                                              : other);
        }));
    pool.Stop();
    // The counts are read right after Stop returns, so Stop must have answered every run by then,
    // each once, as proved or lost.
    EXPECT_EQ(proved + lost, 16);
    EXPECT_EQ(other, 0);
    for (pid_t checker : checkers)
        EXPECT_TRUE(Ended(checker)) << checker;
    EXPECT_FALSE(pool.Check(bytes, [](CheckOutcome) {}));
}

// A run with `before` idle frames of the title ahead of the replay's keys,
// cut `after` frames past its best game's end (all of it when negative), then
// `idle` frames without a key.
Replay Recut(const Replay& replay, size_t before, long after, size_t idle)
{
    RunTally tally;
    EXPECT_EQ(PlayUndrawn(replay, kMostCheckCpuSeconds, &tally), "");
    Replay recut = replay;
    // Starts with `before` frames of no key in place of the copied keys.
    recut.keys.assign(before, 0);
    const size_t end =
        after < 0 ? replay.keys.size() : std::min(replay.keys.size(), tally.bestGameEnd + after);
    recut.keys.insert(recut.keys.end(), replay.keys.begin(), replay.keys.begin() + end);
    recut.keys.insert(recut.keys.end(), idle, 0);
    return recut;
}

std::string FingerprintOf(const Replay& replay)
{
    return PlayedHere(replay).fingerprint;
}

TEST(HallFingerprint, TheSameBestGameCutOutOfAnyRunIsTheSameRun)
{
    auto archive = Archive();
    const Replay& oneMinute = archive["one-minute.rjr"];
    const Replay& fiveMinutes = archive["five-minutes.rjr"];
    const struct {
        const char* name;
        Replay a, b;
    } same[] = {
        {"a longer title before it", fiveMinutes, Recut(fiveMinutes, 700, -1, 0)},
        {"more frames after its game over", fiveMinutes, Recut(fiveMinutes, 0, 0, 900)},
        {"cut after it", oneMinute, archive["mid-game.rjr"]},
        {"no game, any length", archive["title.rjr"], Recut(archive["title.rjr"], 50, -1, 50)},
    };
    for (const auto& c : same)
        EXPECT_EQ(FingerprintOf(c.a), FingerprintOf(c.b)) << c.name;
    EXPECT_EQ(FingerprintOf(archive["title.rjr"]), Hex(Sha256(std::string("\x05\x00\x00\x00", 4))))
        << "a run without a game is its seed";
}

TEST(HallFingerprint, DiffersBetweenRunsAndWithTheSeedOrAKeyOfTheBestGame)
{
    auto archive = Archive();
    std::map<std::string, std::string> runsOf; // fingerprint, the run's name
    for (const auto& [name, replay] : archive)
        if (name != "mid-game.rjr") { // one-minute.rjr's best game, cut short after it
            // emplace fails on a repeated fingerprint, so any two full runs that share one fail
            // here.
            EXPECT_TRUE(runsOf.emplace(FingerprintOf(replay), name).second) << name;
        }

    const Replay& run = archive["five-minutes.rjr"];
    RunTally tally;
    ASSERT_EQ(PlayUndrawn(run, kMostCheckCpuSeconds, &tally), "");
    // The best game must start after frame 0 and end before the last frame, so the frames on
    // either side, changed below, exist.
    ASSERT_GT(tally.bestGameFirst, 0u);
    ASSERT_LT(tally.bestGameFirst, tally.bestGameEnd);
    ASSERT_LT(tally.bestGameEnd, run.keys.size());
    Replay reseeded = archive["title.rjr"]; // the same keys, no game
    // title.rjr has no game, so only its seed can move its fingerprint.
    reseeded.seed += 1;
    Replay rekeyed = run;
    rekeyed.keys[tally.bestGameEnd - 1] ^= 1 << kQBit; // on the frame the player died
    Replay before = run, after = run;
    before.keys[tally.bestGameFirst - 1] ^= 1 << kZBit; // on the screen before it began
    after.keys[tally.bestGameEnd] ^= 1 << kZBit;        // on its game-over screen
    EXPECT_NE(FingerprintOf(reseeded), FingerprintOf(archive["title.rjr"]));
    EXPECT_NE(FingerprintOf(rekeyed), FingerprintOf(run));
    // A key changed just outside the best game, a frame before it or on its game-over screen,
    // leaves the fingerprint as it was.
    EXPECT_EQ(FingerprintOf(before), FingerprintOf(run));
    EXPECT_EQ(FingerprintOf(after), FingerprintOf(run));
}

} // namespace
