// The hall under faults: killed with SIGKILL in the middle of a stream of
// submissions, it loses no run it answered 201; its PostgreSQL stopped, it
// answers 503 with a line, stays up, and serves again once it is back.
#include <signal.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "HallTest.h"

namespace {

// The submitters stop at this many runs if the kill has not stopped them.
const int kMostRuns = 400;
// Runs answered before the kill: enough that it falls in the stream.
const size_t kRunsBeforeTheKill = 12;
const int kSubmitters = 2;

using HallFaults = HallTest;

} // namespace

TEST_P(HallFaults, AKilledHallKeepsEveryRunItAnswered)
{
    const std::string run = GoldenReplay("one-minute.rjr");
    std::mutex mutex;
    std::vector<int64_t> accepted;
    std::atomic<int> next{0};
    std::atomic<bool> stop{false};
    std::vector<std::thread> submitters;
    for (int i = 0; i < kSubmitters; ++i)
        submitters.emplace_back([&] {
            auto own = hall.Client();
            while (!stop) {
                const int number = next++;
                if (number >= kMostRuns)
                    return;
                const Reply reply = Submit(*own, "k" + std::to_string(number), run);
                if (reply.status != 201)
                    return; // the hall is gone
                std::lock_guard<std::mutex> lock(mutex);
                accepted.push_back(reply.json["id"]);
            }
        });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (accepted.size() >= kRunsBeforeTheKill)
                break;
        }
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the stream did not flow";
        std::this_thread::yield();
    }
    hall.Kill();
    stop = true;
    for (std::thread& submitter : submitters)
        submitter.join();

    HallProcess again;
    StartHall(&again);
    auto after = again.Client();
    for (const int64_t id : accepted)
        EXPECT_EQ(GetJson(*after, "/api/runs/" + std::to_string(id)).status, 200) << "run " << id;
    size_t standing = 0;
    for (int64_t offset = 0;; offset += 100) {
        const Reply page =
            GetJson(*after, "/api/tables/all?limit=100&offset=" + std::to_string(offset));
        ASSERT_EQ(page.status, 200);
        if (page.json["runs"].empty())
            break;
        standing += page.json["runs"].size();
    }
    EXPECT_GE(standing, accepted.size()) << "every run answered 201 stands in the table";
    RecordProperty("runs_answered_before_the_kill", static_cast<int>(accepted.size()));
}

TEST_P(HallFaults, WithoutItsDatabaseTheHallAnswers503AndComesBack)
{
    if (GetParam() != kPostgres)
        GTEST_SKIP() << "SQLite is in the hall's own process";
    PostgresServer* server = SharedPostgres();
    ASSERT_EQ(Submit(*client, "jo", GoldenReplay("mid-game.rjr")).status, 201);
    ASSERT_TRUE(server->Stop());

    // Every request that needs the database, each with its line.
    for (int round = 0; round < 2; ++round) {
        for (const char* path : {"/healthz", "/api/tables/all", "/api/runs/1", "/api/today"}) {
            const Reply reply = GetJson(*client, path);
            EXPECT_EQ(reply.status, path == std::string("/api/today") ? 200 : 503)
                << path << ": " << reply.body;
            if (reply.status == 503) {
                EXPECT_TRUE(reply.json["error"].is_string()) << reply.body;
            }
        }
        const Reply refused = Submit(*client, "kim", GoldenReplay("mid-game.rjr"));
        EXPECT_EQ(refused.status, 503) << refused.body;
        EXPECT_NE(refused.json["error"].get<std::string>().find("database"), std::string::npos);
    }

    ASSERT_TRUE(server->Restart());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (GetJson(*client, "/healthz").status != 200)
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the hall did not come back";
    EXPECT_EQ(Submit(*client, "kim", GoldenReplay("mid-game.rjr")).status, 201);
    EXPECT_EQ(NamesIn(GetJson(*client, "/api/tables/all").json),
              (std::vector<std::string>{"jo", "kim"}));
}

INSTANTIATE_TEST_SUITE_P(Sqlite, HallFaults, ::testing::Values(kSqlite));
INSTANTIATE_TEST_SUITE_P(Postgres, HallFaults, ::testing::Values(kPostgres));
