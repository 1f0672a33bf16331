// The hall under faults: killed with SIGKILL in the middle of a stream of
// submissions, it loses no run it answered 201; its PostgreSQL stopped or
// stalled, or its disk full, it answers 503 with a line at once, stays up,
// and serves again once it is back.
#include <signal.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include "HallTest.h"

namespace {

// The submitters stop at this many runs if the kill has not stopped them.
const int kMostRuns = 400;
// Runs answered before the kill: enough that it falls in the stream.
const size_t kRunsBeforeTheKill = 12;
// Two submitters keep more than one submission in flight when the kill lands. Each draws its
// numbers from the one shared counter, so no key or seed is used twice.
const int kSubmitters = 2;

using HallFaults = HallTest;

} // namespace

// Submitters post reseeded copies of one replay until the hall stops answering 201. The main
// thread waits for twelve accepted ids, kills the hall, and then checks through a newly started
// hall that every accepted id can be read and is counted in the paged table.
TEST_P(HallFaults, AKilledHallKeepsEveryRunItAnswered)
{
    // Loaded once and only read by both threads. Each submission reseeds its own copy.
    const std::string run = GoldenReplay("one-minute.rjr");
    std::mutex mutex;
    // Guarded by `mutex`. The main thread reads its size while the submitters are still pushing.
    std::vector<int64_t> accepted;
    // The atomic post-increment gives each submission a distinct number. If one thread draws 0 and
    // the other 1, they send keys "k0" and "k1" with seeds 1 and 2.
    std::atomic<int> next{0};
    // Set only after the kill. A submitter usually ends earlier, on the first reply that is not
    // 201 once its connection is cut.
    std::atomic<bool> stop{false};
    std::vector<std::thread> submitters;
    for (int i = 0; i < kSubmitters; ++i)
        submitters.emplace_back([&] {
            // Each thread makes and uses its own client, so no client is shared between threads.
            auto own = hall.Client();
            while (!stop) {
                const int number = next++;
                // A bound of 400 runs in case the kill never stops the stream, so the loop always
                // ends.
                if (number >= kMostRuns)
                    return;
                const Reply reply =
                    Submit(*own, "k" + std::to_string(number), Reseeded(run, number + 1));
                // An id is recorded only on 201, so `accepted` holds exactly the runs the hall
                // answered. A request cut off by the kill records nothing.
                if (reply.status != 201)
                    return; // the hall is gone
                // The lock covers only the push, so the main thread's size check waits as little
                // as possible.
                std::lock_guard<std::mutex> lock(mutex);
                accepted.push_back(reply.json["id"]);
            }
        });
    // Bounds the wait for the first twelve answers to 60 seconds.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            // The check is taken under the lock because the submitters push concurrently. The loop
            // leaves once twelve ids are in while submissions are still flowing.
            if (accepted.size() >= kRunsBeforeTheKill)
                break;
        }
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the stream did not flow";
        std::this_thread::yield();
    }
    // The kill comes before `stop`. If `stop` were set first, the submitters could drain and the
    // kill would hit an idle hall instead of one in the middle of requests.
    hall.Kill();
    stop = true;
    // After the joins no thread writes `accepted`, so it is read below without the lock.
    for (std::thread& submitter : submitters)
        submitter.join();

    // The killed process cannot answer, so a second HallProcess is started and all reads go
    // through it.
    HallProcess again;
    StartHall(&again);
    auto after = again.Client();
    // Each run that was answered 201 must be readable (200) after the restart.
    for (const int64_t id : accepted)
        EXPECT_EQ(GetJson(*after, "/api/runs/" + std::to_string(id)).status, 200) << "run " << id;
    size_t standing = 0;
    // Pages of 100 are read until one comes back empty. With 250 runs, offsets 0, 100 and 200 give
    // 100, 100 and 50 runs, and offset 300 is empty and ends the loop.
    for (int64_t offset = 0;; offset += 100) {
        const Reply page =
            GetJson(*after, "/api/tables/all?limit=100&offset=" + std::to_string(offset));
        ASSERT_EQ(page.status, 200);
        if (page.json["runs"].empty())
            break;
        standing += page.json["runs"].size();
    }
    // At least, not exactly: a run the hall stored just before the kill may never have had its 201
    // delivered, so the table can hold more than `accepted`.
    EXPECT_GE(standing, accepted.size()) << "every run answered 201 stands in the table";
    // Stored in GoogleTest's XML report, so each run shows where the kill fell.
    RecordProperty("runs_answered_before_the_kill", static_cast<int>(accepted.size()));
}

// Stops the shared PostgreSQL server and checks that every database route answers 503 with an
// error field while the routes that need no database still serve. After a restart the hall must
// accept runs again, and the outage must appear as exactly two log lines.
TEST_P(HallFaults, WithoutItsDatabaseTheHallAnswers503AndComesBack)
{
    if (GetParam() != kPostgres)
        GTEST_SKIP() << "SQLite is in the hall's own process";
    PostgresServer* server = SharedPostgres();
    // "jo" is stored before the outage so the final table can show it next to the run accepted
    // afterwards.
    ASSERT_EQ(Submit(*client, "jo", GoldenReplay("mid-game.rjr")).status, 201);
    ASSERT_TRUE(server->Stop());
    // /healthz tells what the hall last heard from its database, every second.
    const auto noticed = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Polls /healthz until it reports 503, for at most 10 seconds.
    while (GetJson(*client, "/healthz").status != 503)
        ASSERT_LT(std::chrono::steady_clock::now(), noticed) << "the outage went unnoticed";

    // Every request that needs the database, each with its line.
    for (int round = 0; round < 2; ++round) {
        // These requests run twice so the second round shows that repeated refusals add no further
        // log lines; the counts of exactly 1 checked at the end depend on this. /api/today is
        // expected to stay 200 throughout.
        for (const char* path : {"/healthz", "/api/tables/all", "/api/runs/1", "/api/today"}) {
            const Reply reply = GetJson(*client, path);
            EXPECT_EQ(reply.status, path == std::string("/api/today") ? 200 : 503)
                << path << ": " << reply.body;
            if (reply.status == 503) {
                // A 503 must carry a JSON string under "error", not an empty body.
                EXPECT_TRUE(reply.json["error"].is_string()) << reply.body;
            }
        }
        // The submission is refused with 503, and its error text mentions the database.
        const Reply refused = Submit(*client, "kim", GoldenReplay("five-minutes.rjr"));
        EXPECT_EQ(refused.status, 503) << refused.body;
        EXPECT_NE(refused.json["error"].get<std::string>().find("database"), std::string::npos);
    }

    // After the restart /healthz must return to 200 within 30 seconds.
    ASSERT_TRUE(server->Restart());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (GetJson(*client, "/healthz").status != 200)
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the hall did not come back";
    // The two refused "kim" submissions stored nothing, so the table holds just "jo" and this
    // "kim".
    EXPECT_EQ(Submit(*client, "kim", GoldenReplay("five-minutes.rjr")).status, 201);
    EXPECT_EQ(NamesIn(GetJson(*client, "/api/tables/all").json),
              (std::vector<std::string>{"jo", "kim"}));
    // The outage is a line as it begins and one as it ends, not one for each
    // answer it costs.
    const std::string log = hall.Errors();
    // Exactly one line each, even though two rounds of refused requests fell inside the outage.
    EXPECT_EQ(LogLinesWith(log, "the database is out of reach: "), 1) << log;
    EXPECT_EQ(LogLinesWith(log, "the database answers again"), 1) << log;
}

// SIGSTOP freezes the server without closing its sockets, so the hall's queries get no reply
// rather than an error. The hall must still answer 503 promptly and recover after SIGCONT.
TEST_P(HallFaults, AStalledDatabaseIsMetWith503AndNothingWaits)
{
    if (GetParam() != kPostgres)
        GTEST_SKIP() << "SQLite is in the hall's own process";
    PostgresServer* server = SharedPostgres();
    ASSERT_EQ(Submit(*client, "jo", GoldenReplay("mid-game.rjr")).status, 201);
    // Stopped, not ended: connections stay open and nothing answers on them.
    ASSERT_TRUE(server->Signal(SIGSTOP));
    // The outage has to appear on /healthz within 10 seconds.
    const auto noticed = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (GetJson(*client, "/healthz").status != 503)
        if (std::chrono::steady_clock::now() > noticed) {
            // The server is resumed before failing because it is shared through SharedPostgres. A
            // frozen server would otherwise stall every later test.
            server->Signal(SIGCONT);
            FAIL() << "/healthz still says the hall serves";
        }
    // Each request that needs the database gets its answer: 503 and a line.
    for (const char* path : {"/api/tables/all?offset=1", "/api/runs/1", "/?day=2026-01-02"}) {
        // Each of these paths needs the database. Each must answer 503 with a Retry-After header
        // and without the word "postgres" in its body.
        const Reply reply = GetJson(*client, path);
        EXPECT_EQ(reply.status, 503) << path << ": " << reply.body;
        EXPECT_FALSE(reply.retryAfter.empty()) << path;
        EXPECT_EQ(reply.body.find("postgres"), std::string::npos) << "nothing of its insides";
    }
    // /api/today is still served while the database is frozen.
    EXPECT_EQ(GetJson(*client, "/api/today").status, 200) << "what needs no database";
    // SIGCONT resumes the frozen server, and /healthz must return to 200 within 30 seconds.
    ASSERT_TRUE(server->Signal(SIGCONT));
    const auto back = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (GetJson(*client, "/healthz").status != 200)
        ASSERT_LT(std::chrono::steady_clock::now(), back) << "the hall did not come back";
    EXPECT_EQ(Submit(*client, "kim", GoldenReplay("five-minutes.rjr")).status, 201);
}

// Gives a separate hall process a small disk, fills it, and expects /healthz and submissions to
// fail with 503 while stored runs are still read. Once the filler is removed, the hall must
// recover.
TEST_P(HallFaults, AFullDiskIsMetWith503)
{
    if (GetParam() != kSqlite)
        GTEST_SKIP() << "the hall's own disk holds SQLite's runs";
    // A directory under the test's scratch space, where the hall gets its small disk mounted.
    const std::string disk = scratch.path + "/disk";
    std::filesystem::create_directories(disk);
    HallProcess small;
    HallProcess::Setting setting;
    setting.smallDiskAt = disk;
    // Start returns an error string that is empty on success. A message about having no small disk
    // means the environment cannot mount one, and the test skips.
    const std::string fault = small.Start({"--data", disk + "/data"}, setting);
    if (fault.find("no small disk of its own") != std::string::npos)
        GTEST_SKIP() << "no mount namespace here: " << fault;
    ASSERT_EQ(fault, "");
    auto asker = small.Client();
    ASSERT_EQ(Submit(*asker, "jo", GoldenReplay("mid-game.rjr")).status, 201);

    // The disk as the hall sees it, filled from outside.
    const std::string filler = "/proc/" + std::to_string(small.Pid()) + "/root" + disk + "/filler";
    {
        // The path goes through /proc/<pid>/root, so it resolves inside the hall's mount namespace
        // where the small disk is mounted. From the test's own namespace the same path is an
        // ordinary directory on the host disk.
        std::ofstream fill(filler, std::ios::binary);
        // 64 KiB blocks are written until a write fails. The failure marks the stream bad and ends
        // the loop, by which point the file holds all the room the disk had.
        const std::string block(1 << 16, 'f');
        while (fill.write(block.data(), block.size()))
            ;
    }
    // Proves the filler actually reached the small disk before health is checked.
    ASSERT_GT(std::filesystem::file_size(filler), 0u);
    const auto noticed = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    Reply health;
    // The last reply is kept so its body can be checked for the reason.
    while ((health = GetJson(*asker, "/healthz")).status != 503)
        ASSERT_LT(std::chrono::steady_clock::now(), noticed) << "/healthz says 200 on a full disk";
    EXPECT_NE(health.body.find("disk is full"), std::string::npos) << health.body;
    const Reply refused = Submit(*asker, "kim", GoldenReplay("five-minutes.rjr"));
    EXPECT_EQ(refused.status, 503) << refused.body;
    // Reads of stored runs must keep working while writes are refused.
    EXPECT_EQ(GetJson(*asker, "/api/runs/1").status, 200) << "what is stored is still read";

    // Removing the filler frees the space, and /healthz must return to 200 within 10 seconds.
    std::filesystem::remove(filler);
    const auto room = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (GetJson(*asker, "/healthz").status != 200)
        ASSERT_LT(std::chrono::steady_clock::now(), room) << "room again, still 503";
    EXPECT_EQ(Submit(*asker, "kim", GoldenReplay("five-minutes.rjr")).status, 201);
    // Stop returns the process's exit status. A nonzero status prints the hall's error output.
    EXPECT_EQ(small.Stop(), 0) << small.Errors();
}

// Every test runs under both parameters and skips itself where the database does not matter.
INSTANTIATE_TEST_SUITE_P(Sqlite, HallFaults, ::testing::Values(kSqlite));
INSTANTIATE_TEST_SUITE_P(Postgres, HallFaults, ::testing::Values(kPostgres));
