// Who owns what the hall keeps: a run belongs to whoever brought it first,
// a name to whoever used it first (its key), a day's run was played then
// (its token, also across midnight), and only the hall's own pages submit.
// And the checks: on processes of their own, never stalling the rest, busy
// rather than wrong, a checker killed mid-check replaced.
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <signal.h>
#include <thread>

#include "HallTest.h"
#include "hall/Days.h"
#include "hall/Tokens.h"
#include "shared/Replay.h"

namespace {

using HallOwners = HallTest;

const double kAwaitSeconds = 20;

// The hall's checker processes: its children started with --checker.
std::vector<pid_t> CheckersOf(pid_t hall)
{
    std::vector<pid_t> checkers;
    for (const pid_t child : ChildrenOf(hall)) {
        std::ifstream command("/proc/" + std::to_string(child) + "/cmdline");
        const std::string arguments((std::istreambuf_iterator<char>(command)), {});
        if (arguments.find("--checker") != std::string::npos)
            checkers.push_back(child);
    }
    return checkers;
}

} // namespace

TEST_P(HallOwners, ARunBelongsToWhoeverBroughtItFirst)
{
    const Reply first = Submit(*client, "ann", GoldenReplay("one-minute.rjr"));
    ASSERT_EQ(first.status, 201) << first.body;
    const std::string held =
        "held already, by run " + std::to_string(first.json["id"].get<int64_t>());
    const std::string downloaded =
        client->Get("/api/runs/" + std::to_string(first.json["id"].get<int64_t>()) + ".rjr").body;
    // The run itself under another name, and the same best game cut out of it.
    EXPECT_TRUE(RefusedWith(Submit(*client, "thief", downloaded), 409, held));
    EXPECT_TRUE(RefusedWith(Submit(*client, "thief", GoldenReplay("mid-game.rjr")), 409, held));
    EXPECT_TRUE(
        RefusedWith(Submit(*client, "ann", downloaded, nullptr, first.json["nameKey"]), 409, held));
    if (GetParam() == kPostgres) {
        HallProcess second;
        StartHall(&second);
        EXPECT_TRUE(RefusedWith(Submit(*second.Client(), "thief2", downloaded), 409, held))
            << "every process holds the same runs";
    }
    EXPECT_EQ(NamesIn(GetJson(*client, "/api/tables/all").json), std::vector<std::string>{"ann"});
}

TEST_P(HallOwners, TwoHallsTakeTheSameRunOnce)
{
    if (GetParam() != kPostgres)
        GTEST_SKIP() << "several processes share a PostgreSQL database";
    HallProcess second;
    StartHall(&second);
    // Each of many runs sent to both halls at once: one of the two keeps it.
    const int kRuns = 12;
    std::vector<int> kept(kRuns, 0), held(kRuns, 0);
    std::vector<std::thread> senders;
    for (HallProcess* each : {&hall, &second})
        senders.emplace_back([&, each] {
            auto own = each->Client();
            for (int run = 0; run < kRuns; ++run) {
                const Reply reply =
                    Submit(*own, "r" + std::to_string(run) + "-" + std::to_string(each->port),
                           Reseeded(GoldenReplay("game-over.rjr"), 300 + run));
                kept[run] += reply.status == 201;
                held[run] += reply.status == 409;
            }
        });
    for (std::thread& sender : senders)
        sender.join();
    for (int run = 0; run < kRuns; ++run)
        EXPECT_TRUE(kept[run] == 1 && held[run] == 1) << "run " << run << ": kept " << kept[run];
}

TEST_P(HallOwners, ANameBelongsToWhoeverUsedItFirst)
{
    const Reply alice = Submit(*client, "Alice", IdleReplay(1, 60));
    ASSERT_EQ(alice.status, 201) << alice.body;
    const std::string key = alice.json["nameKey"];
    const struct {
        std::string name;
        std::string key;
        int status;
        std::string says;
    } cases[] = {
        {"Alice", "", 403, "is held"},
        {"alice", "", 403, "is held"},
        {"\xd0\x90lice", "", 403, "is held"}, // a Cyrillic А
        {"  ALICE ", "0123", 403, "is held"}, // a wrong key
        {"ali\xe2\x80\x8b"
         "ce",
         key, 400, "invisible"}, // a zero-width space
        {"\xe2\x80\xae"
         "ecila",
         key, 400, "direction"}, // a right-to-left override
        {"alice", key, 200, ""}, // its own: as good as Alice's, it stands nowhere
        {"Alicia", "", 201, ""},
    };
    uint32_t seed = 10;
    for (const auto& attempt : cases) {
        const Reply reply =
            Submit(*client, attempt.name, IdleReplay(++seed, 60), nullptr, attempt.key);
        if (attempt.says.empty())
            EXPECT_EQ(reply.status, attempt.status) << attempt.name << ": " << reply.body;
        else
            EXPECT_TRUE(RefusedWith(reply, attempt.status, attempt.says)) << attempt.name;
    }
    EXPECT_EQ(NamesIn(GetJson(*client, "/api/tables/all").json),
              (std::vector<std::string>{"Alice", "Alicia"}));
}

TEST_P(HallOwners, TakesRunsFromTheHallsOwnPagesOnly)
{
    const std::string own = "http://127.0.0.1:" + std::to_string(hall.port);
    const struct {
        Headers headers;
        int status;
    } cases[] = {
        {{{"Origin", "https://elsewhere.example"}}, 403},
        {{{"Origin", "null"}}, 403},
        {{{"Content-Type", "text/plain"}}, 403},
        {{{"Content-Type", "multipart/form-data; boundary=x"}}, 403},
        {{{"Content-Type", "Application/X-WWW-Form-Urlencoded"}}, 403},
        {{{"Origin", own}, {"Content-Type", "application/octet-stream"}}, 201},
        {{}, 201}, // a program's, naming no origin
    };
    uint32_t seed = 40;
    for (const auto& attempt : cases) {
        const Headers& headers = attempt.headers;
        ++seed;
        const HttpReply reply = client->Send("POST", "/api/runs?name=o" + std::to_string(seed),
                                             IdleReplay(seed, 60), headers);
        EXPECT_EQ(reply.status, attempt.status)
            << (headers.empty() ? "" : headers[0].second) << ": " << reply.body;
    }
}

TEST_P(HallOwners, ADaysRunBegunBeforeMidnightGoesInThatDaysTable)
{
    if (GetParam() != kSqlite)
        GTEST_SKIP() << "the hall's clock is its own either way";
    const std::string faketime = "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1";
    if (!std::filesystem::exists(faketime))
        GTEST_SKIP() << "no libfaketime";
    const int64_t midnight = 1797206400; // 2026-12-14 00:00 UTC
    HallProcess late;
    HallProcess::Setting setting;
    // Its clock starts 15 s after midnight and runs on from there.
    setting.environment = {"LD_PRELOAD=" + faketime, "FAKETIME=@2026-12-14 00:00:15",
                           "FAKETIME_DONT_FAKE_MONOTONIC=1",
                           "ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=0"};
    ASSERT_EQ(late.Start({"--data", scratch.path + "/late"}, setting), "");
    auto asker = late.Client();
    ASSERT_EQ(GetJson(*asker, "/api/today").json["date"], DayOf(midnight));

    // A 40-second game of the 13th's challenge begun at 23:59:30, sent as it ends.
    const std::string secret = [&] {
        Storage storage;
        EXPECT_EQ(OpenSqliteStorage(scratch.path + "/late", &storage), "");
        return storage.secret;
    }();
    const std::string before = DayOf(midnight - 1);
    const std::string token = MakeToken(secret, midnight - 30);
    const Reply run =
        Submit(*asker, "owl", ChallengeRun(DaySeed(secret, before), 40 * 60, 0), &token);
    ASSERT_EQ(run.status, 201) << run.body;
    EXPECT_EQ(run.json["table"], before);
    EXPECT_EQ(NamesIn(GetJson(*asker, "/api/tables/" + before).json),
              std::vector<std::string>{"owl"});
    EXPECT_TRUE(NamesIn(GetJson(*asker, "/api/tables/today").json).empty());
    EXPECT_EQ(late.Stop(), 0) << late.Errors();
}

TEST_P(HallOwners, ABurstOfLongRunsIsBusyNeverWrongAndStallsNothing)
{
    if (GetParam() != kSqlite)
        GTEST_SKIP() << "the checkers are the same whatever the database";
    HallProcess busy;
    std::vector<std::string> arguments = kNoLimits;
    arguments.insert(arguments.end(), {"--checkers", "1"});
    StartHall(&busy, arguments);
    const int kRuns = 24; // more than one checker and its queue take
    const size_t kTenMinutes = 10 * 60 * 60;
    std::vector<Reply> replies(kRuns);
    std::vector<std::thread> senders;
    for (int run = 0; run < kRuns; ++run)
        senders.emplace_back([&, run] {
            replies[run] = Submit(*busy.Client(), "h" + std::to_string(run),
                                  ChallengeRun(500 + run, kTenMinutes, run));
        });
    // While the checks take the cores, the page and /healthz answer.
    auto reader = busy.Client();
    EXPECT_EQ(reader->Get("/healthz").status, 200);
    EXPECT_EQ(reader->Get("/").status, 200);
    for (std::thread& sender : senders)
        sender.join();
    int proved = 0, busyAnswers = 0;
    for (const Reply& reply : replies) {
        if (reply.status == 503) {
            ++busyAnswers;
            EXPECT_FALSE(reply.retryAfter.empty()) << reply.body;
        } else {
            EXPECT_EQ(reply.status, 201) << reply.body;
            ++proved;
        }
    }
    EXPECT_GT(busyAnswers, 0) << "the queue is bounded";
    EXPECT_GT(proved, 0);
}

TEST_P(HallOwners, ACheckerKilledMidCheckIsReplacedAndItsRunBusy)
{
    if (GetParam() != kSqlite)
        GTEST_SKIP() << "the checkers are the same whatever the database";
    HallProcess checked;
    StartHall(&checked, {"--checkers", "1"});
    const std::vector<pid_t> checkers = CheckersOf(checked.Pid());
    ASSERT_EQ(checkers.size(), 1u);
    // Held still, it takes the run into its input and cannot answer it.
    ASSERT_EQ(kill(checkers[0], SIGSTOP), 0);
    Reply lost;
    std::thread sender(
        [&] { lost = Submit(*checked.Client(), "kay", GoldenReplay("one-minute.rjr")); });
    const auto handed = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (UnreadInput(checkers[0]) <= 0 && std::chrono::steady_clock::now() < handed)
        std::this_thread::yield();
    EXPECT_GT(UnreadInput(checkers[0]), 0) << "the run never reached the checker";
    kill(checkers[0], SIGKILL);
    sender.join();
    EXPECT_EQ(lost.status, 503) << lost.body;
    EXPECT_FALSE(lost.retryAfter.empty());
    EXPECT_EQ(Submit(*checked.Client(), "kay", GoldenReplay("one-minute.rjr")).status, 201)
        << "a checker took its place";

    // One killed while it waits, once it has ended (a zombie not yet
    // reaped), is found gone by the next run, which its successor proves.
    const std::vector<pid_t> waiting = CheckersOf(checked.Pid());
    ASSERT_EQ(waiting.size(), 1u);
    ASSERT_EQ(kill(waiting[0], SIGKILL), 0);
    const auto gone = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!Exited(waiting[0]) && std::chrono::steady_clock::now() < gone)
        std::this_thread::yield();
    EXPECT_EQ(Submit(*checked.Client(), "lee", GoldenReplay("game-over.rjr")).status, 201);
    // Each end is a line in the log, saying how.
    const std::string log = checked.Errors();
    EXPECT_EQ(LogLinesWith(log, "checker " + std::to_string(checkers[0]) +
                                    " killed by signal 9 at a check"),
              1)
        << log;
    EXPECT_EQ(LogLinesWith(log, "checker " + std::to_string(waiting[0]) +
                                    " killed by signal 9 while it waited"),
              1)
        << log;
    const std::vector<pid_t> after = CheckersOf(checked.Pid());
    ASSERT_EQ(after.size(), 1u);
    EXPECT_NE(after[0], checkers[0]);
}

TEST_P(HallOwners, ProvesSoManyFramesForOneAddressAMinute)
{
    if (GetParam() != kSqlite)
        GTEST_SKIP() << "the limits are the hall's, whatever the database";
    HallProcess thrifty;
    StartHall(&thrifty, {"--frames-a-minute", "20000"});
    auto sender = thrifty.Client();
    EXPECT_EQ(Submit(*sender, "fa", GoldenReplay("five-minutes.rjr")).status, 201);
    const Reply over = Submit(*sender, "fb", Reseeded(GoldenReplay("five-minutes.rjr"), 9));
    EXPECT_TRUE(RefusedWith(over, 429, "frames"));
    EXPECT_FALSE(over.retryAfter.empty());
}

INSTANTIATE_TEST_SUITE_P(Sqlite, HallOwners, ::testing::Values(kSqlite));
INSTANTIATE_TEST_SUITE_P(Postgres, HallOwners, ::testing::Values(kPostgres));
