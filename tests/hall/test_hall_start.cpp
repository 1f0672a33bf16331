// The hall's start and its files: a data folder made whole and kept to the
// hall alone whatever the umask or the folder's mode, a home without its
// .local/share, what it refuses to start with, each in one line, and the
// runs of an earlier hall's database brought along.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <nlohmann/json.hpp>
#include <sqlite3.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "HallTest.h"

namespace {

// Gives the permission bits of path, including setuid, setgid and sticky through the 07777 mask,
// or 0 when stat fails, so a file the hall never made can never match an expected mode such as
// 0600.
mode_t ModeOf(const std::string& path)
{
    struct stat status {};
    return stat(path.c_str(), &status) == 0 ? status.st_mode & 07777 : 0;
}

// A port on the loopback that takes connections into its backlog and never
// answers them: held by someone else, and a database that does not answer.
class SilentPort {
public:
    SilentPort()
    {
        sockaddr_in here{};
        here.sin_family = AF_INET;
        here.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof here;
        // Binding to port 0 leaves the choice of a free loopback port to the kernel, and
        // getsockname reads the chosen one back into here; listen with a backlog of 8 lets the
        // kernel complete connections that nobody ever accepts.
        if (bind(socket, reinterpret_cast<sockaddr*>(&here), size) == 0 && listen(socket, 8) == 0 &&
            getsockname(socket, reinterpret_cast<sockaddr*>(&here), &size) == 0)
            port = ntohs(here.sin_port);
    }
    ~SilentPort()
    {
        close(socket);
    }
    SilentPort(const SilentPort&) = delete;
    SilentPort& operator=(const SilentPort&) = delete;

    // The default member initializer opens the socket before the constructor body binds it; if
    // socket, bind, listen or getsockname fails, port stays 0, which callers check before use.
    int socket = ::socket(AF_INET, SOCK_STREAM, 0);
    int port = 0;
};

} // namespace

TEST(HallStart, KeepsItsFilesToItselfInAnyFolder)
{
    ScratchFolder scratch;
    const std::string open = scratch.path + "/open", deep = scratch.path + "/a/b/c";
    std::filesystem::create_directory(open);
    chmod(open.c_str(), 0755);
    // With a umask of 0 nothing is masked away, so the 0600 and 0700 modes checked below must come
    // from the hall setting them itself; the old umask goes back once both halls have stopped.
    const mode_t umask = ::umask(0); // the most a umask can leave
    for (const std::string& folder : {open, deep}) {
        HallProcess hall;
        ASSERT_EQ(hall.Start({"--data", folder}), "");
        // The -wal and -shm files are checked while the hall still runs, before Stop, since SQLite
        // may remove them when the database is closed.
        for (const char* file : {"/hall.sqlite3", "/hall.sqlite3-wal", "/hall.sqlite3-shm"})
            EXPECT_EQ(ModeOf(folder + file), 0600u) << folder << file;
        EXPECT_EQ(hall.Stop(), 0) << hall.Errors();
    }
    ::umask(umask);
    EXPECT_EQ(ModeOf(open), 0755u) << "a folder that was there is left as it was";
    // Every level the hall had to create, not only the last, is expected at 0700.
    for (const char* made : {"/a", "/a/b", "/a/b/c"})
        EXPECT_EQ(ModeOf(scratch.path + made), 0700u) << made;
}

TEST(HallStart, MakesItsDataFolderInAHomeWithoutOne)
{
    ScratchFolder scratch;
    const std::string home = scratch.path + "/home";
    std::filesystem::create_directory(home);
    HallProcess hall;
    HallProcess::Setting setting;
    setting.environment = {"HOME=" + home, "XDG_DATA_HOME"};
    ASSERT_EQ(hall.Start({}, setting), "");
    // With HOME pointing at an empty folder, the hall is expected to make .local/share and its own
    // folder beneath it, that folder at 0700 and its database at 0600.
    EXPECT_EQ(ModeOf(home + "/.local/share/rockjaw-hall"), 0700u);
    EXPECT_EQ(ModeOf(home + "/.local/share/rockjaw-hall/hall.sqlite3"), 0600u);
    EXPECT_EQ(hall.Stop(), 0) << hall.Errors();
}

TEST(HallStart, RefusesWhatItCannotServeInOneLine)
{
    ScratchFolder scratch;
    const std::string notPublished = scratch.path + "/build-web";
    std::filesystem::create_directory(notPublished);
    std::ofstream(notPublished + "/CMakeCache.txt") << "# not a page\n";
    const SilentPort taken;
    // One held socket serves two cases: its port is already bound, so a hall told to listen there
    // fails with the address in use, and as a database address it accepts the connection into its
    // backlog but never replies, so the attempt ends in a timeout.
    ASSERT_NE(taken.port, 0);
    const std::string silentDatabase =
        "postgresql://rockjaw@127.0.0.1:" + std::to_string(taken.port) + "/hall";
    const struct {
        std::vector<std::string> arguments;
        std::string says;
    } cases[] = {
        {{"--data", scratch.path + "/data", "--web", notPublished}, "no published browser build"},
        {{"--data", scratch.path + "/data", "--web", scratch.path + "/nothing"},
         "no published browser build"},
        {{"--data", "/proc/rockjaw"}, "cannot make the data folder"},
        {{"--data", scratch.path + "/data", "--port", std::to_string(taken.port)},
         "port " + std::to_string(taken.port) + ": Address already in use"},
        {{"--database", silentDatabase}, "failed: timeout expired"},
    };
    // Each refusal must both come back from Start with the expected words and reach the hall's
    // error output as exactly one newline-ended line.
    for (const auto& attempt : cases) {
        HallProcess hall;
        const std::string fault = hall.Start(attempt.arguments);
        EXPECT_NE(fault.find(attempt.says), std::string::npos) << fault;
        const std::string said = hall.Errors();
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    }
}

// The tables of the hall's first version, and its runs: one of them the
// other's copy under another name, as that hall took them.
static void MakeFirstVersionHall(const std::string& folder, const std::vector<std::string>& runs)
{
    std::filesystem::create_directories(folder);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((folder + "/hall.sqlite3").c_str(), &db), SQLITE_OK);
    const char* schema =
        "CREATE TABLE hall_schema (version INTEGER NOT NULL); INSERT INTO hall_schema VALUES (1);"
        "CREATE TABLE runs (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL, "
        "score INTEGER NOT NULL, frames INTEGER NOT NULL, seed INTEGER NOT NULL, "
        "created INTEGER NOT NULL, day TEXT NOT NULL, replay BLOB NOT NULL, "
        "delete_hash BLOB NOT NULL);"
        "CREATE INDEX runs_by_name ON runs (name, day, score DESC, id);"
        "CREATE TABLE standings (board TEXT NOT NULL, name TEXT NOT NULL, score INTEGER NOT NULL, "
        "run_id INTEGER NOT NULL, PRIMARY KEY (board, name));"
        "CREATE INDEX standings_by_rank ON standings (board, score DESC, run_id);"
        "CREATE INDEX standings_by_run ON standings (run_id);"
        "CREATE TABLE hall_secret (id INTEGER PRIMARY KEY CHECK (id = 1), secret BLOB NOT NULL);"
        "INSERT INTO hall_secret VALUES (1, x'00112233445566778899aabbccddeeff');";
    ASSERT_EQ(sqlite3_exec(db, schema, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_stmt* add = nullptr;
    // Every run gets the same score 55, frames 3600, seed 0, an empty day and a one-byte
    // delete_hash; only the name and the replay differ between rows.
    sqlite3_prepare_v2(db,
                       "INSERT INTO runs (name, score, frames, seed, created, day, replay, "
                       "delete_hash) VALUES (?, 55, 3600, 0, 1767225600, '', ?, x'00')",
                       -1, &add, nullptr);
    // Names run first0, first1 and so on; as the runs table is new, AUTOINCREMENT hands out ids 1,
    // 2, 3 in order, which is why the standings row on the 'all' board for run i refers to i + 1.
    for (size_t i = 0; i < runs.size(); ++i) {
        const std::string name = "first" + std::to_string(i);
        sqlite3_bind_text(add, 1, name.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_blob(add, 2, runs[i].data(), static_cast<int>(runs[i].size()),
                          SQLITE_TRANSIENT);
        EXPECT_EQ(sqlite3_step(add), SQLITE_DONE);
        // Resetting lets the one prepared statement run again with fresh bindings;
        // SQLITE_TRANSIENT has SQLite copy the name and blob, so the loop's temporaries may go out
        // of scope.
        sqlite3_reset(add);
        const std::string stand = "INSERT INTO standings VALUES ('all', '" + name + "', 55, " +
                                  std::to_string(i + 1) + ")";
        sqlite3_exec(db, stand.c_str(), nullptr, nullptr, nullptr);
    }
    sqlite3_finalize(add);
    sqlite3_close(db);
}

TEST(HallStart, BringsAnEarlierHallsRunsAlong)
{
    ScratchFolder scratch;
    const std::string run = GoldenReplay("one-minute.rjr");
    // The first two rows are the same replay under first0 and first1 and the third is a different
    // one, so three runs stand in the old tables.
    MakeFirstVersionHall(scratch.path + "/data", {run, run, GoldenReplay("five-minutes.rjr")});
    HallProcess hall;
    ASSERT_EQ(hall.Start({"--data", scratch.path + "/data"}), "");
    auto client = hall.Client();
    const auto table = nlohmann::json::parse(client->Get("/api/tables/all").body);
    ASSERT_EQ(table["runs"].size(), 3u) << "every run kept stands where it stood";
    EXPECT_EQ(table["runs"][0]["name"], "first0");
    // The first-version runs table has no column for a best game's frames, so a positive
    // bestFrames must be worked out by the hall rather than read from an old row.
    EXPECT_GT(table["runs"][0]["bestFrames"].get<int64_t>(), 0);
    // Its first copy holds the run from now on; its names are nobody's until used.
    const HttpReply copy = client->Post("/api/runs?name=late", run);
    EXPECT_EQ(copy.status, 409) << copy.body;
    // The copy is held by id 1, first0's row, not by first1's duplicate: the earliest row is the
    // one that holds the run.
    EXPECT_NE(copy.body.find("by run 1"), std::string::npos) << copy.body;
    const HttpReply claimed = client->Post("/api/runs?name=first1", IdleReplay(99, 60));
    // first1 has no key in the old tables, so its first use claims it; the idle replay earns no
    // standing, hence 200 rather than 201, and the reply carries the new nameKey, without which
    // the next submission under that name is refused with 403.
    EXPECT_EQ(claimed.status, 200) << "stands nowhere, but takes the name: " << claimed.body;
    EXPECT_NE(claimed.body.find("nameKey"), std::string::npos) << claimed.body;
    EXPECT_EQ(client->Post("/api/runs?name=first1", IdleReplay(98, 60)).status, 403);
    EXPECT_EQ(hall.Stop(), 0) << hall.Errors();
}
