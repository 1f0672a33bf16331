// The real hall over HTTP: submitting, ranking, replacing, deleting, the
// tables and their pages, the day's challenge, and every kind of bad request
// answered with its status and one JSON line. Each case runs on SQLite and on
// PostgreSQL.
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <thread>

#include "HallTest.h"
#include "hall/Check.h"
#include "hall/Days.h"
#include "hall/Tokens.h"
#include "shared/Replay.h"

using nlohmann::json;

namespace {

// What `rockjaw --verify FILE` says of a replay: its frames and best game.
struct Verified {
    // Both stay -1 when the output could not be read or parsed, which the caller's ASSERT_GE on
    // bestGame catches.
    int64_t frames = -1;
    int bestGame = -1;
};

Verified VerifyOnDesktop(const std::string& file)
{
    Verified verified;
    // stderr is merged, so an error message becomes the line read and then fails the digit check.
    const std::string command = std::string(ROCKJAW_BINARY) + " --verify " + file + " 2>&1";
    FILE* output = popen(command.c_str(), "r");
    char line[512] = "";
    // Only the first line is read, at most 511 characters.
    const bool read = output && std::fgets(line, sizeof line, output);
    if (output)
        pclose(output);
    // "N frames, G games, best game B, …", a count of one in the singular.
    const char* best = std::strstr(line, "best game ");
    // atoll reads the leading frame count and stops at the first non-digit; e.g. "3600 frames, 1
    // game, best game 12" gives 3600 and 12.
    if (read && best && std::isdigit(static_cast<unsigned char>(line[0])))
        verified = {std::atoll(line), std::atoi(best + std::strlen("best game "))};
    return verified;
}

} // namespace

// The archive's replays, each dealt several seeds so that every one is a run
// of its own, submitted by 16 clients at once to a hall with two checkers:
// each answer is what the desktop's --verify makes of the same bytes.
TEST_P(HallTest, SixteenClientsAtOnceGetWhatTheDesktopVerifies)
{
    // Six copies of each replay and sixteen clients against two checkers, so submissions queue in
    // the hall.
    const int kSeeds = 6, kClients = 16;
    struct Case {
        std::string name, bytes;
        Verified desktop;
    };
    std::vector<Case> cases;
    std::set<std::string> fingerprints;
    const std::string folder = std::string(ROCKJAW_SOURCE_DIR) + "/tests/replays";
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().extension() != ".rjr")
            continue;
        for (int seed = 0; seed < kSeeds; ++seed) {
            Case run;
            run.name = entry.path().stem().string() + "-" + std::to_string(seed);
            // Each copy gets its own seed, one higher than the last, so each copy is a run of its
            // own.
            run.bytes = Reseeded(GoldenReplay(entry.path().filename()), 20261213 + seed);
            ProvedRun proved;
            ASSERT_EQ(ProveRun(run.bytes, &proved), "") << run.name;
            // A replay cut out of another one is the same run where they share their best game.
            if (!fingerprints.insert(RunFingerprint(proved.replay, proved.tally)).second)
                continue;
            const std::string file = scratch.path + "/" + run.name + ".rjr";
            // Written to the scratch folder because the desktop's --verify reads a file.
            std::ofstream(file, std::ios::binary) << run.bytes;
            run.desktop = VerifyOnDesktop(file);
            ASSERT_GE(run.desktop.bestGame, 0) << "rockjaw --verify " << run.name;
            cases.push_back(run);
        }
    }
    // At least 24 distinct runs survive, more than the sixteen clients, so every client has work.
    ASSERT_GE(cases.size(), 24u) << "runs of their own";
    HallProcess busy;
    std::vector<std::string> arguments = kNoLimits;
    arguments.insert(arguments.end(), {"--checkers", "2"});
    StartHall(&busy, arguments);
    std::vector<Reply> replies(cases.size());
    // Each thread claims the next index from the shared atomic counter, so each slot of replies is
    // written by one thread only.
    std::atomic<size_t> next{0};
    std::vector<std::thread> clients;
    for (int c = 0; c < kClients; ++c)
        clients.emplace_back([&] {
            // One HttpClient per thread: it holds a single connection and cannot be copied.
            auto own = busy.Client();
            for (size_t i = next++; i < cases.size(); i = next++)
                replies[i] = Submit(*own, cases[i].name, cases[i].bytes);
        });
    for (std::thread& each : clients)
        each.join();
    for (size_t i = 0; i < cases.size(); ++i) {
        ASSERT_EQ(replies[i].status, 201) << cases[i].name << ": " << replies[i].body;
        // Score and frames must match what the desktop's --verify said of the same bytes.
        EXPECT_EQ(replies[i].json["score"], cases[i].desktop.bestGame) << cases[i].name;
        EXPECT_EQ(replies[i].json["frames"], cases[i].desktop.frames) << cases[i].name;
    }
}

TEST_P(HallTest, RanksReplacesByABetterRunAndDeletesOnlyWithTheKey)
{
    const Reply first = Submit(*client, "ann", GoldenReplay("game-over.rjr")); // best game 20
    ASSERT_EQ(first.status, 201) << first.body;
    EXPECT_EQ(first.json["rank"], 1);
    EXPECT_EQ(first.json["score"], 20);
    EXPECT_GT(first.json["bestFrames"], 0) << "the best game's length, proved";
    EXPECT_LT(first.json["bestFrames"], first.json["frames"]);
    const std::string firstKey = first.json["deleteKey"];
    EXPECT_GE(firstKey.size(), 32u);

    // Bob's 45 ranks first, moving ann's 20 to second.
    const Reply bob = Submit(*client, "bob", GoldenReplay("three-minutes-random.rjr")); // 45
    ASSERT_EQ(bob.status, 201);
    EXPECT_EQ(bob.json["rank"], 1);

    const std::string annsKey = first.json["nameKey"];
    EXPECT_GE(annsKey.size(), 32u);
    EXPECT_FALSE(bob.json["nameKey"].is_null());
    // With her name's key, ann's 55 takes first place in place of her 20, under a new delete key.
    const Reply better = Submit(*client, "ann", GoldenReplay("five-minutes.rjr"), nullptr,
                                annsKey); // 55
    ASSERT_EQ(better.status, 201) << better.body;
    EXPECT_EQ(better.json["rank"], 1);
    EXPECT_NE(better.json["deleteKey"], first.json["deleteKey"]);
    EXPECT_FALSE(better.json.contains("nameKey")) << "a name's key is given once";

    // A worse run, and one only as good, stand nowhere: proved, answered, not kept.
    const Reply cy = Submit(*client, "cy", IdleReplay(5, 60));
    ASSERT_EQ(cy.status, 201) << cy.body;
    const struct {
        std::string name, key, run;
    } nowheres[] = {{"ann", annsKey, GoldenReplay("title.rjr")},
                    {"cy", cy.json["nameKey"], IdleReplay(6, 60)}};
    for (const auto& [name, key, run] : nowheres) {
        const Reply nowhere = Submit(*client, name, run, nullptr, key);
        // 200, not 201: proved and answered, but given no id, rank or delete key.
        EXPECT_EQ(nowhere.status, 200) << nowhere.body;
        EXPECT_EQ(nowhere.json["kept"], false);
        EXPECT_TRUE(nowhere.json["id"].is_null() && nowhere.json["rank"].is_null());
        EXPECT_FALSE(nowhere.json.contains("deleteKey"));
    }

    Reply table = GetJson(*client, "/api/tables/all");
    ASSERT_EQ(table.status, 200);
    // One line per name: ann's 55, bob's 45, cy; ann's 20 stays hidden behind her better run.
    EXPECT_EQ(NamesIn(table.json), (std::vector<std::string>{"ann", "bob", "cy"}));
    EXPECT_EQ(table.json["runs"][0]["id"], better.json["id"]);
    EXPECT_EQ(table.json["runs"][0]["score"], 55);
    EXPECT_EQ(table.json["runs"][0]["date"], DayOf(Now()));
    EXPECT_EQ(table.json["runs"][1]["rank"], 2);

    const int64_t betterId = better.json["id"];
    // Three refusals: no delete key, the first run's key used on the better run, and the right key
    // without the name's key.
    EXPECT_TRUE(RefusedWith(DeleteRun(*client, betterId, ""), 403, "delete key"));
    EXPECT_TRUE(RefusedWith(DeleteRun(*client, betterId, firstKey, annsKey), 403, "not the run's"));
    EXPECT_TRUE(
        RefusedWith(DeleteRun(*client, betterId, better.json["deleteKey"]), 403, "name is held"));
    EXPECT_EQ(GetJson(*client, "/api/runs/" + std::to_string(betterId)).status, 200);
    // Both the run's delete key and the name's key delete it; afterwards fetching it and deleting
    // it again both answer 404.
    EXPECT_EQ(DeleteRun(*client, betterId, better.json["deleteKey"], annsKey).status, 200);
    EXPECT_TRUE(
        RefusedWith(GetJson(*client, "/api/runs/" + std::to_string(betterId)), 404, "no run"));
    EXPECT_TRUE(RefusedWith(DeleteRun(*client, betterId, better.json["deleteKey"], annsKey), 404,
                            "no run"));

    // Ann's earlier best stands again.
    table = GetJson(*client, "/api/tables/all");
    // With her 55 gone, ann's first run (20) stands again, below bob's 45.
    EXPECT_EQ(NamesIn(table.json), (std::vector<std::string>{"bob", "ann", "cy"}));
    EXPECT_EQ(table.json["runs"][1]["id"], first.json["id"]);

    const Reply shown =
        GetJson(*client, "/api/runs/" + std::to_string(bob.json["id"].get<int64_t>()));
    EXPECT_EQ(shown.json["name"], "bob");
    EXPECT_EQ(shown.json["score"], 45);
    const HttpReply download =
        client->Get("/api/runs/" + std::to_string(bob.json["id"].get<int64_t>()) + ".rjr");
    // The download is the submitted file byte for byte, under an .rjr file name.
    EXPECT_EQ(download.body, GoldenReplay("three-minutes-random.rjr"));
    EXPECT_NE(download.Header("Content-Disposition").find(".rjr"), std::string::npos);
}

TEST_P(HallTest, PagesTheTables)
{
    // Five names, each a run of score 0: equal scores rank the earlier first.
    for (int i = 0; i < 5; ++i)
        ASSERT_EQ(Submit(*client, "p" + std::to_string(i), IdleReplay(100 + i, 60)).status, 201);
    const Reply page = GetJson(*client, "/api/tables/all?offset=1&limit=2");
    ASSERT_EQ(page.status, 200);
    // offset 1 and limit 2 skip p0 and give p1 and p2, ranked 2 and 3 over the whole table.
    EXPECT_EQ(NamesIn(page.json), (std::vector<std::string>{"p1", "p2"}));
    EXPECT_EQ(page.json["runs"][0]["rank"], 2);
    EXPECT_EQ(page.json["runs"][1]["rank"], 3);
    // Of five names, offset 4 leaves one, offset 5 none, and no parameters give all five.
    EXPECT_EQ(NamesIn(GetJson(*client, "/api/tables/all?offset=4").json),
              std::vector<std::string>{"p4"});
    EXPECT_TRUE(NamesIn(GetJson(*client, "/api/tables/all?offset=5").json).empty());
    EXPECT_EQ(NamesIn(GetJson(*client, "/api/tables/all").json).size(), 5u);

    // Zero and 101 for limit, letters, a negative offset and exponent notation are each refused as
    // not a whole number.
    for (const char* bad : {"limit=0", "limit=101", "limit=x", "offset=-1", "offset=1e3"})
        EXPECT_TRUE(RefusedWith(GetJson(*client, std::string("/api/tables/all?") + bad), 400,
                                "whole number"))
            << bad;
}

TEST_P(HallTest, ThePageShowsBothTablesAndEscapesEveryName)
{
    // The name holds each of <, >, ", & and ', so every HTML escape is exercised.
    const std::string name = "<script>alert(\"&'\")</script>";
    ASSERT_EQ(Submit(*client, name, GoldenReplay("mid-game.rjr")).status, 201);
    const HttpReply page = client->Get("/");
    EXPECT_EQ(page.status, 200);
    EXPECT_NE(page.Header("Content-Type").find("text/html"), std::string::npos);
    // The apostrophe becomes &#39;, and the raw tag must appear nowhere on the page.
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
    // Asking again gives the same seed but another token: one seed a day, one token a game.
    EXPECT_EQ(GetJson(*client, "/api/today").json["seed"], seed) << "one seed a day";
    EXPECT_NE(GetJson(*client, "/api/today").json["token"], token) << "a token a game";

    // Four seconds of play sent at once after its token: within the clocks' slack.
    const Reply run = Submit(*client, "cat", ChallengeRun(seed, 4 * 60, 0), &token);
    ASSERT_EQ(run.status, 201) << run.body;
    EXPECT_EQ(run.json["table"], "today");
    EXPECT_EQ(run.json["rank"], 1);
    // A run sent with a token shows in today's table, in the table named by today's date, and in
    // the all-time table.
    EXPECT_EQ(NamesIn(GetJson(*client, "/api/tables/today").json), std::vector<std::string>{"cat"});
    EXPECT_EQ(NamesIn(GetJson(*client, "/api/tables/" + DayOf(Now())).json),
              std::vector<std::string>{"cat"});
    EXPECT_EQ(NamesIn(GetJson(*client, "/api/tables/all").json), std::vector<std::string>{"cat"});
    // A run without a token is in the all-time table alone.
    ASSERT_EQ(Submit(*client, "dan", ChallengeRun(seed, 60, 1)).status, 201);
    EXPECT_EQ(NamesIn(GetJson(*client, "/api/tables/today").json), std::vector<std::string>{"cat"});
}

// Tokens given some seconds ago against runs of several lengths: a run is
// sent when it ends, within a minute, once.
TEST_P(HallTest, ATokenHoldsForOneRunSentAsItEnds)
{
    // Tokens are made here with the hall's own secret, so each case can set a token's age to the
    // second.
    const std::string secret = OpenedStorage().secret;
    const int64_t now = Now();
    const uint32_t seed = DaySeed(secret, DayOf(now));
    const int64_t longAgo = now - 2 * kSecondsADay;
    // The first 20 characters of a real token with a "0" appended, which must be refused as not
    // one this hall gave.
    const std::string forged = MakeToken(secret, now - 10).substr(0, 20) + "0";
    const struct {
        int64_t age;                      // of the token, in seconds
        int runSeconds;                   // the run's length
        uint32_t seed;                    // the run's
        std::optional<std::string> token; // when not made from the age
        int status;
        std::string says; // in a refusal, "" when taken
    } cases[] = {
        {0, 10, seed, {}, 403, "cannot have been played since"},
        {7, 10, seed, {}, 201, ""},  // early, within the clocks' slack
        {10, 10, seed, {}, 201, ""}, // as it ends
        {74, 10, seed, {}, 201, ""}, // within the minute after, and the slack
        {80, 10, seed, {}, 403, "within 60 s of its end"},
        {0, 10, DaySeed(secret, DayOf(longAgo)), MakeToken(secret, longAgo), 403,
         "within 60 s of its end"},
        {10, 10, seed + 1, {}, 403, "not the challenge's of " + DayOf(now)},
        {10, 10, seed, forged, 403, "not one this hall gave"},
        {10, 10, seed, "", 403, "not one this hall gave"},
    };
    int variant = 0;
    std::vector<std::string> taken;
    for (const auto& attempt : cases) {
        // Without an explicit token, one is made as if given age seconds ago.
        const std::string token = attempt.token.value_or(MakeToken(secret, now - attempt.age));
        // A fresh name per attempt, so the final table can be matched against the names taken.
        const std::string name = "t" + std::to_string(++variant);
        const Reply reply = Submit(
            *client, name, ChallengeRun(attempt.seed, attempt.runSeconds * 60, variant), &token);
        if (!attempt.says.empty()) {
            EXPECT_TRUE(RefusedWith(reply, attempt.status, attempt.says))
                << "a token " << attempt.age << " s old, a run of " << attempt.runSeconds << " s";
            continue;
        }
        EXPECT_EQ(reply.status, attempt.status) << attempt.age << " s: " << reply.body;
        taken.push_back(name);
        // Spent: another run with the same token is refused.
        EXPECT_TRUE(RefusedWith(
            Submit(*client, name + "b", ChallengeRun(seed, 600, ++variant + 50), &token), 403,
            "spent"))
            << attempt.age << " s";
    }
    // Today's table must list exactly the names taken, in the order they were sent.
    EXPECT_EQ(NamesIn(GetJson(*client, "/api/tables/today").json), taken);
}

TEST_P(HallTest, AnswersEveryBadRequestWithItsStatusAndOneLine)
{
    const std::string golden = GoldenReplay("mid-game.rjr");
    std::string damaged = golden;
    // One bit flipped at byte 100.
    damaged[100] ^= 0x40;
    Replay other;
    other.rulesVersion = kRulesVersion + 1;
    other.keys.assign(60, 0);
    std::string tooManyFrames = EncodeReplay(Replay());
    // Bytes 21 to 23 of a default replay set to 0x7f, which the hall must refuse as more than the
    // longest replay.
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
        {"too long a body", "fay", std::string(kLargestReplayFile + 1, 'x'), 413,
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
    // Only the oversized body answers 413; every other bad run or name answers 400 with its phrase
    // in the message.
    for (const auto& bad : cases)
        EXPECT_TRUE(RefusedWith(Submit(*client, bad.name, bad.body), bad.status, bad.says))
            << bad.what;
    EXPECT_TRUE(NamesIn(GetJson(*client, "/api/tables/all").json).empty())
        << "nothing refused is kept";

    // Thirty-two characters of any script is a name, trimmed of its spaces.
    std::string cyrillic;
    // Thirty-two two-byte characters, 64 bytes in all: the 32 limit counts characters, not bytes.
    for (int i = 0; i < 32; ++i)
        cyrillic += "\xd0\xb6";
    // The surrounding spaces are trimmed, so the table shows the name without them.
    const Reply accepted = Submit(*client, "  " + cyrillic + " ", golden);
    ASSERT_EQ(accepted.status, 201) << accepted.body;
    EXPECT_EQ(NamesIn(GetJson(*client, "/api/tables/all").json),
              std::vector<std::string>{cyrillic});

    // abc is no number and 99999 no stored id; week and the impossible date 2023-02-30 name no
    // table.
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
    // A declared length of a billion bytes, and not one byte of body follows.
    const std::string request = "POST /api/runs?name=gil HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                                "Content-Length: 1000000000\r\n\r\n";
    ASSERT_EQ(send(connection, request.data(), request.size(), 0),
              static_cast<ssize_t>(request.size()));
    pollfd answer = {connection, POLLIN, 0};
    // 4 s is under the hall's 5 s read timeout, so an answer within it cannot come from the hall
    // giving up on the body.
    ASSERT_EQ(poll(&answer, 1, 4000), 1) << "no answer while the body was still to come";
    // The header and the JSON line may come in two pieces.
    std::string said;
    char bytes[1024];
    ssize_t got;
    // Reads until the closing '}' of the JSON line, 4 s of silence, or the hall closing the
    // connection.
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
    // Three requests and one submission per address per minute.
    StartHall(&strict, {"--requests-a-minute", "3", "--submissions-a-minute", "1"});
    auto limited = strict.Client();
    // /healthz, asked at start, is not counted: a load balancer asks it at its own pace.
    EXPECT_EQ(Submit(*limited, "hal", GoldenReplay("title.rjr")).status, 201);
    EXPECT_TRUE(
        RefusedWith(Submit(*limited, "hal", GoldenReplay("title.rjr")), 429, "too many requests"));
    // Two submissions and this GET make three requests, so the next GET is the fourth and is
    // refused.
    const Reply last = GetJson(*limited, "/api/tables/all");
    EXPECT_EQ(last.status, 200);
    const Reply over = GetJson(*limited, "/api/tables/all");
    EXPECT_TRUE(RefusedWith(over, 429, "try again in"));
    const int wait = std::atoi(over.retryAfter.c_str());
    // Retry-After must be whole seconds within the minute, 1 to 60.
    EXPECT_TRUE(wait >= 1 && wait <= 60) << "Retry-After: " << over.retryAfter;
    // Without --trust-proxy a forwarded address is the client's own word.
    limited->defaultHeaders = {{"X-Forwarded-For", "192.0.2.7"}};
    // Still 429: the header is ignored, and the address is the loopback one already over its
    // limit.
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
    // Both halls must give the same seed for the day.
    EXPECT_EQ(GetJson(*other, "/api/today").json["seed"], today.json["seed"]);
    const std::string token = today.json["token"];
    // A token from the first hall, spent at the second.
    const Reply run = Submit(*other, "ivy", IdleReplay(today.json["seed"], 60), &token);
    ASSERT_EQ(run.status, 201) << "a token of one hall holds at the other: " << run.body;
    const Reply there =
        GetJson(*client, "/api/runs/" + std::to_string(run.json["id"].get<int64_t>()));
    EXPECT_EQ(there.json["name"], "ivy");
    EXPECT_EQ(NamesIn(GetJson(*client, "/api/tables/today").json), std::vector<std::string>{"ivy"});
}

// Every TEST_P above runs twice, once on each storage.
INSTANTIATE_TEST_SUITE_P(Sqlite, HallTest, ::testing::Values(kSqlite));
INSTANTIATE_TEST_SUITE_P(Postgres, HallTest, ::testing::Values(kPostgres));
