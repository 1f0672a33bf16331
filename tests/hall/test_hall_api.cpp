// The real hall over HTTP: submitting, ranking, replacing, deleting, the
// tables and their pages, the day's challenge, and every kind of bad request
// answered with its status and one JSON line. Each case runs on SQLite and on
// PostgreSQL.
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>

#include "HallTest.h"
#include "hall/Check.h"
#include "hall/Days.h"
#include "hall/Tokens.h"
#include "shared/Replay.h"

using nlohmann::json;

namespace {

// What `rockjaw --verify FILE` says of a replay: its frames and best game.
struct Verified {
    int64_t frames = -1;
    int bestGame = -1;
};

Verified VerifyOnDesktop(const std::string& file)
{
    Verified verified;
    const std::string command = std::string(ROCKJAW_BINARY) + " --verify " + file + " 2>&1";
    FILE* output = popen(command.c_str(), "r");
    char line[512] = "";
    const bool read = output && std::fgets(line, sizeof line, output);
    if (output)
        pclose(output);
    long long frames = 0;
    int games = 0, best = 0;
    if (read &&
        std::sscanf(line, "%lld frames, %d games, best game %d", &frames, &games, &best) == 3)
        verified = {frames, best};
    return verified;
}

// An error answer: the status, and one JSON line {"error": "…"} that says `says`.
::testing::AssertionResult RefusedWith(const Reply& reply, int status, const std::string& says)
{
    if (reply.status != status)
        return ::testing::AssertionFailure()
               << "answered " << reply.status << " (" << reply.body << "), not " << status;
    if (!reply.json.is_object() || reply.json.size() != 1 || !reply.json["error"].is_string())
        return ::testing::AssertionFailure() << "not one JSON error: " << reply.body;
    if (reply.body.find('\n') != std::string::npos)
        return ::testing::AssertionFailure() << "more than one line: " << reply.body;
    if (reply.json["error"].get<std::string>().find(says) == std::string::npos)
        return ::testing::AssertionFailure()
               << "the error does not say \"" << says << "\": " << reply.body;
    return ::testing::AssertionSuccess();
}

} // namespace

TEST_P(HallTest, ProvesEachRunAsTheDesktopVerifiesIt)
{
    const std::string folder = std::string(ROCKJAW_SOURCE_DIR) + "/tests/replays";
    int checked = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().extension() != ".rjr")
            continue;
        const std::string name = entry.path().filename();
        const Verified desktop = VerifyOnDesktop(entry.path());
        ASSERT_GE(desktop.bestGame, 0) << "rockjaw --verify " << name;
        const Reply reply = Submit(*client, name, GoldenReplay(name));
        ASSERT_EQ(reply.status, 201) << name << ": " << reply.body;
        EXPECT_EQ(reply.json["score"], desktop.bestGame) << name;
        EXPECT_EQ(reply.json["frames"], desktop.frames) << name;
        ++checked;
    }
    EXPECT_GE(checked, 6);
}

TEST_P(HallTest, RanksReplacesByABetterRunAndDeletesOnlyWithTheKey)
{
    const Reply first = Submit(*client, "ann", GoldenReplay("game-over.rjr")); // best game 20
    ASSERT_EQ(first.status, 201) << first.body;
    EXPECT_EQ(first.json["rank"], 1);
    EXPECT_EQ(first.json["score"], 20);
    const std::string firstKey = first.json["deleteKey"];
    EXPECT_GE(firstKey.size(), 32u);

    const Reply bob = Submit(*client, "bob", GoldenReplay("three-minutes-random.rjr")); // 45
    ASSERT_EQ(bob.status, 201);
    EXPECT_EQ(bob.json["rank"], 1);

    const Reply better = Submit(*client, "ann", GoldenReplay("five-minutes.rjr")); // 55
    ASSERT_EQ(better.status, 201);
    EXPECT_EQ(better.json["rank"], 1);
    EXPECT_NE(better.json["deleteKey"], first.json["deleteKey"]);

    const Reply worse = Submit(*client, "ann", GoldenReplay("title.rjr")); // 0
    ASSERT_EQ(worse.status, 201);
    EXPECT_TRUE(worse.json["rank"].is_null()) << "a worse run does not stand: " << worse.body;

    Reply table = GetJson(*client, "/api/tables/all");
    ASSERT_EQ(table.status, 200);
    EXPECT_EQ(NamesIn(table.json), (std::vector<std::string>{"ann", "bob"}));
    EXPECT_EQ(table.json["runs"][0]["id"], better.json["id"]);
    EXPECT_EQ(table.json["runs"][0]["score"], 55);
    EXPECT_EQ(table.json["runs"][0]["date"], DayOf(Now()));
    EXPECT_EQ(table.json["runs"][1]["rank"], 2);

    const int64_t betterId = better.json["id"];
    EXPECT_TRUE(RefusedWith(DeleteRun(*client, betterId, ""), 403, "delete key"));
    EXPECT_TRUE(RefusedWith(DeleteRun(*client, betterId, firstKey), 403, "not the run's"));
    EXPECT_EQ(GetJson(*client, "/api/runs/" + std::to_string(betterId)).status, 200);
    EXPECT_EQ(DeleteRun(*client, betterId, better.json["deleteKey"]).status, 200);
    EXPECT_TRUE(
        RefusedWith(GetJson(*client, "/api/runs/" + std::to_string(betterId)), 404, "no run"));
    EXPECT_TRUE(RefusedWith(DeleteRun(*client, betterId, better.json["deleteKey"]), 404, "no run"));

    // Ann's earlier best stands again.
    table = GetJson(*client, "/api/tables/all");
    EXPECT_EQ(NamesIn(table.json), (std::vector<std::string>{"bob", "ann"}));
    EXPECT_EQ(table.json["runs"][1]["id"], first.json["id"]);

    const Reply shown =
        GetJson(*client, "/api/runs/" + std::to_string(bob.json["id"].get<int64_t>()));
    EXPECT_EQ(shown.json["name"], "bob");
    EXPECT_EQ(shown.json["score"], 45);
    const HttpReply download =
        client->Get("/api/runs/" + std::to_string(bob.json["id"].get<int64_t>()) + ".rjr");
    EXPECT_EQ(download.body, GoldenReplay("three-minutes-random.rjr"));
    EXPECT_NE(download.Header("Content-Disposition").find(".rjr"), std::string::npos);
}

TEST_P(HallTest, PagesTheTables)
{
    // Five names, each a run of score 0: equal scores rank the earlier first.
    for (int i = 0; i < 5; ++i)
        ASSERT_EQ(Submit(*client, "p" + std::to_string(i), GoldenReplay("title.rjr")).status, 201);
    const Reply page = GetJson(*client, "/api/tables/all?offset=1&limit=2");
    ASSERT_EQ(page.status, 200);
    EXPECT_EQ(NamesIn(page.json), (std::vector<std::string>{"p1", "p2"}));
    EXPECT_EQ(page.json["runs"][0]["rank"], 2);
    EXPECT_EQ(page.json["runs"][1]["rank"], 3);
    EXPECT_EQ(NamesIn(GetJson(*client, "/api/tables/all?offset=4").json),
              std::vector<std::string>{"p4"});
    EXPECT_TRUE(NamesIn(GetJson(*client, "/api/tables/all?offset=5").json).empty());
    EXPECT_EQ(NamesIn(GetJson(*client, "/api/tables/all").json).size(), 5u);

    for (const char* bad : {"limit=0", "limit=101", "limit=x", "offset=-1", "offset=1e3"})
        EXPECT_TRUE(RefusedWith(GetJson(*client, std::string("/api/tables/all?") + bad), 400,
                                "whole number"))
            << bad;
}

TEST_P(HallTest, ThePageShowsBothTablesAndEscapesEveryName)
{
    const std::string name = "<script>alert(\"&'\")</script>";
    ASSERT_EQ(Submit(*client, name, GoldenReplay("mid-game.rjr")).status, 201);
    const HttpReply page = client->Get("/");
    EXPECT_EQ(page.status, 200);
    EXPECT_NE(page.Header("Content-Type").find("text/html"), std::string::npos);
    EXPECT_NE(page.body.find("&lt;script&gt;alert(&quot;&amp;&#39;&quot;)&lt;/script&gt;"),
              std::string::npos);
    EXPECT_EQ(page.body.find("<script>alert"), std::string::npos);
    EXPECT_NE(page.body.find("id=\"all-time\""), std::string::npos);
    EXPECT_NE(page.body.find("id=\"today\""), std::string::npos);
    EXPECT_NE(page.body.find("Download"), std::string::npos);
    EXPECT_NE(page.Header("Content-Security-Policy").find("default-src 'self'"), std::string::npos);
}

TEST_P(HallTest, TodaysChallengeTakesTheDaysSeedAndAFreshToken)
{
    const Reply today = GetJson(*client, "/api/today");
    ASSERT_EQ(today.status, 200);
    EXPECT_EQ(today.json["date"], DayOf(Now()));
    const uint32_t seed = today.json["seed"];
    const std::string token = today.json["token"];
    EXPECT_EQ(GetJson(*client, "/api/today").json["seed"], seed) << "one seed a day";

    // Four seconds of play fits the time since the token, within its slack.
    const Reply run = Submit(*client, "cat", IdleReplay(seed, 4 * 60), &token);
    ASSERT_EQ(run.status, 201) << run.body;
    EXPECT_EQ(run.json["table"], "today");
    EXPECT_EQ(run.json["rank"], 1);
    EXPECT_EQ(NamesIn(GetJson(*client, "/api/tables/today").json), std::vector<std::string>{"cat"});
    EXPECT_EQ(NamesIn(GetJson(*client, "/api/tables/" + DayOf(Now())).json),
              std::vector<std::string>{"cat"});
    EXPECT_EQ(NamesIn(GetJson(*client, "/api/tables/all").json), std::vector<std::string>{"cat"});
    // A run without a token is in the all-time table alone.
    ASSERT_EQ(Submit(*client, "dan", IdleReplay(seed, 60)).status, 201);
    EXPECT_EQ(NamesIn(GetJson(*client, "/api/tables/today").json), std::vector<std::string>{"cat"});

    std::string forged = token;
    forged.back() = forged.back() == '0' ? '1' : '0';
    EXPECT_TRUE(RefusedWith(Submit(*client, "eve", IdleReplay(seed, 60), &forged), 403,
                            "not one this hall gave"));
    const std::string empty;
    EXPECT_TRUE(RefusedWith(Submit(*client, "eve", IdleReplay(seed, 60), &empty), 403,
                            "not one this hall gave"));
    const Storage storage = OpenedStorage();
    const std::string yesterdays = MakeToken(storage.secret, Now() - kSecondsADay);
    EXPECT_TRUE(RefusedWith(Submit(*client, "eve", IdleReplay(seed, 60), &yesterdays), 403,
                            "the token is for the challenge of " + DayOf(Now() - kSecondsADay)));
    EXPECT_TRUE(RefusedWith(Submit(*client, "eve", IdleReplay(seed + 1, 60), &token), 403,
                            "not today's " + std::to_string(seed)));
    // Ten seconds of play cannot have been played since a token given just now.
    const std::string fresh = GetJson(*client, "/api/today").json["token"];
    EXPECT_TRUE(RefusedWith(Submit(*client, "eve", IdleReplay(seed, 10 * 60), &fresh), 403,
                            "the run lasts 10 s, but its token was given"));
    EXPECT_EQ(NamesIn(GetJson(*client, "/api/tables/today").json), std::vector<std::string>{"cat"});
}

TEST_P(HallTest, AnswersEveryBadRequestWithItsStatusAndOneLine)
{
    const std::string golden = GoldenReplay("mid-game.rjr");
    std::string damaged = golden;
    damaged[100] ^= 0x40;
    Replay other;
    other.rulesVersion = kRulesVersion + 1;
    other.keys.assign(60, 0);
    std::string tooManyFrames = EncodeReplay(Replay());
    tooManyFrames[21] = tooManyFrames[22] = tooManyFrames[23] = '\x7f';
    const struct {
        const char* what;
        std::string name;
        std::string body;
        int status;
        std::string says;
    } cases[] = {
        {"not a replay", "fay", "hello", 400, "not a Rockjaw replay"},
        {"an empty body", "fay", "", 400, "the file is empty"},
        {"damaged", "fay", damaged, 400, "the file is damaged"},
        {"another rules version", "fay", EncodeReplay(other), 400,
         "rules of version " + std::to_string(kRulesVersion + 1) +
             ", and this game plays by version " + std::to_string(kRulesVersion)},
        {"longer than an hour", "fay", tooManyFrames, 400, "more than the longest replay"},
        {"too long a body", "fay", std::string(kMostReplayBytes + 1, 'x'), 413,
         "larger than the longest"},
        {"no name", "", golden, 400, "a name is needed"},
        {"only spaces", "   ", golden, 400, "a name is needed"},
        {"a long name", std::string(33, 'n'), golden, 400, "longer than 32"},
        {"a control character", "a\tb", golden, 400, "control character"},
        {"a C1 control",
         "a\xc2\x85"
         "b",
         golden, 400, "control character"},
        {"not UTF-8", "a\xff", golden, 400, "not UTF-8"},
        {"an overlong UTF-8", "\xc0\xaf", golden, 400, "not UTF-8"},
    };
    for (const auto& bad : cases)
        EXPECT_TRUE(RefusedWith(Submit(*client, bad.name, bad.body), bad.status, bad.says))
            << bad.what;
    EXPECT_TRUE(NamesIn(GetJson(*client, "/api/tables/all").json).empty())
        << "nothing refused is kept";

    // Thirty-two characters of any script is a name, trimmed of its spaces.
    std::string cyrillic;
    for (int i = 0; i < 32; ++i)
        cyrillic += "\xd0\xb6";
    const Reply accepted = Submit(*client, "  " + cyrillic + " ", golden);
    ASSERT_EQ(accepted.status, 201) << accepted.body;
    EXPECT_EQ(NamesIn(GetJson(*client, "/api/tables/all").json),
              std::vector<std::string>{cyrillic});

    const std::map<std::string, std::string> notFound = {
        {"/api/runs/abc", "no run"},
        {"/api/runs/99999", "no run"},
        {"/api/runs/99999.rjr", "no run"},
        {"/api/tables/week", "no table"},
        {"/api/tables/2023-02-30", "no table"},
        {"/nothing", "nothing here"},
        {"/?day=yesterday", "no day"},
    };
    for (const auto& [path, says] : notFound)
        EXPECT_TRUE(RefusedWith(GetJson(*client, path), 404, says)) << path;
}

TEST_P(HallTest, RefusesABodyTooLongBeforeItIsSent)
{
    // Only the header goes: an answer while the body is still to come shows
    // the hall did not wait to read it (it would wait its read timeout, 5 s).
    const int connection = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(hall.port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(connect(connection, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    const std::string request = "POST /api/runs?name=gil HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                                "Content-Length: 1000000000\r\n\r\n";
    ASSERT_EQ(send(connection, request.data(), request.size(), 0),
              static_cast<ssize_t>(request.size()));
    pollfd answer = {connection, POLLIN, 0};
    ASSERT_EQ(poll(&answer, 1, 4000), 1) << "no answer while the body was still to come";
    // The header and the JSON line may come in two pieces.
    std::string said;
    char bytes[1024];
    ssize_t got;
    while (said.find('}') == std::string::npos && poll(&answer, 1, 4000) == 1 &&
           (got = recv(connection, bytes, sizeof bytes, 0)) > 0)
        said.append(bytes, got);
    close(connection);
    EXPECT_EQ(said.rfind("HTTP/1.1 413", 0), 0u) << said;
    EXPECT_NE(said.find("larger than the longest replay"), std::string::npos) << said;
}

TEST_P(HallTest, LimitsEachAddressAMinuteAndTrustsAProxyOnlyWhenTold)
{
    HallProcess strict;
    StartHall(&strict, {"--requests-a-minute", "3", "--submissions-a-minute", "1"});
    auto limited = strict.Client();
    // /healthz, asked at start, is not counted: a load balancer asks it at its own pace.
    EXPECT_EQ(Submit(*limited, "hal", GoldenReplay("title.rjr")).status, 201);
    EXPECT_TRUE(
        RefusedWith(Submit(*limited, "hal", GoldenReplay("title.rjr")), 429, "too many requests"));
    const Reply last = GetJson(*limited, "/api/tables/all");
    EXPECT_EQ(last.status, 200);
    const Reply over = GetJson(*limited, "/api/tables/all");
    EXPECT_TRUE(RefusedWith(over, 429, "try again in"));
    const int wait = std::atoi(over.retryAfter.c_str());
    EXPECT_TRUE(wait >= 1 && wait <= 60) << "Retry-After: " << over.retryAfter;
    // Without --trust-proxy a forwarded address is the client's own word.
    limited->defaultHeaders = {{"X-Forwarded-For", "192.0.2.7"}};
    EXPECT_EQ(GetJson(*limited, "/api/tables/all").status, 429);
    strict.Stop();

    HallProcess proxied;
    StartHall(&proxied, {"--requests-a-minute", "2", "--trust-proxy"});
    auto behind = proxied.Client();
    for (const char* client : {"192.0.2.1", "192.0.2.2"}) {
        behind->defaultHeaders = {{"X-Forwarded-For", std::string("198.51.100.9, ") + client}};
        EXPECT_EQ(GetJson(*behind, "/api/today").status, 200) << client;
        EXPECT_EQ(GetJson(*behind, "/api/today").status, 200) << client;
        EXPECT_EQ(GetJson(*behind, "/api/today").status, 429) << client;
    }
    // A client's own line comes before the one the proxy adds: it picks nothing.
    for (const char* own : {"203.0.113.1", "203.0.113.2", "203.0.113.3"}) {
        behind->defaultHeaders = {{"X-Forwarded-For", own}, {"X-Forwarded-For", "192.0.2.3"}};
        EXPECT_EQ(GetJson(*behind, "/api/today").status,
                  own == std::string("203.0.113.3") ? 429 : 200)
            << own;
    }
}

TEST_P(HallTest, TwoHallsServeOneSetOfTables)
{
    if (GetParam() != kPostgres)
        GTEST_SKIP() << "several processes share a PostgreSQL database";
    HallProcess second;
    StartHall(&second);
    auto other = second.Client();
    const Reply today = GetJson(*client, "/api/today");
    EXPECT_EQ(GetJson(*other, "/api/today").json["seed"], today.json["seed"]);
    const std::string token = today.json["token"];
    const Reply run = Submit(*other, "ivy", IdleReplay(today.json["seed"], 60), &token);
    ASSERT_EQ(run.status, 201) << "a token of one hall holds at the other: " << run.body;
    const Reply there =
        GetJson(*client, "/api/runs/" + std::to_string(run.json["id"].get<int64_t>()));
    EXPECT_EQ(there.json["name"], "ivy");
    EXPECT_EQ(NamesIn(GetJson(*client, "/api/tables/today").json), std::vector<std::string>{"ivy"});
}

INSTANTIATE_TEST_SUITE_P(Sqlite, HallTest, ::testing::Values(kSqlite));
INSTANTIATE_TEST_SUITE_P(Postgres, HallTest, ::testing::Values(kPostgres));
