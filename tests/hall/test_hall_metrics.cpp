// GET /metrics: read by a parser of Prometheus' text format of the test's
// own, every family there with its type, each moving as runs are proved and
// refused, requests answered and live runs watched; and answered to the
// loopback and the networks the operator names, whatever a client forwards.
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <thread>

#include "HallTest.h"

namespace {

// One scrape: each sample by its name and labels as written, each family's
// type. A line the format does not allow fails the test that reads it.
struct Scrape {
    // Each key is the exact text before the value, for example
    // `rockjaw_hall_requests_total{route="submit",status="201"}`. Lookups must spell the labels in
    // the same order the hall writes them.
    std::map<std::string, double> samples; // "name{labels}" or "name"
    std::map<std::string, std::string> types;

    // A series that is absent reads as -1, which keeps it apart from a written 0.
    double operator()(const std::string& series) const
    {
        const auto found = samples.find(series);
        return found == samples.end() ? -1 : found->second;
    }
};

// Letters, underscore and colon anywhere; digits only after the first character.
bool IsNameChar(char c, bool first)
{
    return std::isalpha(static_cast<unsigned char>(c)) || c == '_' || c == ':' ||
           (!first && std::isdigit(static_cast<unsigned char>(c)));
}

// A metric or label name at `at`; its end, or npos when there is none.
size_t NameEnd(const std::string& line, size_t at)
{
    // For "up_1 7" at 0 this returns 4. For a digit at `at` it returns npos.
    if (at >= line.size() || !IsNameChar(line[at], true))
        return std::string::npos;
    while (at < line.size() && IsNameChar(line[at], false))
        ++at;
    return at;
}

// `{name="value",…}` at `at` (the format's label set, no escapes in ours);
// its end, or npos when it is not one.
size_t LabelsEnd(const std::string& line, size_t at)
{
    // No brace means no labels, and `at` is returned unchanged. For `a{b="c"} 1`, label b ends at
    // 3, its value closes at 6, `}` sits at 7, and the function returns 8.
    if (at >= line.size() || line[at] != '{')
        return at;
    do {
        const size_t name = NameEnd(line, at + 1);
        if (name == std::string::npos || line.compare(name, 2, "=\"") != 0)
            return std::string::npos;
        const size_t close = line.find('"', name + 2);
        // A backslash before the closing quote rejects the line, because this parser handles no
        // escapes.
        if (close == std::string::npos || line.find('\\', name + 2) < close)
            return std::string::npos;
        at = close + 1;
    } while (at < line.size() && line[at] == ',');
    return at < line.size() && line[at] == '}' ? at + 1 : std::string::npos;
}

::testing::AssertionResult Parse(const std::string& text, Scrape* scrape)
{
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind("# HELP ", 0) == 0)
            continue;
        // The line must have exactly two words: a valid family name and one of counter, gauge or
        // histogram. Any other type fails the scrape.
        if (line.rfind("# TYPE ", 0) == 0) {
            std::istringstream words(line.substr(7));
            std::string family, type, more;
            if (!(words >> family >> type) || words >> more ||
                NameEnd(family, 0) != family.size() ||
                (type != "counter" && type != "gauge" && type != "histogram"))
                return ::testing::AssertionFailure() << "not a type line: " << line;
            scrape->types[family] = type;
            continue;
        }
        // A sample line is a name, optional labels, exactly one space and then the value. A line
        // with no space after the labels fails.
        const size_t nameEnd = NameEnd(line, 0);
        const size_t labelsEnd = nameEnd == std::string::npos ? nameEnd : LabelsEnd(line, nameEnd);
        if (labelsEnd == std::string::npos || labelsEnd >= line.size() || line[labelsEnd] != ' ')
            return ::testing::AssertionFailure() << "not a sample: " << line;
        const std::string name = line.substr(0, nameEnd);
        std::string family = name;
        // A suffix is stripped only when the stem already has a type. `..._check_seconds_count`
        // maps to its histogram, while a counter named `..._total` keeps its own name.
        for (const std::string suffix : {"_bucket", "_sum", "_count"})
            if (family.size() > suffix.size() &&
                family.compare(family.size() - suffix.size(), std::string::npos, suffix) == 0 &&
                scrape->types.count(family.substr(0, family.size() - suffix.size())))
                family.resize(family.size() - suffix.size());
        // Each family's TYPE line must come before any of its samples.
        if (!scrape->types.count(family))
            return ::testing::AssertionFailure() << "a sample before its family's type: " << line;
        const std::string value = line.substr(labelsEnd + 1);
        char* end = nullptr;
        // strtod also reads "+Inf" and "NaN". Anything left after the number fails the check,
        // including a trailing timestamp.
        const double number = std::strtod(value.c_str(), &end);
        if (value.empty() || *end != '\0')
            return ::testing::AssertionFailure() << "not a number: " << line;
        // A repeated series overwrites the earlier value.
        scrape->samples[line.substr(0, labelsEnd)] = number;
    }
    return ::testing::AssertionSuccess();
}

Scrape ScrapeOf(HttpClient& client, const Headers& headers = {})
{
    // The exact content type of the text format, version 0.0.4, is required.
    const HttpReply reply = client.Get("/metrics", headers);
    Scrape scrape;
    EXPECT_EQ(reply.status, 200) << reply.body;
    EXPECT_EQ(reply.Header("Content-Type"), "text/plain; version=0.0.4; charset=utf-8");
    EXPECT_TRUE(Parse(reply.body, &scrape));
    return scrape;
}

// The scrape once `holds` is true of it, within 20 s.
template <class Holds> Scrape ScrapeWhen(HttpClient& client, Holds holds)
{
    // Scrapes until `holds` is true or 20 seconds pass, then returns the last scrape either way,
    // so the caller's expectations report any mismatch. Every scrape also counts as a /metrics
    // request.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    Scrape scrape = ScrapeOf(client);
    while (!holds(scrape) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::yield();
        scrape = ScrapeOf(client);
    }
    return scrape;
}

// Callers append the reason and `"}` to complete the series name.
const char kRefused[] = "rockjaw_hall_runs_refused_total{reason=\"";

} // namespace

using HallMetrics = HallTest;

TEST_P(HallMetrics, EveryFigureIsThereAndMovesWithWhatTheHallDoes)
{
    // A baseline scrape. Most figures are compared as differences from it, so activity earlier in
    // the hall's life stays out of the sums.
    const Scrape before = ScrapeOf(*client);
    const std::map<std::string, std::string> families = {
        {"rockjaw_hall_runs_proved_total", "counter"},
        {"rockjaw_hall_runs_refused_total", "counter"},
        {"rockjaw_hall_check_queue", "gauge"},
        {"rockjaw_hall_check_seconds", "histogram"},
        {"rockjaw_hall_requests_total", "counter"},
        {"rockjaw_hall_open_connections", "gauge"},
        {"rockjaw_hall_live_watchers", "gauge"},
        {"rockjaw_hall_database_seconds", "histogram"},
    };
    // A missing family reads as "", which never equals its type.
    for (const auto& [family, type] : families)
        EXPECT_EQ(before.types.count(family) ? before.types.at(family) : "", type) << family;

    const std::string run = GoldenReplay("game-over.rjr");
    // One run is kept. Its copy gets 409, and a damaged replay and an empty name each get 400.
    EXPECT_EQ(Submit(*client, "counted", run).status, 201);
    EXPECT_EQ(Submit(*client, "copier", run).status, 409);
    EXPECT_EQ(Submit(*client, "damaged", "RJREPLAY but not one").status, 400);
    EXPECT_EQ(Submit(*client, "", run).status, 400);
    EXPECT_EQ(client->Get("/api/tables/all").status, 200);
    // A room gives the watcher something to follow, so the watchers gauge can reach 1.
    const std::string room =
        nlohmann::json::parse(client->Post("/api/live/rooms", "").body)["room"];
    auto watcher = std::make_unique<LiveClient>(hall.port, "/api/live/rooms/" + room + "/watch");
    ASSERT_EQ(watcher->Open(), 101);

    // The gauge may lag the handshake, so scraping repeats until it shows the watcher.
    const Scrape after = ScrapeWhen(
        *client, [](const Scrape& now) { return now("rockjaw_hall_live_watchers") == 1; });
    const auto moved = [&](const std::string& series) { return after(series) - before(series); };
    // The copy is proved too: it is refused when kept, as held.
    EXPECT_EQ(moved("rockjaw_hall_runs_proved_total"), 2);
    // One check-time observation for each run proved: the kept one and its copy.
    EXPECT_EQ(moved("rockjaw_hall_check_seconds_count"), 2);
    EXPECT_GT(moved("rockjaw_hall_check_seconds_sum"), 0);
    // The +Inf bucket counts every observation, so it must equal the histogram's count.
    EXPECT_EQ(after("rockjaw_hall_check_seconds_bucket{le=\"+Inf\"}"),
              after("rockjaw_hall_check_seconds_count"));
    EXPECT_EQ(moved(std::string(kRefused) + "held\"}"), 1);
    // The damaged replay and the empty name are both refused as "request". None were refused as
    // "busy".
    EXPECT_EQ(moved(std::string(kRefused) + "request\"}"), 2);
    EXPECT_EQ(moved(std::string(kRefused) + "busy\"}"), 0);
    EXPECT_EQ(after("rockjaw_hall_requests_total{route=\"submit\",status=\"201\"}"), 1);
    EXPECT_EQ(after("rockjaw_hall_requests_total{route=\"submit\",status=\"409\"}"), 1);
    EXPECT_EQ(after("rockjaw_hall_requests_total{route=\"submit\",status=\"400\"}"), 2);
    EXPECT_EQ(after("rockjaw_hall_requests_total{route=\"live_room_watch\",status=\"101\"}"), 1);
    EXPECT_GE(after("rockjaw_hall_requests_total{route=\"metrics\",status=\"200\"}"), 1);
    // At least two connections are open: the client's and the watcher's.
    EXPECT_GE(after("rockjaw_hall_open_connections"), 2) << "the client's and the watcher's";
    EXPECT_EQ(after("rockjaw_hall_check_queue"), 0);
    EXPECT_GE(moved("rockjaw_hall_database_seconds_count{use=\"write\"}"), 1);
    EXPECT_GE(moved("rockjaw_hall_database_seconds_count{use=\"read\"}"), 1);

    // Dropping the watcher must bring the gauge back to 0.
    watcher.reset();
    const Scrape gone = ScrapeWhen(
        *client, [](const Scrape& now) { return now("rockjaw_hall_live_watchers") == 0; });
    EXPECT_EQ(gone("rockjaw_hall_live_watchers"), 0);
}

// Behind a proxy the address judged is the client's, as the limits count it.
TEST_P(HallMetrics, AreAnsweredOnlyWhereTheOperatorSays)
{
    if (GetParam() != kSqlite)
        GTEST_SKIP() << "the same whatever the database";
    const auto from = [](const std::string& address) {
        return Headers{{"X-Forwarded-For", address}};
    };
    // A hall started without --trust-proxy ignores the forwarded header. The connection is
    // loopback, so the scrape is allowed.
    EXPECT_EQ(client->Get("/metrics", from("203.0.113.9")).status, 200)
        << "not behind a proxy, the connection's own address counts";

    HallProcess proxied;
    // This hall takes the client's address from X-Forwarded-For and also answers scrapes from one
    // /24 network.
    StartHall(&proxied, {"--trust-proxy", "--metrics-from", "203.0.113.0/24"});
    auto behind = proxied.Client();
    const struct {
        std::string forwarded;
        int status;
    } cases[] = {
        {"203.0.113.9", 200},
        {"198.51.100.1", 403},
        {"127.0.0.1, 198.51.100.1", 403}, // the client's own line comes first
        {"::ffff:203.0.113.7", 200},
        {"2001:db8::1", 403},
    };
    for (const auto& asked : cases) {
        const HttpReply reply = behind->Get("/metrics", from(asked.forwarded));
        EXPECT_EQ(reply.status, asked.status) << asked.forwarded << ": " << reply.body;
    }
    // With no header, the loopback connection is judged and allowed.
    EXPECT_EQ(behind->Get("/metrics").status, 200)
        << "a scrape on the loopback, not through the proxy";
    EXPECT_EQ(proxied.Stop(), 0) << proxied.Errors();

    HallProcess wrong;
    // A 33-bit prefix is longer than an IPv4 address, so the hall refuses to start, and the error
    // names the flag.
    EXPECT_NE(wrong.Start({"--metrics-from", "203.0.113.0/33"}).find("--metrics-from"),
              std::string::npos);
}

// The metrics test runs against both databases. The access test skips under PostgreSQL.
INSTANTIATE_TEST_SUITE_P(Sqlite, HallMetrics, ::testing::Values(kSqlite));
INSTANTIATE_TEST_SUITE_P(Postgres, HallMetrics, ::testing::Values(kPostgres));
