// The hall's benchmark, over loopback on this machine: the page under load
// (wrk, 64 connections), five-minute runs proved and stored a second with the
// hall's memory before and after, on SQLite, then the same runs through two
// hall processes sharing one PostgreSQL, every run answered 201 then found
// once in the tables. Prints its figures and stops by itself.
// Usage: rockjaw_hall_bench [SUBMISSIONS [PAGE_SECONDS]]   (10000, 10)
#include <sys/wait.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <thread>
#include <vector>

#include "HallProcess.h"
#include "Postgres.h"
#include <nlohmann/json.hpp>

namespace {

const int kSubmitters = 4;
const char kNoLimits[] = "100000000";

std::string ReadFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::stringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

// The process's resident memory, in MiB.
double ResidentMiB(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atof(line.c_str() + 6) / 1024;
    return 0;
}

// wrk's figures for a page of the hall: requests a second and the 99th
// percentile.
void LoadThePage(int port, int seconds, const std::string& path = "/")
{
    const std::string command = "wrk -t2 -c64 -d" + std::to_string(seconds) +
                                "s --latency http://127.0.0.1:" + std::to_string(port) + path +
                                " 2>&1";
    FILE* output = popen(command.c_str(), "r");
    if (!output) {
        std::printf("page: wrk did not start\n");
        return;
    }
    std::string rate = "?", p99 = "?", errors = "none";
    char line[512];
    while (std::fgets(line, sizeof line, output)) {
        const std::string text = line;
        if (text.find("Requests/sec:") != std::string::npos)
            rate = text.substr(text.find(':') + 1);
        else if (text.find(" 99%") != std::string::npos)
            p99 = text.substr(text.find('%') + 1);
        else if (text.find("Non-2xx") != std::string::npos ||
                 text.find("Socket errors") != std::string::npos)
            errors = text;
    }
    pclose(output);
    auto trim = [](std::string text) {
        text.erase(0, text.find_first_not_of(" \t"));
        text.erase(text.find_last_not_of(" \t\n") + 1);
        return text;
    };
    std::printf("%s: %s requests a second at 64 connections, p99 %s, errors: %s\n", path.c_str(),
                trim(rate).c_str(), trim(p99).c_str(), trim(errors).c_str());
}

struct Submitted {
    std::vector<int64_t> ids; // answered 201
    int refused = 0;
    double seconds = 0;
};

// Submits `count` runs under names of their own from kSubmitters threads,
// spread over the halls.
Submitted Submit(const std::vector<HallProcess*>& halls, const std::string& run, int count,
                 const std::string& prefix, int from = 0)
{
    Submitted submitted;
    std::mutex mutex;
    std::atomic<int> next{from};
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::thread> threads;
    for (int t = 0; t < kSubmitters; ++t)
        threads.emplace_back([&, t] {
            auto client = halls[t % halls.size()]->Client();
            for (int number = next++; number < from + count; number = next++) {
                const std::string path = "/api/runs?name=" + prefix + std::to_string(number);
                const HttpReply result = client->Post(path, run);
                std::lock_guard<std::mutex> lock(mutex);
                if (result.status == 201)
                    submitted.ids.push_back(nlohmann::json::parse(result.body)["id"]);
                else
                    ++submitted.refused;
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    submitted.seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return submitted;
}

void PrintRate(const char* what, const Submitted& submitted)
{
    std::printf(
        "%s: %zu five-minute runs proved and stored in %.1f s, %.1f a second (%d refused)\n", what,
        submitted.ids.size(), submitted.seconds, submitted.ids.size() / submitted.seconds,
        submitted.refused);
}

// Every id once in the all-time table, read page by page.
void CheckTables(HallProcess& hall, const std::vector<int64_t>& ids)
{
    std::map<int64_t, int> seen;
    auto client = hall.Client();
    for (int64_t offset = 0;; offset += 100) {
        const HttpReply result =
            client->Get("/api/tables/all?limit=100&offset=" + std::to_string(offset));
        if (result.status != 200) {
            std::printf("tables: could not be read\n");
            return;
        }
        const auto page = nlohmann::json::parse(result.body)["runs"];
        if (page.empty())
            break;
        for (const auto& row : page)
            ++seen[row["id"].get<int64_t>()];
    }
    size_t once = 0;
    for (const int64_t id : ids)
        once += seen.count(id) && seen[id] == 1;
    std::printf("tables: %zu of %zu runs answered 201 found exactly once (%zu rows in all)\n", once,
                ids.size(), seen.size());
}

} // namespace

int main(int argc, char** argv)
{
    const int count = argc > 1 ? std::atoi(argv[1]) : 10000;
    const int pageSeconds = argc > 2 ? std::atoi(argv[2]) : 10;
    const std::string run =
        ReadFile(std::string(ROCKJAW_SOURCE_DIR) + "/tests/replays/five-minutes.rjr");
    const std::vector<std::string> unlimited = {"--requests-a-minute", kNoLimits,
                                                "--submissions-a-minute", kNoLimits};

    std::printf("SQLite, one hall process, %u cores\n", std::thread::hardware_concurrency());
    ScratchFolder scratch;
    HallProcess hall;
    std::vector<std::string> arguments = {"--data", scratch.path};
    arguments.insert(arguments.end(), unlimited.begin(), unlimited.end());
    const std::string fault = hall.Start(arguments);
    if (!fault.empty()) {
        std::printf("the hall did not start: %s\n", fault.c_str());
        return 1;
    }
    const int warmUp = std::min(count, 1000);
    Submit({&hall}, run, warmUp, "warm");
    const double before = ResidentMiB(hall.Pid());
    const Submitted onSqlite = Submit({&hall}, run, count, "s");
    const double after = ResidentMiB(hall.Pid());
    PrintRate("submissions", onSqlite);
    std::printf("memory: %.1f MiB after %d runs, %.1f MiB after %d more\n", before, warmUp, after,
                count);
    LoadThePage(hall.port, pageSeconds);
    LoadThePage(hall.port, pageSeconds, "/api/tables/all"); // read from the database each time
    hall.Stop();

    std::printf("PostgreSQL 15, two hall processes\n");
    PostgresServer postgres;
    const std::string postgresFault = postgres.Start(true);
    const std::string database = postgresFault.empty() ? postgres.NewDatabase() : "";
    if (database.empty()) {
        std::printf("PostgreSQL did not start: %s\n", postgresFault.c_str());
        return 1;
    }
    HallProcess first, second;
    arguments = {"--database", database};
    arguments.insert(arguments.end(), unlimited.begin(), unlimited.end());
    if (!first.Start(arguments).empty() || !second.Start(arguments).empty()) {
        std::printf("the halls did not start\n");
        return 1;
    }
    const Submitted onPostgres = Submit({&first, &second}, run, count, "p");
    PrintRate("submissions", onPostgres);
    CheckTables(first, onPostgres.ids);
    LoadThePage(first.port, pageSeconds);
    LoadThePage(first.port, pageSeconds, "/api/tables/all");
    return 0;
}
