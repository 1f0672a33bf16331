#include "HallTest.h"

#include <fstream>
#include <sstream>

#include "hall/PostgresStorage.h"
#include "hall/SqliteStorage.h"
#include "shared/GameKeys.h"
#include "shared/Replay.h"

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
    reply.retryAfter = result.Header("Retry-After");
    reply.json = nlohmann::json::parse(result.body, nullptr, false);
    return reply;
}

std::string Query(const std::string& text)
{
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
             const std::string* token)
{
    std::string path = "/api/runs?name=" + Query(name);
    if (token)
        path += "&token=" + Query(*token);
    return ReplyOf(client.Post(path, bytes));
}

Reply GetJson(HttpClient& client, const std::string& path)
{
    return ReplyOf(client.Get(path));
}

Reply DeleteRun(HttpClient& client, int64_t id, const std::string& key)
{
    return ReplyOf(client.Delete("/api/runs/" + std::to_string(id) + "?key=" + Query(key)));
}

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
