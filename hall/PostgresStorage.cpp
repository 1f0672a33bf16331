/*
 * Stores runs and standings in PostgreSQL for every hall process that uses the same database.
 * Opening makes a pool of connections, migrates the schema under a database-wide lock, and reads
 * the shared secret. It then fills each Storage function with a lambda that holds the Database and
 * runs its statements through OnConnection. OnConnection registers the connection's socket with
 * Deadlines for the whole of its work, drops connections that failed, and turns database failures
 * into StorageDown. Add and Remove each run in one transaction, so a run and its standings change
 * together.
 */
#include "hall/PostgresStorage.h"

#include <pqxx/pqxx>

#include <sys/socket.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "hall/Pool.h"
#include "hall/Queries.h"
#include "hall/Tokens.h"

namespace {

// Entry i takes the schema from version i to i + 1. Entries are only ever added, because a
// database at version v runs only those from v on.
const char* const kMigrations[] = {
    "CREATE TABLE runs (id BIGSERIAL PRIMARY KEY, name TEXT NOT NULL, score INTEGER NOT NULL, "
    "frames BIGINT NOT NULL, seed BIGINT NOT NULL, created BIGINT NOT NULL, day TEXT NOT NULL, "
    "replay BYTEA NOT NULL, delete_hash BYTEA NOT NULL);"
    "CREATE INDEX runs_by_name ON runs (name, day, score DESC, id);"
    "CREATE TABLE standings (board TEXT NOT NULL, name TEXT NOT NULL, score INTEGER NOT NULL, "
    "run_id BIGINT NOT NULL, PRIMARY KEY (board, name));"
    "CREATE INDEX standings_by_rank ON standings (board, score DESC, run_id);"
    "CREATE INDEX standings_by_run ON standings (run_id);"
    "CREATE TABLE hall_secret (id INTEGER PRIMARY KEY CHECK (id = 1), secret BYTEA NOT NULL);",
};
// The static_assert makes every schema version have exactly one migration.
static_assert(sizeof kMigrations / sizeof kMigrations[0] == kSchemaVersion,
              "a migration for every version");

// Connections a process holds at most: checks are one at a time, and reads
// are short.
const size_t kConnections = 4;
// Every hall process migrating takes this lock first, so one migrates and the
// others find it done.
const char kMigrationLock[] = "SELECT pg_advisory_xact_lock(7726518)";

pqxx::binarystring Bytes(const std::string& bytes)
{
    return pqxx::binarystring(bytes.data(), bytes.size());
}

std::string BytesOf(const pqxx::field& field)
{
    return pqxx::binarystring(field).str();
}

StoredRun ReadRun(const pqxx::row& row)
{
    StoredRun run;
    run.id = row[0].as<int64_t>();
    run.name = row[1].as<std::string>();
    run.score = row[2].as<int>();
    run.frames = row[3].as<int64_t>();
    run.created = row[4].as<int64_t>();
    run.day = row[5].as<std::string>();
    return run;
}

// The transaction-scoped advisory lock lasts until commit. A second process blocks here, then
// finds the version already written and runs no migration.
std::string Migrate(pqxx::connection& connection)
{
    pqxx::work work(connection);
    work.exec(kMigrationLock);
    work.exec("CREATE TABLE IF NOT EXISTS hall_schema (version INTEGER NOT NULL)");
    const pqxx::result found = work.exec(kReadSchemaVersion);
    int64_t version = 0;
    // An empty hall_schema means a new database, which starts at version 0 and so runs every
    // migration.
    if (found.empty())
        work.exec(kFirstSchemaVersion);
    else
        version = found[0][0].as<int64_t>();
    // A hall older than the database refuses to open instead of writing into a schema it does not
    // know.
    if (version > kSchemaVersion)
        throw StorageDown{kDatabaseOutOfReach,
                          "the database is of a newer hall (schema " + std::to_string(version) +
                              "; this hall knows up to " + std::to_string(kSchemaVersion) + ")"};
    // From version 0, with kSchemaVersion 1, this runs kMigrations[0] alone.
    for (int64_t next = version; next < kSchemaVersion; ++next)
        work.exec(kMigrations[next]);
    work.exec_params(kWriteSchemaVersion, kSchemaVersion);
    // Each process offers a new random secret, but ON CONFLICT keeps the first one stored. Reading
    // it back gives every process the same secret.
    work.exec_params(kAddSecret, Bytes(RandomBytes(kSecretBytes)));
    const std::string secret = BytesOf(work.exec1(kReadSecret)[0]);
    work.commit();
    return secret;
}

// Returns 0 when the run did not become the name's standing, for example when the name already
// stands higher on the board.
int64_t RankIn(pqxx::work& work, const std::string& board, const RunToStore& run, int64_t id)
{
    const pqxx::result standing = work.exec_params(kStandingRun, board, run.name);
    if (standing.empty() || standing[0][0].as<int64_t>() != id)
        return 0;
    // Rank is the number of better standings plus one. With standings 90, 80 (run 5) and 80 (run
    // 9), run 9 with 80 counts two better and is third.
    return work.exec_params1(kRank, board, run.score, id)[0].as<int64_t>();
}

// The run, both of its standings and its rank all come from one transaction; a failure leaves no
// part of them stored.
Placed Add(pqxx::connection& connection, const RunToStore& run)
{
    pqxx::work work(connection);
    const int64_t id =
        work.exec_params1(kAddRun, run.name, run.score, run.frames, run.seed, run.created, run.day,
                          Bytes(run.replay), Bytes(run.deleteHash))[0]
            .as<int64_t>();
    work.exec_params(kStand, kAllTime, run.name, run.score, id);
    // A run without a day stands only on the all-time board.
    if (!run.day.empty())
        work.exec_params(kStand, run.day, run.name, run.score, id);
    // The rank returned is the one on the day's board when the run has a day, and on the all-time
    // board otherwise.
    const Placed placed{id, RankIn(work, run.day.empty() ? kAllTime : run.day, run, id)};
    work.commit();
    return placed;
}

// The early returns leave the transaction uncommitted, so pqxx rolls it back when `work` ends.
DeleteResult Remove(pqxx::connection& connection, int64_t id, const std::string& keyHash)
{
    pqxx::work work(connection);
    const pqxx::result found = work.exec_params(kReadDeleteHash, id);
    if (found.empty())
        return kNoSuchRun;
    // A wrong key changes nothing.
    if (!SameBytes(BytesOf(found[0][0]), keyHash))
        return kWrongKey;
    const std::string name = found[0][1].as<std::string>(), day = found[0][2].as<std::string>();
    // Removes the run from every board it stood on, before the run itself is deleted.
    work.exec_params(kUnstand, id);
    work.exec_params(kDeleteRun, id);
    // Puts back the name's next best run on each board it could have stood on; a name with no runs
    // left gets no row.
    work.exec_params(kRestandAllTime, kAllTime, name);
    if (!day.empty())
        work.exec_params(kRestandDay, name, day);
    work.commit();
    return kDeleted;
}

using Connections = Pool<pqxx::connection>;

// A statement may take this long; a server that stops answering (stopped,
// or its machine gone without a word) would otherwise hold the request's
// thread for ever.
const std::chrono::seconds kMostStatementTime(5);
const char kConnectTimeoutSeconds[] = "5";

// Shuts the socket of every connection whose statement passed its deadline,
// so that libpq gives up at once and the connection is dropped: the server
// itself cannot be asked to cancel when it does not answer.
class Deadlines {
public:
    Deadlines() : watcher([this] { Watch(); }) {}
    ~Deadlines()
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            stopping = true;
        }
        wake.notify_all();
        watcher.join();
    }

    // Returns a new id for each statement; ids never repeat, even on the same socket.
    uint64_t Start(int socket)
    {
        std::lock_guard<std::mutex> lock(mutex);
        running[++last] = {socket, Clock::now() + kMostStatementTime};
        return last;
    }
    // False when the statement's connection was cut for its deadline.
    bool End(uint64_t statement)
    {
        // A false result means the watcher erased the entry because the deadline passed, and shut
        // the socket.
        std::lock_guard<std::mutex> lock(mutex);
        return running.erase(statement) == 1;
    }

private:
    using Clock = std::chrono::steady_clock;
    struct Running {
        int socket;
        Clock::time_point deadline;
    };

    // Scans every 100 ms, so a statement is cut between 5 and about 5.1 seconds after it starts.
    void Watch()
    {
        std::unique_lock<std::mutex> lock(mutex);
        while (!stopping) {
            const auto now = Clock::now();
            for (auto it = running.begin(); it != running.end();) {
                if (it->second.deadline > now) {
                    ++it;
                    continue;
                }
                // Shutting the socket down makes libpq's pending read fail at once, which pqxx
                // reports as a broken connection.
                shutdown(it->second.socket, SHUT_RDWR);
                it = running.erase(it);
            }
            // The destructor sets `stopping` under the mutex and notifies, which ends this wait at
            // once.
            wake.wait_for(lock, kLook, [this] { return stopping; });
        }
    }

    static constexpr std::chrono::milliseconds kLook{100};
    std::mutex mutex;
    std::condition_variable wake;
    bool stopping = false;
    uint64_t last = 0;
    std::map<uint64_t, Running> running;
    std::thread watcher;
};

// Each Storage lambda holds a shared_ptr to it, so the pool and the watcher thread live as long as
// any lambda does.
struct Database {
    explicit Database(const std::string& url)
        : connections([url] { return Connect(url); }, kConnections)
    {
    }
    // A new connection, its statements held to their deadline by the server too.
    static std::unique_ptr<pqxx::connection> Connect(const std::string& url)
    {
        auto connection = std::make_unique<pqxx::connection>(url);
        // The server aborts a statement after 5000 ms itself; Deadlines covers a server that does
        // not answer at all.
        pqxx::nontransaction(*connection)
            .exec("SET statement_timeout = " +
                  std::to_string(std::chrono::milliseconds(kMostStatementTime).count()));
        return connection;
    }
    Connections connections;
    Deadlines deadlines;
};

// Runs the work on a pooled connection within its deadline. A lost, refused
// or stalled connection is StorageDown, and the connection is dropped for a
// new one next time; the work's own faults pass through.
template <class Work> auto OnConnection(Database& database, Work work)
{
    try {
        // Opening a connection here can fail too; that failure reaches the outer catches as well.
        auto lease = database.connections.Take();
        // One deadline covers all the work's statements together, not each statement.
        const uint64_t statement = database.deadlines.Start(lease->sock());
        try {
            auto result = work(*lease);
            // Work that finished just as its socket was shut has its result kept, but the
            // connection is no longer usable.
            if (!database.deadlines.End(statement))
                lease.Drop(); // cut just as it finished
            return result;
        } catch (const pqxx::broken_connection&) {
            database.deadlines.End(statement);
            lease.Drop();
            throw;
        } catch (const pqxx::in_doubt_error&) {
            database.deadlines.End(statement);
            lease.Drop();
            throw;
        } catch (...) {
            database.deadlines.End(statement);
            throw;
        }
    } catch (const pqxx::disk_full& full) {
        throw StorageDown{kDiskFull, full.what()};
    } catch (const pqxx::broken_connection& lost) {
        throw StorageDown{kDatabaseOutOfReach, lost.what()};
    } catch (const pqxx::in_doubt_error& lost) {
        throw StorageDown{kDatabaseOutOfReach, std::string("lost during a write: ") + lost.what()};
    } catch (const pqxx::sql_error& refused) {
        throw StorageDown{kDatabaseOutOfReach, refused.what()};
    }
}

} // namespace

std::string OpenPostgresStorage(const std::string& url, Storage* storage)
{
    try {
        // libpq's own default, when the address does not set one: a server that
        // does not answer is given up on in that time.
        setenv("PGCONNECT_TIMEOUT", kConnectTimeoutSeconds, 0);
        // Nothing connects yet: the first OnConnection opens the first pooled connection.
        auto database = std::make_shared<Database>(url);
        // The secret read here is the one shared by every process on this database.
        storage->secret = OnConnection(*database, Migrate);
        storage->add = [database](const RunToStore& run) {
            return OnConnection(*database, [&](pqxx::connection& c) { return Add(c, run); });
        };
        storage->find = [database](int64_t id, StoredRun* run) {
            return OnConnection(*database, [&](pqxx::connection& c) {
                pqxx::nontransaction work(c);
                const pqxx::result found = work.exec_params(kFindRun, id);
                if (!found.empty())
                    *run = ReadRun(found[0]);
                return !found.empty();
            });
        };
        storage->replay = [database](int64_t id, std::string* replay) {
            return OnConnection(*database, [&](pqxx::connection& c) {
                pqxx::nontransaction work(c);
                const pqxx::result found = work.exec_params(kReadReplay, id);
                if (!found.empty())
                    *replay = BytesOf(found[0][0]);
                return !found.empty();
            });
        };
        storage->remove = [database](int64_t id, const std::string& keyHash) {
            return OnConnection(*database,
                                [&](pqxx::connection& c) { return Remove(c, id, keyHash); });
        };
        storage->table = [database](const std::string& board, int64_t offset, int64_t limit) {
            return OnConnection(*database, [&](pqxx::connection& c) {
                pqxx::nontransaction work(c);
                std::vector<StoredRun> table;
                for (const pqxx::row& row : work.exec_params(kTable, board, limit, offset)) {
                    table.push_back(ReadRun(row));
                    // Ranks continue across pages: with offset 20, the third row is ranked 23.
                    table.back().rank = offset + static_cast<int64_t>(table.size());
                }
                return table;
            });
        };
        storage->ping = [database] {
            OnConnection(*database, [](pqxx::connection& c) {
                pqxx::nontransaction(c).exec("SELECT 1");
                // Returns a value only because OnConnection stores the work's result and so needs
                // a non-void one.
                return 0;
            });
        };
        return "";
    } catch (const StorageDown& down) {
        return "cannot use the database: " + down.why;
    } catch (const std::exception& fault) {
        return std::string("cannot use the database: ") + fault.what();
    }
}
