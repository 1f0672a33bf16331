#ifndef ROCKJAW_TESTS_HALL_HALLTEST_H
#define ROCKJAW_TESTS_HALL_HALLTEST_H

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "HallProcess.h"
#include "Postgres.h"
#include "hall/Storage.h"

// The hall tests run each case against a hall on SQLite in a temporary folder
// and on a PostgreSQL server of the test's own (a fresh database a case).
enum Backend { kSqlite, kPostgres };

// The one PostgreSQL server of this test process, started at first use.
PostgresServer* SharedPostgres();

// A hall process of the case, on the backend of the case.
class HallTest : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override;
    // The case's hall still up ends cleanly on SIGTERM: status 0, and under
    // the sanitizers nothing leaked.
    void TearDown() override;

    // Where the hall keeps its runs, as --data DIR or --database URL.
    std::vector<std::string> StorageArguments() const;
    // Starts (another) hall on the case's storage.
    void StartHall(HallProcess* process, const std::vector<std::string>& more = {});
    // The storage as the hall opened it, for its secret.
    Storage OpenedStorage() const;

    ScratchFolder scratch;
    std::string database; // the case's PostgreSQL database
    HallProcess hall;
    std::unique_ptr<HttpClient> client;
};

// What a request was answered: its status and JSON (null when not JSON).
struct Reply {
    int status = 0;
    nlohmann::json json;
    std::string body;
    std::string retryAfter;
};
Reply Submit(HttpClient& client, const std::string& name, const std::string& bytes,
             const std::string* token = nullptr, const std::string& nameKey = "");
Reply GetJson(HttpClient& client, const std::string& path);
Reply DeleteRun(HttpClient& client, int64_t id, const std::string& key,
                const std::string& nameKey = "");

// Percent-encoded for a query.
std::string Query(const std::string& text);

// The bytes of a replay of tests/replays/.
std::string GoldenReplay(const std::string& name);
// A replay of `frames` frames on this seed: Enter at its start, then nothing.
std::string IdleReplay(uint32_t seed, size_t frames);
// A run of `frames` frames on this seed whose best game is its own: Enter at
// its start, then one key held from a frame that `variant` chooses.
std::string ChallengeRun(uint32_t seed, size_t frames, int variant);
// The replay's keys on another seed: another run, of the same length.
std::string Reseeded(const std::string& bytes, uint32_t seed);
// Options that let a test's hall take as many runs from one address as it sends.
extern const std::vector<std::string> kNoLimits;

// An error answer: the status, and one JSON line {"error": "…"} that says `says`.
::testing::AssertionResult RefusedWith(const Reply& reply, int status, const std::string& says);

// How many lines of a hall's log hold `text`; every line must be the hall's
// ("rockjaw-hall: …").
int LogLinesWith(const std::string& log, const std::string& text);

// The names of a table's rows, in order.
std::vector<std::string> NamesIn(const nlohmann::json& table);

#endif
