/*
 * Sets up the hall tests for either backend: SetUp gives each PostgreSQL case a fresh database on
 * one shared server, then starts the hall on it or on a data folder in the case's scratch folder,
 * and TearDown wants exit status 0 on SIGTERM. The request helpers turn each answer into a Reply
 * with its JSON parsed; the replay helpers build runs through the replay encoder; the rest check
 * error answers and log lines.
 */
#include "HallTest.h"

#include <fstream>
#include <sstream>

#include "hall/Storage.h"
#include "shared/GameKeys.h"
#include "shared/Replay.h"

// Both statics live for the whole test process: the server starts at most once, and a failed start
// is remembered, so each later call adds the same failure at once and returns null instead of
// starting again.
PostgresServer* SharedPostgres()
{
    static std::unique_ptr<PostgresServer> server;
    static std::string fault;
    if (!server && fault.empty()) {
        server = std::make_unique<PostgresServer>();
        fault = server->Start();
        if (!fault.empty())
            server.reset();
    }
    if (!fault.empty())
        ADD_FAILURE() << "PostgreSQL: " << fault;
    return server.get();
}

void HallTest::SetUp()
{
    // An ASSERT here ends SetUp before the hall starts; TearDown then finds Pid 0 and checks
    // nothing.
    if (GetParam() == kPostgres) {
        PostgresServer* server = SharedPostgres();
        ASSERT_TRUE(server);
        database = server->NewDatabase();
        ASSERT_FALSE(database.empty()) << "createdb failed";
    }
    StartHall(&hall);
    client = hall.Client();
}

void HallTest::TearDown()
{
    if (hall.Pid() > 0) {
        EXPECT_EQ(hall.Stop(), 0) << hall.Errors();
    }
}

std::vector<std::string> HallTest::StorageArguments() const
{
    if (GetParam() == kPostgres)
        return {"--database", database};
    // The same folder OpenedStorage opens, so a test reads what the hall wrote.
    return {"--data", scratch.path + "/data"};
}

void HallTest::StartHall(HallProcess* process, const std::vector<std::string>& more)
{
    std::vector<std::string> arguments = StorageArguments();
    arguments.insert(arguments.end(), more.begin(), more.end());
    const std::string fault = process->Start(arguments);
    ASSERT_EQ(fault, "");
}

Storage HallTest::OpenedStorage() const
{
    Storage storage;
    const std::string fault = GetParam() == kPostgres
                                  ? OpenPostgresStorage(database, &storage)
                                  : OpenSqliteStorage(scratch.path + "/data", &storage);
    EXPECT_EQ(fault, "");
    return storage;
}

static Reply ReplyOf(const HttpReply& result)
{
    Reply reply;
    reply.status = result.status;
    reply.body = result.body;
    // With exceptions off, a body that is not JSON gives a discarded value instead of throwing, so
    // checks such as is_object simply fail; Retry-After is "" when absent.
    reply.retryAfter = result.Header("Retry-After");
    reply.json = nlohmann::json::parse(result.body, nullptr, false);
    return reply;
}

std::string Query(const std::string& text)
{
    // Unreserved characters stay as they are; every other byte becomes %XX in upper case, read as
    // unsigned so bytes above 127 encode right: a space gives %20, "é" in UTF-8 gives %C3%A9.
    static const char kDigits[] = "0123456789ABCDEF";
    std::string encoded;
    for (const unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            encoded += static_cast<char>(c);
        } else {
            encoded += '%';
            encoded += kDigits[c >> 4];
            encoded += kDigits[c & 15];
        }
    }
    return encoded;
}

Reply Submit(HttpClient& client, const std::string& name, const std::string& bytes,
             const std::string* token, const std::string& nameKey)
{
    std::string path = "/api/runs?name=" + Query(name);
    // A null token sends none; an empty token still sends "&token=".
    if (token)
        path += "&token=" + Query(*token);
    if (!nameKey.empty())
        path += "&nameKey=" + Query(nameKey);
    return ReplyOf(client.Post(path, bytes));
}

Reply GetJson(HttpClient& client, const std::string& path)
{
    return ReplyOf(client.Get(path));
}

Reply DeleteRun(HttpClient& client, int64_t id, const std::string& key, const std::string& nameKey)
{
    return ReplyOf(client.Delete("/api/runs/" + std::to_string(id) + "?key=" + Query(key) +
                                 (nameKey.empty() ? "" : "&nameKey=" + Query(nameKey))));
}

std::string ChallengeRun(uint32_t seed, size_t frames, int variant)
{
    Replay replay;
    EXPECT_EQ(DecodeReplay(IdleReplay(seed, frames), &replay), "");
    // Early in the game, while the player still lives: the best game's keys differ.
    const size_t held = 1 + static_cast<size_t>(variant) % 30;
    // variant picks the first held frame, 1 to 30, and the side, odd left and even right: variant
    // 31 holds Left on frames 2, 3 and 4. The bound on frames keeps short replays in range.
    for (size_t frame = held; frame < held + 3 && frame < frames; ++frame)
        replay.keys[frame] = 1 << (variant % 2 ? kLeftBit : kRightBit);
    return EncodeReplay(replay);
}

std::string Reseeded(const std::string& bytes, uint32_t seed)
{
    Replay replay;
    EXPECT_EQ(DecodeReplay(bytes, &replay), "");
    replay.seed = seed;
    return EncodeReplay(replay);
}

const std::vector<std::string> kNoLimits = {"--requests-a-minute",    "100000000",
                                            "--submissions-a-minute", "100000000",
                                            "--frames-a-minute",      "2000000000"};

std::string GoldenReplay(const std::string& name)
{
    std::ifstream file(std::string(ROCKJAW_SOURCE_DIR) + "/tests/replays/" + name,
                       std::ios::binary);
    std::stringstream bytes;
    bytes << file.rdbuf();
    EXPECT_FALSE(bytes.str().empty()) << name;
    return bytes.str();
}

std::string IdleReplay(uint32_t seed, size_t frames)
{
    Replay replay;
    replay.seed = seed;
    replay.keys.assign(frames, 0);
    if (frames > 0)
        replay.keys[0] = 1 << kReturnBit;
    return EncodeReplay(replay);
}

std::vector<std::string> NamesIn(const nlohmann::json& table)
{
    std::vector<std::string> names;
    for (const auto& run : table["runs"])
        names.push_back(run["name"]);
    return names;
}

// An error answer: the status, and one JSON line {"error": "…"} that says `says`.
::testing::AssertionResult RefusedWith(const Reply& reply, int status, const std::string& says)
{
    if (reply.status != status)
        return ::testing::AssertionFailure()
               << "answered " << reply.status << " (" << reply.body << "), not " << status;
    if (!reply.json.is_object() || reply.json.size() != 1 || !reply.json["error"].is_string())
        return ::testing::AssertionFailure() << "not one JSON error: " << reply.body;
    // Checked apart from the parse, since valid JSON may still span several lines.
    if (reply.body.find('\n') != std::string::npos)
        return ::testing::AssertionFailure() << "more than one line: " << reply.body;
    // `says` need only appear within the error; an empty `says` matches any error.
    if (reply.json["error"].get<std::string>().find(says) == std::string::npos)
        return ::testing::AssertionFailure()
               << "the error does not say \"" << says << "\": " << reply.body;
    return ::testing::AssertionSuccess();
}

int LogLinesWith(const std::string& log, const std::string& text)
{
    std::istringstream lines(log);
    int found = 0;
    for (std::string line; std::getline(lines, line);) {
        // A line not the hall's fails the case but is still counted; lines, not occurrences, are
        // counted: "rockjaw-hall: slow run" and "rockjaw-hall: saved" give 1 for "slow".
        EXPECT_EQ(line.rfind("rockjaw-hall: ", 0), 0u) << line;
        found += line.find(text) != std::string::npos;
    }
    return found;
}
