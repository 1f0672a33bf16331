/*
 * Keeps the hall's runs, their standings on the all-time and daily boards, and the hall's secret
 * in one SQLite file, inside a folder the hall owns. OpenSqliteStorage makes the folder, opens one
 * writer connection and a pool of reader connections, and migrates the schema in a transaction. It
 * then fills the Storage's functions with lambdas that share the open database. Add and Remove
 * hold a process-wide mutex and run in BEGIN IMMEDIATE transactions on the writer; Find, Replay,
 * Table and Ping take a reader from the pool and run outside any transaction. Each Statement is
 * prepared for its call and finalized when it goes out of scope.
 */
#include "hall/SqliteStorage.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>

#include "hall/Pool.h"
#include "hall/Queries.h"
#include "hall/Tokens.h"

namespace {

// Each migration brings the schema from its index to the next version.
const char* const kMigrations[] = {
    "CREATE TABLE runs (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL, "
    "score INTEGER NOT NULL, frames INTEGER NOT NULL, seed INTEGER NOT NULL, "
    "created INTEGER NOT NULL, day TEXT NOT NULL, replay BLOB NOT NULL, "
    "delete_hash BLOB NOT NULL);"
    "CREATE INDEX runs_by_name ON runs (name, day, score DESC, id);"
    "CREATE TABLE standings (board TEXT NOT NULL, name TEXT NOT NULL, score INTEGER NOT NULL, "
    "run_id INTEGER NOT NULL, PRIMARY KEY (board, name));"
    "CREATE INDEX standings_by_rank ON standings (board, score DESC, run_id);"
    "CREATE INDEX standings_by_run ON standings (run_id);"
    "CREATE TABLE hall_secret (id INTEGER PRIMARY KEY CHECK (id = 1), secret BLOB NOT NULL);",
};
// Migrate indexes this array by the stored version, so a new schema version needs both a new entry
// here and a raised kSchemaVersion.
static_assert(sizeof kMigrations / sizeof kMigrations[0] == kSchemaVersion,
              "a migration for every version");

const char kFileName[] = "hall.sqlite3";
// The database and its log and shared memory beside it: they hold the secret
// that deals every day's seed, so they are the hall's alone.
const char* const kFileSuffixes[] = {"", "-wal", "-shm"};

// The folder, with its parents, as the hall's own (0700 where it makes them),
// and any database files already there made the hall's alone (0600).
std::string MakeDataFolder(const std::string& folder)
{
    // The search starts at 1 so a leading slash yields no empty prefix: "/var/hall/data" makes
    // "/var", then "/var/hall", then the whole path once find returns npos and substr takes it
    // all.
    for (size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
        const std::string part = folder.substr(0, slash);
        // chmod as well: the umask may have taken bits from mkdir's mode.
        if (mkdir(part.c_str(), 0700) == 0)
            chmod(part.c_str(), 0700);
        else if (errno != EEXIST)
            return "cannot make the data folder \"" + part + "\": " + std::strerror(errno);
        // Only after the whole path has had its turn; testing here, before the next find, also
        // keeps slash + 1 from wrapping past npos.
        if (slash == std::string::npos)
            break;
    }
    // The folder may already exist and belong to someone else, which mkdir's EEXIST would not
    // reveal.
    if (access(folder.c_str(), R_OK | W_OK | X_OK) != 0)
        return "cannot use the data folder \"" + folder + "\": " + std::strerror(errno) +
               (errno == EACCES ? " (it belongs to another user, or its mode keeps the hall out)"
                                : "");
    // Made here before SQLite opens it, which gives its log and shared memory
    // the database's own mode.
    const int made = open((folder + "/" + kFileName).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (made >= 0)
        close(made);
    for (const char* suffix : kFileSuffixes) {
        const std::string path = folder + "/" + kFileName + suffix;
        // ENOENT is expected: the -wal and -shm files appear only once SQLite has used the
        // database in WAL mode.
        if (chmod(path.c_str(), 0600) != 0 && errno != ENOENT)
            return "cannot keep \"" + path + "\" to the hall alone: " + std::strerror(errno);
    }
    return "";
}

// Readers at once; the write-ahead log lets them read while a write commits.
const size_t kReaders = 4;
// A writer of another process holding the database is waited for this long.
const int kBusyMilliseconds = 5000;

// Owns the handle; sqlite3_open_v2 can hand back a handle even when it fails, and this closes it
// either way, including when it is null.
struct Connection {
    sqlite3* db = nullptr;
    ~Connection()
    {
        sqlite3_close(db);
    }
};

// Sorts SQLite's last error on this handle into one of three reasons for StorageDown, keeping
// SQLite's own message as the detail.
[[noreturn]] void Fail(sqlite3* db)
{
    const int code = sqlite3_errcode(db);
    const char* said = code == SQLITE_FULL                            ? kDiskFull
                       : code == SQLITE_BUSY || code == SQLITE_LOCKED ? kDatabaseBusy
                                                                      : kDatabaseOutOfReach;
    throw StorageDown{said, std::string("SQLite: ") + sqlite3_errmsg(db)};
}

void Run(sqlite3* db, const char* sql)
{
    if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
        Fail(db);
}

// One statement, its parameters bound in order, its rows stepped through.
class Statement {
public:
    Statement(sqlite3* db, const char* sql) : db(db)
    {
        if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) != SQLITE_OK)
            Fail(db);
    }
    ~Statement()
    {
        sqlite3_finalize(statement);
    }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // Each Bind takes the next parameter index, starting at 1, so the calls must follow the
    // query's parameter order, as in Bind(board).Bind(limit).Bind(offset).
    Statement& Bind(int64_t value)
    {
        Check(sqlite3_bind_int64(statement, ++bound, value));
        return *this;
    }
    Statement& Bind(const std::string& text)
    {
        // SQLITE_TRANSIENT makes SQLite copy the value, so a temporary such as the result of
        // RandomBytes can be bound and then destroyed.
        Check(sqlite3_bind_text(statement, ++bound, text.data(), static_cast<int>(text.size()),
                                SQLITE_TRANSIENT));
        return *this;
    }
    Statement& BindBytes(const std::string& bytes)
    {
        Check(sqlite3_bind_blob(statement, ++bound, bytes.data(), static_cast<int>(bytes.size()),
                                SQLITE_TRANSIENT));
        return *this;
    }
    // True while there is a row to read.
    bool Step()
    {
        // Returns false at SQLITE_DONE; any other status than a row or done throws StorageDown
        // through Fail.
        const int status = sqlite3_step(statement);
        if (status != SQLITE_ROW && status != SQLITE_DONE)
            Fail(db);
        return status == SQLITE_ROW;
    }
    int64_t Int(int column) const
    {
        return sqlite3_column_int64(statement, column);
    }
    std::string Bytes(int column) const
    {
        // SQLite gives a null pointer for an empty blob, which becomes an empty string here.
        const void* bytes = sqlite3_column_blob(statement, column);
        const int size = sqlite3_column_bytes(statement, column);
        return bytes ? std::string(static_cast<const char*>(bytes), size) : std::string();
    }

private:
    void Check(int status)
    {
        if (status != SQLITE_OK)
            Fail(db);
    }

    sqlite3* db;
    sqlite3_stmt* statement = nullptr;
    int bound = 0;
};

// BEGIN IMMEDIATE … COMMIT, rolled back when what is between throws.
template <class Body> auto InTransaction(sqlite3* db, Body body)
{
    // IMMEDIATE takes the write lock at BEGIN, so waiting on another process happens here under
    // the busy timeout rather than partway through the body.
    Run(db, "BEGIN IMMEDIATE");
    try {
        auto result = body();
        Run(db, "COMMIT");
        return result;
    } catch (...) {
        // The rollback's own status is ignored so that the body's exception is the one rethrown.
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

std::unique_ptr<Connection> Open(const std::string& path)
{
    auto connection = std::make_unique<Connection>();
    // NOMUTEX drops SQLite's per-connection locking; here the writer is used under the writing
    // mutex and each reader by the caller that took it from the pool.
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    if (sqlite3_open_v2(path.c_str(), &connection->db, flags, nullptr) != SQLITE_OK)
        Fail(connection->db);
    sqlite3_busy_timeout(connection->db, kBusyMilliseconds);
    // FULL: the log is flushed at every commit, so a run answered 201 survives
    // a power cut, not only a crash of the hall.
    Run(connection->db, "PRAGMA journal_mode = WAL; PRAGMA synchronous = FULL");
    return connection;
}

// Expects the columns in the order id, name, score, frames, created, day; rank is left for Table
// to set.
StoredRun ReadRun(const Statement& row)
{
    StoredRun run;
    run.id = row.Int(0);
    run.name = row.Bytes(1);
    run.score = static_cast<int>(row.Int(2));
    run.frames = row.Int(3);
    run.created = row.Int(4);
    run.day = row.Bytes(5);
    return run;
}

// Runs inside Migrate's transaction, so a new database's hall_schema table, its first row and the
// migrations commit together or not at all.
int64_t SchemaVersion(sqlite3* db)
{
    Run(db, "CREATE TABLE IF NOT EXISTS hall_schema (version INTEGER NOT NULL)");
    Statement read(db, kReadSchemaVersion);
    if (read.Step())
        return read.Int(0);
    // The first row is written only when none exists, and the version is reported as 0, so every
    // migration runs.
    Statement(db, kFirstSchemaVersion).Step();
    return 0;
}

// Brings the schema to this hall's version and makes the secret once.
std::string Migrate(sqlite3* db)
{
    return InTransaction(db, [db] {
        const int64_t version = SchemaVersion(db);
        // A file written by a hall with a newer schema is refused rather than used with tables
        // this code does not know.
        if (version > kSchemaVersion)
            throw StorageDown{kDatabaseOutOfReach, "the database is of a newer hall (schema " +
                                                       std::to_string(version) +
                                                       "; this hall knows up to " +
                                                       std::to_string(kSchemaVersion) + ")"};
        // With version 0 and kSchemaVersion 1, this runs kMigrations[0] once and then records
        // version 1.
        for (int64_t next = version; next < kSchemaVersion; ++next)
            Run(db, kMigrations[next]);
        Statement(db, kWriteSchemaVersion).Bind(kSchemaVersion).Step();
        // A fresh random secret is offered on every open; the read that follows returns whatever
        // secret the table holds afterwards, and that becomes storage->secret.
        Statement(db, kAddSecret).BindBytes(RandomBytes(kSecretBytes)).Step();
        Statement secret(db, kReadSecret);
        secret.Step();
        return secret.Bytes(0);
    });
}

// The run's rank in the table, or 0 when another run of its name stands there.
int64_t RankIn(sqlite3* db, const std::string& board, const RunToStore& run, int64_t id)
{
    Statement standing(db, kStandingRun);
    // When the standing for this board and name points to a different run id, the new run does not
    // stand there and its rank is 0.
    if (!standing.Bind(board).Bind(run.name).Step() || standing.Int(0) != id)
        return 0;
    Statement rank(db, kRank);
    rank.Bind(board).Bind(run.score).Bind(id).Step();
    return rank.Int(0);
}

// Members are built in declaration order, so the writer is opened before the pool of readers is
// constructed, and each reader opens the same file.
struct Database {
    explicit Database(const std::string& folder)
        : folder(folder), writer(Open(folder + "/" + kFileName)),
          readers([folder] { return Open(folder + "/" + kFileName); }, kReaders)
    {
    }
    std::string folder;
    std::mutex writing; // one writer a process; other processes wait on SQLite's lock
    std::unique_ptr<Connection> writer;
    Pool<Connection> readers;
};

Placed Add(Database& database, const RunToStore& run)
{
    std::lock_guard<std::mutex> lock(database.writing);
    sqlite3* db = database.writer->db;
    return InTransaction(db, [&] {
        Statement add(db, kAddRun);
        add.Bind(run.name).Bind(run.score).Bind(run.frames).Bind(run.seed).Bind(run.created);
        add.Bind(run.day).BindBytes(run.replay).BindBytes(run.deleteHash).Step();
        // The first Step yields a row whose first column is the new run's id; the second Step
        // finishes the statement.
        const int64_t id = add.Int(0);
        add.Step();
        Statement(db, kStand).Bind(kAllTime).Bind(run.name).Bind(run.score).Bind(id).Step();
        if (!run.day.empty())
            Statement(db, kStand).Bind(run.day).Bind(run.name).Bind(run.score).Bind(id).Step();
        // The rank reported is on the run's day board when it has a day, otherwise on the all-time
        // board.
        return Placed{id, RankIn(db, run.day.empty() ? kAllTime : run.day, run, id)};
    });
}

DeleteResult Remove(Database& database, int64_t id, const std::string& keyHash)
{
    std::lock_guard<std::mutex> lock(database.writing);
    sqlite3* db = database.writer->db;
    return InTransaction(db, [&] {
        Statement found(db, kReadDeleteHash);
        // An unknown id or a wrong key returns normally, so an empty transaction is committed.
        if (!found.Bind(id).Step())
            return kNoSuchRun;
        if (!SameBytes(found.Bytes(0), keyHash))
            return kWrongKey;
        const std::string name = found.Bytes(1), day = found.Bytes(2);
        // The run's standings are cleared before the run is deleted, then each board is rebuilt
        // for the name from the runs that remain.
        Statement(db, kUnstand).Bind(id).Step();
        Statement(db, kDeleteRun).Bind(id).Step();
        Statement(db, kRestandAllTime).Bind(kAllTime).Bind(name).Step();
        if (!day.empty())
            Statement(db, kRestandDay).Bind(name).Bind(day).Step();
        return kDeleted;
    });
}

bool Find(Database& database, int64_t id, StoredRun* run)
{
    auto reader = database.readers.Take();
    Statement find(reader->db, kFindRun);
    if (!find.Bind(id).Step())
        return false;
    *run = ReadRun(find);
    return true;
}

bool Replay(Database& database, int64_t id, std::string* replay)
{
    auto reader = database.readers.Take();
    Statement read(reader->db, kReadReplay);
    if (!read.Bind(id).Step())
        return false;
    *replay = read.Bytes(0);
    return true;
}

std::vector<StoredRun> Table(Database& database, const std::string& board, int64_t offset,
                             int64_t limit)
{
    auto reader = database.readers.Take();
    Statement rows(reader->db, kTable);
    rows.Bind(board).Bind(limit).Bind(offset);
    std::vector<StoredRun> table;
    while (rows.Step()) {
        table.push_back(ReadRun(rows));
        // Ranks count from the offset: with offset 20, the third row returned gets rank 23.
        table.back().rank = offset + static_cast<int64_t>(table.size());
    }
    return table;
}

// A run needs a few pages of the log and the table; well below this, the
// next write fails.
const uint64_t kLeastFreeBytes = 4 << 20;

void Ping(Database& database)
{
    auto reader = database.readers.Take();
    Statement(reader->db, kReadSchemaVersion).Step();
    struct statvfs disk;
    // f_bavail counts the blocks open to an unprivileged process. When statvfs itself fails, the
    // space check is skipped and only the read above decides.
    if (statvfs(database.folder.c_str(), &disk) == 0 &&
        static_cast<uint64_t>(disk.f_bavail) * disk.f_frsize < kLeastFreeBytes)
        throw StorageDown{kDiskFull, "less than " + std::to_string(kLeastFreeBytes >> 20) +
                                         " MiB free in " + database.folder};
}

} // namespace

std::string OpenSqliteStorage(const std::string& folder, Storage* storage)
{
    const std::string fault = MakeDataFolder(folder);
    if (!fault.empty())
        return fault;
    try {
        // The shared_ptr is copied into every lambda, so the connections stay open as long as any
        // copy of the storage's functions exists.
        auto database = std::make_shared<Database>(folder);
        storage->secret = Migrate(database->writer->db);
        storage->add = [database](const RunToStore& run) { return Add(*database, run); };
        storage->find = [database](int64_t id, StoredRun* run) { return Find(*database, id, run); };
        storage->replay = [database](int64_t id, std::string* replay) {
            return Replay(*database, id, replay);
        };
        storage->remove = [database](int64_t id, const std::string& keyHash) {
            return Remove(*database, id, keyHash);
        };
        storage->table = [database](const std::string& board, int64_t offset, int64_t limit) {
            return Table(*database, board, offset, limit);
        };
        storage->ping = [database] { Ping(*database); };
        return "";
    } catch (const StorageDown& down) {
        return "cannot open the database in \"" + folder + "\": " + down.why;
    }
}
