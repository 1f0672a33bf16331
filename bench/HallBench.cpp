// The hall's benchmark, over loopback on this machine, bounded: it starts its
// own halls (and PostgreSQL), prints its figures and stops by itself.
//
//   SQLite, one hall: five-minute runs proved and stored a second, and its
//   memory over them; every read (the page, the tables, a run, its file,
//   /api/today, /healthz) with wrk at 64 connections, then again while
//   10,000 idle and 1,000 slow connections are held open (each closed one
//   opened again), and its memory with them; the page and /healthz while
//   hour-long runs keep every checker busy; live runs: 100 players and
//   10,000 watchers, how late each batch reaches each watcher past the
//   broadcast delay, the memory a watcher costs, and the reads meanwhile.
//   PostgreSQL 15, two halls: runs proved and stored through both, each
//   answered 201 found once in the tables; the reads; a live run played into
//   one hall and watched from the other.
//
// Usage: rockjaw_hall_bench [RUNS [SECONDS]]   (10000 runs, reads of 5 s)
//        rockjaw_hall_bench live [SECONDS]     (the live figures alone)
#include <arpa/inet.h>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <fcntl.h>
#include <nlohmann/json.hpp>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <thread>
#include <vector>

#include "HallProcess.h"
#include "HttpClient.h"
#include "Postgres.h"
#include "hall/Live.h"
#include "shared/GameKeys.h"
#include "shared/Replay.h"

namespace beast = boost::beast;
namespace websocket = beast::websocket;
namespace net = boost::asio;
using tcp = net::ip::tcp;
using Clock = std::chrono::steady_clock;

namespace {

const int kSubmitters = 8;
const std::vector<std::string> kNoLimits = {"--requests-a-minute",    "100000000",
                                            "--submissions-a-minute", "100000000",
                                            "--frames-a-minute",      "2000000000"};
// Connections from one source address at most, within the hall's own cap.
const int kPerSource = 100;
const int kIdle = 10000, kSlow = 1000;
const int kLivePlayers = 100, kWatchers = 10000;
const size_t kBatchFrames = 15; // four batches a second
// Each stream of runs on seeds of its own: the same seed is the same run.
const uint32_t kWarmSeeds = 1000000, kSqliteSeeds = 2000000, kPostgresSeeds = 3000000;

std::string ReadFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::stringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

double MiB(long bytes)
{
    return bytes / 1048576.0;
}

// The Nth source address on loopback: 127.1.X.Y, none of them the usual one.
std::string Source(int n)
{
    return "127.1." + std::to_string(n / 250) + "." + std::to_string(n % 250 + 1);
}

std::string Reseeded(const std::string& bytes, uint32_t seed)
{
    Replay replay;
    DecodeReplay(bytes, &replay);
    replay.seed = seed;
    return EncodeReplay(replay);
}

// wrk's figures for a path: requests a second and the 99th percentile.
void Load(int port, int seconds, const std::string& path, const char* while_ = "")
{
    const std::string command = "wrk -t2 -c64 -d" + std::to_string(seconds) +
                                "s --latency http://127.0.0.1:" + std::to_string(port) + path +
                                " 2>&1";
    FILE* output = popen(command.c_str(), "r");
    if (!output) {
        std::printf("  %s: wrk did not start\n", path.c_str());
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
    const auto trim = [](std::string text) {
        text.erase(0, text.find_first_not_of(" \t"));
        text.erase(text.find_last_not_of(" \t\n") + 1);
        return text;
    };
    std::printf("  %-28s %10s a second, p99 %8s, errors: %s%s\n", path.c_str(), trim(rate).c_str(),
                trim(p99).c_str(), trim(errors).c_str(), while_);
    std::fflush(stdout);
}

struct Submitted {
    std::vector<int64_t> ids;  // answered 201
    std::map<int, int> others; // status → count
    double seconds = 0;
};

// Submits `count` runs, each the run reseeded from `firstSeed` on (a run of
// its own) under a name of its own, from kSubmitters clients spread over the
// halls.
Submitted Submit(const std::vector<HallProcess*>& halls, const std::string& run, int count,
                 const std::string& prefix, uint32_t firstSeed)
{
    Submitted submitted;
    std::mutex mutex;
    std::atomic<int> next{0};
    const auto start = Clock::now();
    std::vector<std::thread> threads;
    for (int t = 0; t < kSubmitters; ++t)
        threads.emplace_back([&, t] {
            auto client = halls[t % halls.size()]->Client();
            for (int number = next++; number < count; number = next++) {
                const HttpReply result =
                    client->Post("/api/runs?name=" + prefix + std::to_string(number),
                                 Reseeded(run, firstSeed + static_cast<uint32_t>(number)));
                std::lock_guard<std::mutex> lock(mutex);
                if (result.status == 201)
                    submitted.ids.push_back(nlohmann::json::parse(result.body)["id"]);
                else
                    ++submitted.others[result.status];
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    submitted.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return submitted;
}

void PrintRate(const Submitted& submitted)
{
    std::string others;
    for (const auto& [status, count] : submitted.others)
        others += " " + std::to_string(count) + " answered " + std::to_string(status) + ";";
    std::printf("  %zu five-minute runs proved and stored in %.1f s: %.1f a second;%s\n",
                submitted.ids.size(), submitted.seconds, submitted.ids.size() / submitted.seconds,
                others.empty() ? " none refused" : others.c_str());
    std::fflush(stdout);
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
            std::printf("  tables: could not be read\n");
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
    std::printf("  tables: %zu of %zu runs answered 201 found exactly once\n", once, ids.size());
}

// Connections held open on the hall, idle or sending a head's byte every
// second, each opened again when the hall closes it, from a thread of its
// own, until the crowd goes.
class Crowd {
public:
    Crowd(int port, int idle, int slow) : port(port)
    {
        for (int i = 0; i < idle + slow; ++i)
            sockets.push_back({-1, i >= idle, i});
        thread = std::thread([this] { Hold(); });
    }
    ~Crowd()
    {
        stop = true;
        thread.join();
        for (const Held& held : sockets)
            if (held.fd >= 0)
                close(held.fd);
    }
    int Open() const
    {
        return open.load();
    }

private:
    struct Held {
        int fd;
        bool slow;
        int number;
    };
    void Connect(Held& held)
    {
        held.fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in here{}, hall{};
        here.sin_family = hall.sin_family = AF_INET;
        inet_pton(AF_INET, Source(held.number / kPerSource).c_str(), &here.sin_addr);
        hall.sin_port = htons(static_cast<uint16_t>(port));
        hall.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (bind(held.fd, reinterpret_cast<sockaddr*>(&here), sizeof here) != 0 ||
            connect(held.fd, reinterpret_cast<sockaddr*>(&hall), sizeof hall) != 0) {
            close(held.fd);
            held.fd = -1;
            return;
        }
        fcntl(held.fd, F_SETFL, O_NONBLOCK);
        if (held.slow)
            send(held.fd, "GET / HTTP/1.1\r\n", 16, MSG_NOSIGNAL);
    }
    void Hold()
    {
        auto dribble = Clock::now();
        while (!stop) {
            int count = 0;
            for (Held& held : sockets) {
                char byte;
                if (held.fd >= 0 && recv(held.fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT) == 0) {
                    close(held.fd); // the hall closed it
                    held.fd = -1;
                }
                if (held.fd < 0)
                    Connect(held);
                count += held.fd >= 0;
            }
            open = count;
            if (Clock::now() >= dribble) {
                for (Held& held : sockets)
                    if (held.slow && held.fd >= 0)
                        send(held.fd, "x", 1, MSG_NOSIGNAL | MSG_DONTWAIT);
                dribble = Clock::now() + std::chrono::seconds(1);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }

    int port;
    std::vector<Held> sockets;
    std::atomic<bool> stop{false};
    std::atomic<int> open{0};
    std::thread thread;
};

// Hour-long runs sent again and again, keeping every checker busy.
class Busy {
public:
    Busy(HallProcess& hall, int clients)
    {
        Replay replay;
        replay.seed = 4242;
        replay.keys.assign(kLongestReplay, 0);
        replay.keys[0] = 1 << kReturnBit;
        const std::string hour = EncodeReplay(replay);
        for (int c = 0; c < clients; ++c)
            threads.emplace_back([this, &hall, hour, c] {
                auto client = hall.Client();
                for (int n = 0; !stop; ++n)
                    client->Post("/api/runs?name=busy" + std::to_string(c),
                                 Reseeded(hour, static_cast<uint32_t>(c * 1000000 + n)));
            });
    }
    ~Busy()
    {
        stop = true;
        for (std::thread& thread : threads)
            thread.join();
    }

private:
    std::atomic<bool> stop{false};
    std::vector<std::thread> threads;
};

// Live runs and their watchers as asynchronous WebSockets on a few threads:
// each player sends a batch of keys four times a second; each watcher notes
// how long after the batch went (and the broadcast delay) it came.
class LiveLoad {
public:
    LiveLoad() : guard(net::make_work_guard(io))
    {
        for (int t = 0; t < 2; ++t)
            threads.emplace_back([this] { io.run(); });
    }
    ~LiveLoad()
    {
        stopping = true;
        guard.reset();
        io.stop();
        for (std::thread& thread : threads)
            thread.join();
    }

    // Starts `players` live runs on the hall; their ids once begun.
    std::vector<int64_t> Play(int port, int players)
    {
        std::vector<int64_t> ids;
        for (int p = 0; p < players; ++p) {
            auto socket = Open(port, "/api/live/play?name=live" + std::to_string(p), p);
            if (!socket)
                continue;
            Replay header;
            header.seed = static_cast<uint32_t>(p);
            socket->binary(true);
            beast::error_code fault;
            socket->write(net::buffer(Message(kLiveHeader, 0,
                                              EncodeReplay(header).substr(0, kReplayHeaderSize))),
                          fault);
            beast::flat_buffer buffer;
            socket->read(buffer, fault);
            const auto line =
                nlohmann::json::parse(beast::buffers_to_string(buffer.data()), nullptr, false);
            if (fault || !line.is_object() || !line.contains("id"))
                continue;
            ids.push_back(line["id"]);
            players_.push_back({std::move(socket), ids.back(), Clock::now(), 0});
        }
        sender = std::thread([this] { Send(); });
        return ids;
    }

    // `count` watchers of the runs on the hall (round robin), from many addresses.
    int Watch(int port, const std::vector<int64_t>& runs, int count, int sourceFrom)
    {
        int opened = 0;
        for (int w = 0; w < count && !runs.empty(); ++w) {
            auto socket =
                Open(port, "/api/live/" + std::to_string(runs[w % runs.size()]) + "/watch",
                     sourceFrom + w / kPerSource);
            if (!socket)
                continue;
            ++opened;
            auto watcher = std::make_shared<WatcherState>();
            watcher->socket = std::move(socket);
            watchers.push_back(watcher);
            Read(watcher);
        }
        return opened;
    }

    // Lateness past the broadcast delay, in milliseconds, at the 50th and 99th percentiles.
    std::pair<double, double> Lateness()
    {
        std::lock_guard<std::mutex> lock(mutex);
        std::vector<double> all = late;
        if (all.empty())
            return {-1, -1};
        std::sort(all.begin(), all.end());
        return {all[all.size() / 2], all[all.size() * 99 / 100]};
    }
    size_t Batches()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return late.size();
    }

private:
    using Socket = websocket::stream<beast::tcp_stream>;
    struct PlayerState {
        std::unique_ptr<Socket> socket;
        int64_t id;
        Clock::time_point start;
        size_t frames;
    };
    struct WatcherState {
        std::unique_ptr<Socket> socket;
        beast::flat_buffer buffer;
    };

    static std::string Message(uint8_t kind, uint32_t first, const std::string& data)
    {
        std::string bytes(1, static_cast<char>(kind));
        for (int shift = 0; shift < 32; shift += 8)
            bytes += static_cast<char>(first >> shift & 0xFF);
        return bytes + data;
    }

    std::unique_ptr<Socket> Open(int port, const std::string& target, int source)
    {
        auto socket = std::make_unique<Socket>(net::make_strand(io));
        auto& lowest = beast::get_lowest_layer(*socket);
        beast::error_code fault;
        lowest.socket().open(tcp::v4(), fault);
        // Not inherited by wrk, whose event table holds only low descriptors:
        // thousands of these would leave it none to connect with.
        if (!fault)
            fcntl(lowest.socket().native_handle(), F_SETFD, FD_CLOEXEC);
        lowest.socket().bind(tcp::endpoint(net::ip::make_address(Source(source)), 0), fault);
        lowest.socket().connect(
            tcp::endpoint(net::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port)),
            fault);
        if (!fault)
            socket->handshake("127.0.0.1", target, fault);
        return fault ? nullptr : std::move(socket);
    }

    // Each player's next batch at its time: frames played so far since its start.
    void Send()
    {
        while (!stopping) {
            const auto now = Clock::now();
            for (PlayerState& player : players_) {
                const size_t due = static_cast<size_t>(
                    std::chrono::duration_cast<std::chrono::milliseconds>(now - player.start)
                        .count() *
                    60 / 1000);
                if (due < player.frames + kBatchFrames ||
                    player.frames + kBatchFrames > kLongestReplay)
                    continue;
                {
                    std::lock_guard<std::mutex> lock(mutex);
                    sentAt[{player.id, static_cast<uint32_t>(player.frames)}] = now;
                }
                beast::error_code fault;
                player.socket->write(
                    net::buffer(Message(kLiveKeys, static_cast<uint32_t>(player.frames),
                                        std::string(kBatchFrames, '\0'))),
                    fault);
                player.frames += kBatchFrames;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }

    void Read(std::shared_ptr<WatcherState> watcher)
    {
        watcher->socket->async_read(watcher->buffer, [this, watcher](beast::error_code fault,
                                                                     size_t) {
            if (fault)
                return;
            const std::string message = beast::buffers_to_string(watcher->buffer.data());
            watcher->buffer.consume(watcher->buffer.size());
            if (watcher->socket->got_binary() && message.size() >= kLiveWatchHead &&
                message[0] == kLiveKeys) {
                const auto number = [&message](size_t at) {
                    uint32_t value = 0;
                    for (int i = 3; i >= 0; --i)
                        value = value << 8 | static_cast<unsigned char>(message[at + i]);
                    return value;
                };
                const int64_t run = number(1) | static_cast<int64_t>(number(5)) << 32;
                // Timed by the last batch the message brings.
                const uint32_t last = number(9) +
                                      static_cast<uint32_t>(message.size() - kLiveWatchHead) -
                                      kBatchFrames;
                const auto now = Clock::now();
                std::lock_guard<std::mutex> lock(mutex);
                auto sent = sentAt.find({run, last});
                if (sent != sentAt.end())
                    late.push_back(std::chrono::duration<double, std::milli>(now - sent->second -
                                                                             kBroadcastDelay)
                                       .count());
            }
            Read(watcher);
        });
    }

    net::io_context io;
    net::executor_work_guard<net::io_context::executor_type> guard;
    std::vector<std::thread> threads;
    std::vector<PlayerState> players_;
    std::vector<std::shared_ptr<WatcherState>> watchers;
    std::thread sender;
    std::atomic<bool> stopping{false};
    std::mutex mutex;
    std::map<std::pair<int64_t, uint32_t>, Clock::time_point> sentAt;
    std::vector<double> late;

public:
    void Stop()
    {
        stopping = true;
        if (sender.joinable())
            sender.join();
    }
};

// A run of the archive, its bytes.
std::string Archive(const char* name)
{
    return ReadFile(std::string(ROCKJAW_SOURCE_DIR) + "/tests/replays/" + name);
}

void ReadsOf(HallProcess& hall, int seconds, int64_t run, const char* while_ = "")
{
    const std::string id = std::to_string(run);
    for (const std::string& path :
         {std::string("/"), std::string("/api/tables/all"), std::string("/api/tables/today"),
          "/api/runs/" + id, "/api/runs/" + id + ".rjr", std::string("/api/today"),
          std::string("/healthz")})
        Load(hall.port, seconds, path, while_);
}

void LiveFigures(HallProcess& hall, int seconds)
{
    std::printf("  live: %d players, %d watchers\n", kLivePlayers, kWatchers);
    const long before = hall.ResidentBytes();
    LiveLoad load;
    const std::vector<int64_t> runs = load.Play(hall.port, kLivePlayers);
    const int watching = load.Watch(hall.port, runs, kWatchers, 50);
    const long after = hall.ResidentBytes();
    std::printf(
        "  %zu players and %d watchers held; memory %.1f MiB -> %.1f MiB, %.1f KiB a watcher\n",
        runs.size(), watching, MiB(before), MiB(after),
        watching ? (after - before) / 1024.0 / watching : 0.0);
    std::this_thread::sleep_for(std::chrono::seconds(seconds) + kBroadcastDelay);
    Load(hall.port, seconds, "/", " (while live)");
    Load(hall.port, seconds, "/healthz", " (while live)");
    const auto [median, p99] = load.Lateness();
    std::printf("  %zu batches reached their watchers, past the %lld ms delay: median %.0f ms, p99 "
                "%.0f ms\n",
                load.Batches(), static_cast<long long>(kBroadcastDelay.count()), median, p99);
    load.Stop();
}

} // namespace

int main(int argc, char** argv)
{
    const bool liveAlone = argc > 1 && std::string(argv[1]) == "live";
    const int count = argc > 1 && !liveAlone ? std::atoi(argv[1]) : 10000;
    const int seconds = argc > 2 ? std::atoi(argv[2]) : 5;
    rlimit files{};
    getrlimit(RLIMIT_NOFILE, &files);
    files.rlim_cur = files.rlim_max;
    setrlimit(RLIMIT_NOFILE, &files);
    const std::string run = Archive("five-minutes.rjr");

    std::printf("SQLite, one hall process, %u cores\n", std::thread::hardware_concurrency());
    ScratchFolder scratch;
    HallProcess hall;
    std::vector<std::string> arguments = {"--data", scratch.path};
    arguments.insert(arguments.end(), kNoLimits.begin(), kNoLimits.end());
    const std::string fault = hall.Start(arguments);
    if (!fault.empty()) {
        std::printf("the hall did not start: %s\n", fault.c_str());
        return 1;
    }
    if (liveAlone) {
        LiveFigures(hall, seconds);
        return hall.Stop();
    }
    const int warmUp = std::min(count, 1000);
    const Submitted warm = Submit({&hall}, run, warmUp, "warm", kWarmSeeds);
    const long before = hall.ResidentBytes();
    const Submitted onSqlite = Submit({&hall}, run, count, "s", kSqliteSeeds);
    PrintRate(onSqlite);
    std::printf("  memory: %.1f MiB after %d runs, %.1f MiB after %d more\n", MiB(before), warmUp,
                MiB(hall.ResidentBytes()), count);
    const int64_t someRun = onSqlite.ids.empty() ? 1 : onSqlite.ids.front();
    ReadsOf(hall, seconds, someRun);
    {
        const long alone = hall.ResidentBytes();
        Crowd crowd(hall.port, kIdle, kSlow);
        while (crowd.Open() < (kIdle + kSlow) * 9 / 10)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        std::printf(
            "  with %d idle and %d slow connections held (%d open): memory %.1f MiB -> %.1f MiB\n",
            kIdle, kSlow, crowd.Open(), MiB(alone), MiB(hall.ResidentBytes()));
        ReadsOf(hall, seconds, someRun, " (crowded)");
    }
    {
        Busy busy(hall, 4);
        std::this_thread::sleep_for(std::chrono::seconds(1));
        Load(hall.port, seconds, "/", " (checkers busy)");
        Load(hall.port, seconds, "/healthz", " (checkers busy)");
    }
    LiveFigures(hall, seconds);
    hall.Stop();
    (void)warm;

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
    arguments.insert(arguments.end(), kNoLimits.begin(), kNoLimits.end());
    if (!first.Start(arguments).empty() || !second.Start(arguments).empty()) {
        std::printf("the halls did not start\n");
        return 1;
    }
    const Submitted onPostgres = Submit({&first, &second}, run, count, "p", kPostgresSeeds);
    PrintRate(onPostgres);
    CheckTables(first, onPostgres.ids);
    // Just after the writes the server's own background work (its writer,
    // autovacuum) shares the cores; then once more.
    ReadsOf(first, seconds, onPostgres.ids.empty() ? 1 : onPostgres.ids.front(),
            " (just after the writes)");
    ReadsOf(first, seconds, onPostgres.ids.empty() ? 1 : onPostgres.ids.front(), " (again)");
    {
        LiveLoad load;
        const std::vector<int64_t> runs = load.Play(first.port, 10);
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        const int watching = load.Watch(second.port, runs, 1000, 50);
        std::this_thread::sleep_for(std::chrono::seconds(seconds) + kBroadcastDelay);
        const auto [median, p99] = load.Lateness();
        std::printf(
            "  live, 10 runs played into one hall and %d watchers on the other: %zu batches, "
            "past the delay: median %.0f ms, p99 %.0f ms\n",
            watching, load.Batches(), median, p99);
        load.Stop();
    }
    return 0;
}
