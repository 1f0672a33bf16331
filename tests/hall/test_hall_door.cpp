// The hall's front door against clients that do not play by the rules, over
// raw sockets: requests hidden in bodies, slow and silent clients, floods
// that would swell it, answers HTTP does not allow, connection caps, a proxy's
// address, and a stop with slow clients still open. The door is the same
// whatever the database, so these run on SQLite.
#include <sys/stat.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>

#include "HallTest.h"
#include "hall/Check.h"
#include "hall/Days.h"
#include "hall/Server.h"

using nlohmann::json;

namespace {

using FrontDoor = HallTest;

// A request that must never be answered: hidden where a body goes.
const std::string kHidden = "GET /api/today HTTP/1.1\r\nHost: h\r\n\r\n";
// Generous: the hall closes a dribbling client after --client-seconds.
const double kAwaitSeconds = 15;
// Passed as --client-seconds to the hall in the slow-client test: one second, so every cut there
// should come well inside kAwaitSeconds.
const char kClientSeconds[] = "1";
// 20 << 20 is 20,971,520 bytes: how far the hall's resident memory may grow across one flood case
// in the memory test.
const long kMostSwellBytes = 20 << 20;

// How many answers the bytes hold: each starts with a status line.
int Answers(const std::string& bytes)
{
    // Searching for "HTTP/1.1 " with its trailing space counts status lines only; a request line
    // such as kHidden's ends "HTTP/1.1\r\n", so it is never counted even if it comes back.
    int answers = 0;
    for (size_t at = bytes.find("HTTP/1.1 "); at != std::string::npos;
         at = bytes.find("HTTP/1.1 ", at + 1))
        ++answers;
    return answers;
}

int FirstStatus(const std::string& bytes)
{
    // rfind at position 0 is a prefix test. "HTTP/1.1 404 Not Found" gives atoi of "404 Not
    // Found", which is 404; anything else, nothing received included, gives 0.
    return bytes.rfind("HTTP/1.1 ", 0) == 0 ? std::atoi(bytes.c_str() + 9) : 0;
}

std::string Hex(size_t number)
{
    char text[32];
    // Bare lowercase hex with no prefix, as a chunk size is written: 65536 gives "10000".
    std::snprintf(text, sizeof text, "%zx", number);
    return text;
}

std::string Head(const std::string& line, const std::string& fields = "")
{
    // Each of the fields must end in its own CRLF; the last CRLF closes the head. Head("GET /x")
    // is "GET /x HTTP/1.1\r\nHost: h\r\n\r\n".
    return line + " HTTP/1.1\r\nHost: h\r\n" + fields + "\r\n";
}

std::string Length(size_t bytes)
{
    // Ends in CRLF, so it can be joined with other fields given to Head.
    return "Content-Length: " + std::to_string(bytes) + "\r\n";
}

// A byte from each connection every tenth of a second, as long as the hall
// takes them, from a thread of its own.
class Dribble {
public:
    // The thread starts here, in the initializer list. stop is declared before thread, so it is
    // built before the thread reads it. The vector is held by reference and must outlive the
    // Dribble; in both tests it is declared first and so destroyed later.
    explicit Dribble(std::vector<std::unique_ptr<RawConnection>>& connections)
        : thread([this, &connections] {
              while (!stop) {
                  bool any = false;
                  for (auto& connection : connections)
                      any = connection->Send("x") || any;
                  // Once no Send succeeds, the thread ends of itself instead of waiting for the
                  // destructor.
                  if (!any)
                      return;
                  std::this_thread::sleep_for(std::chrono::milliseconds(100));
              }
          })
    {
    }
    // The join can wait up to one 100 ms sleep, and it runs before the connections the thread
    // still touches are destroyed.
    ~Dribble()
    {
        stop = true;
        thread.join();
    }

private:
    // Atomic because the destructor writes it while the thread reads it.
    std::atomic<bool> stop{false};
    std::thread thread;
};

} // namespace

TEST_P(FrontDoor, NoRequestHiddenInABodyIsEverAnswered)
{
    // A second hall allowing one request a minute, for the 429 case only.
    HallProcess strict;
    StartHall(&strict, {"--requests-a-minute", "1"});
    // Each case names the hall it goes to and the status of the one answer allowed. kHidden is
    // sent as the body every time, even where the head has already been refused.
    const struct {
        const char* what;
        HallProcess* hall;
        std::string request;
        int status;
    } cases[] = {
        {"a GET with a body", &hall, Head("GET /healthz", Length(kHidden.size())) + kHidden, 400},
        {"a chunked GET", &hall,
         Head("GET /healthz", "Transfer-Encoding: chunked\r\n") + Hex(kHidden.size()) + "\r\n" +
             kHidden + "\r\n0\r\n\r\n",
         400},
        {"a body too long, refused before it is read", &hall,
         Head("POST /api/runs?name=a", Length(kLargestReplayFile + 1)) + kHidden, 413},
        {"Content-Length beside Transfer-Encoding", &hall,
         Head("POST /api/runs?name=a", Length(4) + "Transfer-Encoding: chunked\r\n") + kHidden,
         400},
        {"a Transfer-Encoding that is not chunked", &hall,
         Head("POST /api/runs?name=a", "Transfer-Encoding: gzip\r\n") + kHidden, 400},
        {"a coded body", &hall,
         Head("POST /api/runs?name=a", "Content-Encoding: gzip\r\n" + Length(kHidden.size())) +
             kHidden,
         415},
        {"a body for no route", &hall, Head("POST /nowhere", Length(kHidden.size())) + kHidden,
         404},
        {"a body over the address's limit", &strict,
         Head("POST /api/runs?name=a", Length(kHidden.size())) + kHidden, 429},
    };
    // The strict hall's one request a minute, spent.
    ASSERT_EQ(GetJson(*strict.Client(), "/api/today").status, 200);
    // A fresh connection per case, so one case's leftover bytes cannot read as another case's
    // request.
    for (const auto& attempt : cases) {
        RawConnection connection(attempt.hall->port);
        ASSERT_TRUE(connection.Send(attempt.request)) << attempt.what;
        // The hall must close after refusing. Kept open, it could go on to read kHidden as the
        // next request.
        EXPECT_TRUE(connection.AwaitClose(kAwaitSeconds)) << attempt.what << ": left open";
        EXPECT_EQ(FirstStatus(connection.received), attempt.status)
            << attempt.what << ": " << connection.received;
        // Exactly one status line: the refusal, and no answer to kHidden.
        EXPECT_EQ(Answers(connection.received), 1) << attempt.what << ": " << connection.received;
    }
}

TEST_P(FrontDoor, AnswersAsHttpSays)
{
    // A stored run gives the test a replay address to ask for below.
    const Reply run = Submit(*client, "ann", GoldenReplay("mid-game.rjr"));
    ASSERT_EQ(run.status, 201) << run.body;
    const std::string replay =
        "/api/runs/" + std::to_string(run.json["id"].get<int64_t>()) + ".rjr";
    // A day not yet come, so the day and table routes must have nothing for it.
    const std::string tomorrow = DayOf(Now() + kSecondsADay);
    const struct {
        const char* method;
        std::string target;
        Headers headers;
        int status;
        const char* says; // in the JSON line of a refusal
    } cases[] = {
        {"GET", "/api/runs/%FF", {}, 400, "not UTF-8"},
        {"GET", "/?day=%FF", {}, 400, "not UTF-8"},
        {"GET", "/api/tables/%C0%AF", {}, 400, "not UTF-8"},
        {"GET", "/api/runs/%G1", {}, 400, "percent-encoding"},
        {"GET", "/?day=0000-01-01", {}, 404, "no day"},
        {"GET", "/?day=" + tomorrow, {}, 404, "no day"},
        {"GET", "/api/tables/0000-01-01", {}, 404, "no table"},
        {"GET", "/api/tables/" + tomorrow, {}, 404, "no table"},
        {"PUT", "/api/today", {}, 405, "only GET, HEAD"},
        {"DELETE", "/healthz", {}, 405, "only GET, HEAD"},
        {"GET", "/api/runs", {}, 405, "only POST"},
        // The API's own answers are whole, whatever a Range asks.
        {"GET", "/api/today", {{"Range", "bytes=0-9"}}, 200, nullptr},
        {"GET", replay, {{"Range", "bytes=0-9"}}, 200, nullptr},
        {"GET", "/", {{"Range", "bytes=0-9"}}, 200, nullptr},
    };
    // Content-Range must be missing from every answer, the 200s asked for a Range included, which
    // shows the Range was not honoured.
    for (const auto& asked : cases) {
        const HttpReply reply = client->Send(asked.method, asked.target, "", asked.headers);
        const std::string what = std::string(asked.method) + " " + asked.target;
        EXPECT_EQ(reply.status, asked.status) << what << ": " << reply.body;
        EXPECT_EQ(reply.Header("Content-Range"), "") << what;
        if (asked.says) {
            // With exceptions off, a body that is not JSON parses to a discarded value. is_object
            // is then false and the expectation fails rather than throwing.
            const json line = json::parse(reply.body, nullptr, false);
            EXPECT_TRUE(line.is_object() && line["error"].is_string() &&
                        line["error"].get<std::string>().find(asked.says) != std::string::npos)
                << what << ": " << reply.body;
        }
    }
    EXPECT_EQ(client->Send("PUT", "/api/today").Header("Allow"), "GET, HEAD");
    // The whole golden file, not the ten bytes the Range asked for.
    EXPECT_EQ(client->Get(replay, {{"Range", "bytes=0-9"}}).body, GoldenReplay("mid-game.rjr"));
    EXPECT_TRUE(
        json::parse(client->Get("/api/today", {{"Range", "bytes=0-9"}}).body, nullptr, false)
            .is_object());
    // HEAD carries no body yet still states the length a GET would have.
    const HttpReply head = client->Send("HEAD", "/api/today");
    EXPECT_EQ(head.status, 200);
    EXPECT_EQ(head.body, "");
    EXPECT_GT(std::atoi(head.Header("Content-Length").c_str()), 0);
}

// All three requests go out in one write; only the last asks for close, so the hall must answer
// each in turn on one connection.
TEST_P(FrontDoor, AnswersPipelinedRequestsInOrder)
{
    RawConnection connection(hall.port);
    ASSERT_TRUE(connection.Send(Head("GET /api/today") + Head("GET /healthz") +
                                Head("GET /api/tables/all", "Connection: close\r\n")));
    ASSERT_TRUE(connection.AwaitClose(kAwaitSeconds));
    const std::string& said = connection.received;
    EXPECT_EQ(Answers(said), 3) << said;
    // Each marker comes from one route's body. table must be found; with the two ordering checks,
    // a missing today or health (npos, the largest size_t) also fails.
    const size_t today = said.find("\"token\""), health = said.find("\"serving\""),
                 table = said.find("\"table\":\"all\"");
    ASSERT_NE(table, std::string::npos) << said;
    EXPECT_LT(today, health) << said;
    EXPECT_LT(health, table) << said;
}

TEST_P(FrontDoor, SlowAndSilentClientsStopNoOneAndAreCut)
{
    HallProcess door;
    // One second per client, so the held connections below are cut quickly.
    StartHall(&door, {"--client-seconds", kClientSeconds});
    // More than the 64 threads a connection each that the hall had once.
    const int kEach = 48;
    std::vector<std::unique_ptr<RawConnection>> silent, dribbling;
    // Each round holds one silent connection and one that sends half a head with an open header
    // value.
    for (int i = 0; i < kEach; ++i) {
        silent.push_back(std::make_unique<RawConnection>(door.port));
        dribbling.push_back(std::make_unique<RawConnection>(door.port));
        ASSERT_TRUE(dribbling.back()->Send("GET / HTTP/1.1\r\nX-Slow: "));
    }
    // The dribblers keep sending a byte every tenth of a second, yet they are expected to be
    // closed, so a timeout that each byte renews would not pass.
    Dribble dribbler(dribbling);
    // A connection opened while 96 others are held must still be answered.
    auto other = door.Client();
    EXPECT_EQ(other->Get("/healthz").status, 200) << "answered beside them";
    EXPECT_EQ(other->Get("/").status, 200);
    for (auto& connection : dribbling)
        EXPECT_TRUE(connection->AwaitClose(kAwaitSeconds)) << "a dribbler was never cut";
    for (auto& connection : silent)
        EXPECT_TRUE(connection->AwaitClose(kAwaitSeconds)) << "a silent client was never cut";
    // The hall still answers after cutting them all.
    EXPECT_EQ(other->Get("/healthz").status, 200);
}

TEST_P(FrontDoor, WhatAClientSendsCostsLittleMemory)
{
#ifdef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "AddressSanitizer keeps what is freed: the hall's memory is its own here";
#endif
    // The longest idle run gives the largest replay for the range flood.
    const Reply run = Submit(*client, "bo", IdleReplay(7, kLongestReplay));
    ASSERT_EQ(run.status, 201) << run.body;
    const std::string replay =
        "/api/runs/" + std::to_string(run.json["id"].get<int64_t>()) + ".rjr";
    // 1,001 ranges, all "0-1", in one header.
    std::string ranges = "bytes=0-1";
    for (int i = 0; i < 1000; ++i)
        ranges += ",0-1";
    // 65,545 bytes: "10000", CRLF, 65,536 x's, CRLF.
    const std::string chunk = Hex(1 << 16) + "\r\n" + std::string(1 << 16, 'x') + "\r\n";
    std::string lines;
    // 11-byte lines until at least 64 KiB: 5,958 lines, 65,538 bytes.
    while (lines.size() < 1 << 16)
        lines += "X-Line: b\r\n";
    const struct {
        const char* what;
        std::string head;
        std::string flood; // sent again and again until the hall stops taking it
    } cases[] = {
        {"a thousand ranges",
         Head("GET " + replay, "Range: " + ranges + "\r\nConnection: close\r\n"), ""},
        {"a chunked body to no route", Head("POST /nowhere", "Transfer-Encoding: chunked\r\n"),
         chunk},
        {"a chunked body past the longest run",
         Head("POST /api/runs?name=c", "Transfer-Encoding: chunked\r\n"), chunk},
        {"a coded body",
         Head("POST /api/runs?name=c", "Content-Encoding: gzip\r\n" + Length(200 << 20)),
         std::string(1 << 16, 'z')},
        {"a flood of header lines", "GET / HTTP/1.1\r\n", lines},
    };
    // 200 << 20 is 209,715,200, which fits in an int: the most sent on any one connection.
    const int kClients = 3, kRounds = 20, kMostFloodBytes = 200 << 20;
    for (const auto& attempt : cases) {
        // Measured on the shared hall, so growth left over from earlier cases counts in this
        // case's baseline, not its difference.
        const long before = hall.ResidentBytes();
        std::vector<std::thread> clients;
        for (int c = 0; c < kClients; ++c)
            clients.emplace_back([&] {
                // With no flood, the head alone is the cost, so it is asked 20 times per client;
                // with a flood, one connection is flooded.
                for (int round = 0; round < (attempt.flood.empty() ? kRounds : 1); ++round) {
                    RawConnection connection(hall.port);
                    connection.Send(attempt.head);
                    // Sends until the hall stops taking bytes or the cap is reached; the
                    // 65,545-byte chunk stops at the cap after 3,200 sends.
                    for (int sent = 0; !attempt.flood.empty() && sent < kMostFloodBytes &&
                                       connection.Send(attempt.flood);
                         sent += static_cast<int>(attempt.flood.size()))
                        ;
                    // Whether the hall closes is not judged here, only its memory afterwards.
                    connection.AwaitClose(kAwaitSeconds);
                }
            });
        for (std::thread& each : clients)
            each.join();
        // Three clients' worth of flood must grow the hall by under 20 MiB.
        EXPECT_LT(hall.ResidentBytes() - before, kMostSwellBytes)
            << attempt.what << ": from " << before << " bytes";
    }
}

TEST_P(FrontDoor, CapsConnectionsYetAnswersThePageAndHealth)
{
    HallProcess capped;
    // Six connections in all, three from any one address.
    StartHall(&capped, {"--connections", "6", "--connections-per-address", "3"});
    // Opens from a chosen source address and returns the first status, or 0 if nothing came back.
    const auto ask = [&capped](const std::string& path, const std::string& from) {
        RawConnection connection(capped.port, from);
        connection.Send(Head("GET " + path, "Connection: close\r\n"));
        connection.AwaitClose(kAwaitSeconds);
        return FirstStatus(connection.received);
    };
    std::vector<std::unique_ptr<RawConnection>> held;
    // Three idle connections from one address reach that address's cap without a request.
    for (int i = 0; i < 3; ++i)
        held.push_back(std::make_unique<RawConnection>(capped.port, "127.0.0.1"));
    // Three from one address: its next connections are answered the page and /healthz alone.
    EXPECT_EQ(ask("/api/today", "127.0.0.1"), 503);
    EXPECT_EQ(ask("/healthz", "127.0.0.1"), 200);
    EXPECT_EQ(ask("/", "127.0.0.1"), 200);
    EXPECT_EQ(ask("/api/today", "127.0.0.2"), 200) << "another address is not held back";
    // Three more from another address bring the total to the hall-wide cap of six.
    for (int i = 0; i < 3; ++i)
        held.push_back(std::make_unique<RawConnection>(capped.port, "127.0.0.3"));
    // Six in all: every address is answered the page and /healthz alone.
    EXPECT_EQ(ask("/api/today", "127.0.0.4"), 503);
    EXPECT_EQ(ask("/healthz", "127.0.0.4"), 200);
    // Closing them is not seen by the hall at once, so the check below polls.
    held.clear();
    auto after = capped.Client();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Polls with no pause; the assertion leaves the test if ten seconds pass first.
    while (after->Get("/api/today").status != 200)
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the closed ones still counted";
}

TEST_P(FrontDoor, StopsOnSigtermWithSlowClientsOpen)
{
    std::vector<std::unique_ptr<RawConnection>> slow;
    for (int i = 0; i < 2; ++i) {
        slow.push_back(std::make_unique<RawConnection>(hall.port));
        // A half-sent head with no final CRLF keeps each request unfinished.
        ASSERT_TRUE(slow.back()->Send("GET / HTTP/1.1\r\nX-Slow: 1"));
    }
    Dribble dribbler(slow);
    // This connection gets an answer and is then left open and idle, since it never asks for
    // close.
    RawConnection idle(hall.port);
    ASSERT_TRUE(idle.Send(Head("GET /healthz")));
    // Waits for the answer, so the idle connection is past its request before the stop.
    ASSERT_TRUE(idle.AwaitText("serving", kAwaitSeconds));
    // The stop must end with status 0 within the drain limit plus five seconds, with the dribblers
    // still sending.
    EXPECT_EQ(hall.StopWithin(kMostDrainSeconds + 5), 0) << hall.Errors();
}

TEST_P(FrontDoor, ServesTheGameAsABrowserTakesIt)
{
    const std::string site = scratch.path + "/publish";
    std::filesystem::create_directories(site);
    const std::string script = "const game = 'the same every time';\n";
    const auto write = [&site](const std::string& name, const std::string& bytes) {
        std::ofstream(site + "/" + name, std::ios::binary) << bytes;
    };
    write("index.html", "<!doctype html><title>Rockjaw</title>");
    write("rockjaw.js", script);
    write("rockjaw.js.br", "brotli's copy");
    write("rockjaw.js.gz", "gzip's copy");
    std::filesystem::create_directories(scratch.path + "/outside");
    write("../outside/secret.txt", "not the game's");
    // A link inside the site pointing outside it: its target must not be served.
    std::filesystem::create_symlink(scratch.path + "/outside/secret.txt", site + "/secret.txt");
    HallProcess served;
    StartHall(&served, {"--web", site});
    auto browser = served.Client();

    // body "" is not checked; each entry in fields is split at its first ": " into a name and the
    // value expected.
    const struct {
        std::string target;
        Headers headers;
        int status;
        std::string body;                // "" when not looked at
        std::vector<std::string> fields; // "Name: value" each answer holds
    } cases[] = {
        {"/play", {}, 301, "", {"Location: /play/"}},
        {"/play/", {}, 200, "<!doctype html><title>Rockjaw</title>", {"Cache-Control: no-cache"}},
        {"/play/rockjaw.js",
         {{"Accept-Encoding", "gzip, deflate, br"}},
         200,
         "brotli's copy",
         {"Content-Encoding: br", "Vary: Accept-Encoding"}},
        {"/play/rockjaw.js",
         {{"Accept-Encoding", "br;q=0, gzip"}},
         200,
         "gzip's copy",
         {"Content-Encoding: gzip"}},
        {"/play/rockjaw.js", {}, 200, script, {"Content-Type: text/javascript"}},
        {"/play/rockjaw.js",
         {{"Range", "bytes=6-9"}},
         206,
         "game",
         {"Content-Range: bytes 6-9/" + std::to_string(script.size())}},
        {"/play/rockjaw.js", {{"Range", "bytes=-6"}}, 206, "ime';\n", {}},
        {"/play/rockjaw.js", {{"Range", "bytes=0-1,4-5"}}, 200, script, {}},
        {"/play/rockjaw.js",
         {{"Range", "bytes=999-"}},
         416,
         "",
         {"Content-Range: bytes */" + std::to_string(script.size())}},
        {"/play/secret.txt", {}, 404, "", {}},
        {"/play/../outside/secret.txt", {}, 404, "", {}},
        {"/play/%2e%2e/outside/secret.txt", {}, 404, "", {}},
        {"/play/nothing.js", {}, 404, "", {}},
    };
    for (const auto& asked : cases) {
        const HttpReply reply = browser->Get(asked.target, asked.headers);
        EXPECT_EQ(reply.status, asked.status) << asked.target << ": " << reply.body;
        if (!asked.body.empty()) {
            EXPECT_EQ(reply.body, asked.body) << asked.target;
        }
        for (const std::string& field : asked.fields) {
            const size_t colon = field.find(": ");
            EXPECT_EQ(reply.Header(field.substr(0, colon)), field.substr(colon + 2))
                << asked.target;
        }
    }
    // The ETag of the current file, to make the next request conditional.
    const std::string etag = browser->Get("/play/rockjaw.js").Header("ETag");
    ASSERT_FALSE(etag.empty());
    EXPECT_EQ(browser->Get("/play/rockjaw.js", {{"If-None-Match", etag}}).status, 304);
    // Rewriting the file must change its ETag, so the old tag no longer draws a 304.
    write("rockjaw.js", script + "// a new build\n");
    const HttpReply changed = browser->Get("/play/rockjaw.js", {{"If-None-Match", etag}});
    EXPECT_EQ(changed.status, 200) << "a new build is seen at once";
    EXPECT_NE(changed.Header("ETag"), etag);
}

// Instantiated for SQLite alone.
INSTANTIATE_TEST_SUITE_P(Sqlite, FrontDoor, ::testing::Values(kSqlite));
