#include "hall/SqliteDatabase.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

#include "hall/Pool.h"
#include "hall/Storage.h"

namespace {

const char kFileName[] = "hall.sqlite3";
// The database and its log and shared memory beside it: they hold the secret
// that deals every day's seed, so they are the hall's alone.
const char* const kFileSuffixes[] = {"", "-wal", "-shm"};
// Readers at once; the write-ahead log lets them read while a write commits.
const size_t kReaders = 4;
// A writer of another process holding the database is waited for this long.
const int kBusyMilliseconds = 5000;
// A run needs a few pages of the log and the table; well below this, the
// next write fails.
const uint64_t kLeastFreeBytes = 4 << 20;

// The folder, with its parents, as the hall's own (0700 where it makes them),
// and any database files already there made the hall's alone (0600).
std::string MakeDataFolder(const std::string& folder)
{
    for (size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
        const std::string part = folder.substr(0, slash);
        // chmod as well: the umask may have taken bits from mkdir's mode.
        if (mkdir(part.c_str(), 0700) == 0)
            chmod(part.c_str(), 0700);
        else if (errno != EEXIST)
            return "cannot make the data folder \"" + part + "\": " + std::strerror(errno);
        if (slash == std::string::npos)
            break;
    }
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
        if (chmod(path.c_str(), 0600) != 0 && errno != ENOENT)
            return "cannot keep \"" + path + "\" to the hall alone: " + std::strerror(errno);
    }
    return "";
}

[[noreturn]] void Fail(sqlite3* db)
{
    const int code = sqlite3_errcode(db);
    const char* said = code == SQLITE_FULL                            ? kDiskFull
                       : code == SQLITE_BUSY || code == SQLITE_LOCKED ? kDatabaseBusy
                                                                      : kDatabaseOutOfReach;
    throw StorageDown{said, std::string("SQLite: ") + sqlite3_errmsg(db)};
}

// A connection and the statements it has prepared, kept for its life: the
// hall runs a few statements again and again.
struct Connection {
    sqlite3* db = nullptr;
    std::map<std::string, sqlite3_stmt*> prepared;
    ~Connection()
    {
        for (auto& [sql, statement] : prepared)
            sqlite3_finalize(statement);
        sqlite3_close(db);
    }

    sqlite3_stmt* Prepare(const std::string& sql)
    {
        auto found = prepared.find(sql);
        if (found != prepared.end())
            return found->second;
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v3(db, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &statement,
                               nullptr) != SQLITE_OK)
            Fail(db);
        prepared[sql] = statement;
        return statement;
    }

    void Bind(sqlite3_stmt* statement, int index, const SqlValue& value)
    {
        int status = SQLITE_OK;
        switch (value.kind) {
        case SqlValue::kNull:
            status = sqlite3_bind_null(statement, index);
            break;
        case SqlValue::kInt:
            status = sqlite3_bind_int64(statement, index, value.number);
            break;
        case SqlValue::kText:
            status = sqlite3_bind_text(statement, index, value.text.data(),
                                       static_cast<int>(value.text.size()), SQLITE_STATIC);
            break;
        case SqlValue::kBytes:
            status = sqlite3_bind_blob(statement, index, value.text.data(),
                                       static_cast<int>(value.text.size()), SQLITE_STATIC);
            break;
        }
        if (status != SQLITE_OK)
            Fail(db);
    }

    static SqlValue Column(sqlite3_stmt* statement, int column)
    {
        switch (sqlite3_column_type(statement, column)) {
        case SQLITE_INTEGER:
            return SqlInt(sqlite3_column_int64(statement, column));
        case SQLITE_NULL:
            return SqlValue();
        default: {
            const void* bytes = sqlite3_column_blob(statement, column);
            const int size = sqlite3_column_bytes(statement, column);
            SqlValue value;
            value.kind = sqlite3_column_type(statement, column) == SQLITE_BLOB ? SqlValue::kBytes
                                                                               : SqlValue::kText;
            if (bytes)
                value.text.assign(static_cast<const char*>(bytes), size);
            return value;
        }
        }
    }

    // One statement, its parameters $1, $2, … bound by their names; every row.
    std::vector<SqlRow> Run(const std::string& sql, const SqlParameters& parameters)
    {
        sqlite3_stmt* statement = Prepare(sql);
        for (size_t i = 0; i < parameters.size(); ++i) {
            const int index =
                sqlite3_bind_parameter_index(statement, ("$" + std::to_string(i + 1)).c_str());
            if (index > 0)
                Bind(statement, index, parameters[i]);
        }
        std::vector<SqlRow> rows;
        int status;
        while ((status = sqlite3_step(statement)) == SQLITE_ROW) {
            SqlRow row;
            for (int column = 0; column < sqlite3_column_count(statement); ++column)
                row.push_back(Column(statement, column));
            rows.push_back(std::move(row));
        }
        sqlite3_reset(statement);
        sqlite3_clear_bindings(statement);
        if (status != SQLITE_DONE)
            Fail(db);
        return rows;
    }

    void Exec(const char* sql)
    {
        if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
            Fail(db);
    }
};

std::unique_ptr<Connection> Open(const std::string& path)
{
    auto connection = std::make_unique<Connection>();
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    if (sqlite3_open_v2(path.c_str(), &connection->db, flags, nullptr) != SQLITE_OK)
        Fail(connection->db);
    sqlite3_busy_timeout(connection->db, kBusyMilliseconds);
    // FULL: the log is flushed at every commit, so a run answered 201 survives
    // a power cut, not only a crash of the hall.
    connection->Exec("PRAGMA journal_mode = WAL; PRAGMA synchronous = FULL");
    return connection;
}

struct Files {
    explicit Files(const std::string& folder)
        : folder(folder), writer(Open(folder + "/" + kFileName)),
          readers([folder] { return Open(folder + "/" + kFileName); }, kReaders)
    {
    }
    std::string folder;
    std::mutex writing; // one writer a process; other processes wait on SQLite's lock
    std::unique_ptr<Connection> writer;
    Pool<Connection> readers;
};

SqlSession SessionOn(Connection& connection)
{
    return {[&connection](const std::string& sql, const SqlParameters& parameters) {
        return connection.Run(sql, parameters);
    }};
}

// BEGIN IMMEDIATE … COMMIT on the one writer, rolled back when the work throws.
void Write(Files& files, const std::function<void(SqlSession&)>& work)
{
    std::lock_guard<std::mutex> lock(files.writing);
    Connection& writer = *files.writer;
    writer.Exec("BEGIN IMMEDIATE");
    try {
        SqlSession session = SessionOn(writer);
        work(session);
        writer.Exec("COMMIT");
    } catch (...) {
        sqlite3_exec(writer.db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

void Read(Files& files, const std::function<void(SqlSession&)>& work)
{
    auto reader = files.readers.Take();
    SqlSession session = SessionOn(*reader);
    work(session);
}

void Ping(Files& files)
{
    Read(files, [](SqlSession& session) { session.run("SELECT 1", {}); });
    struct statvfs disk;
    if (statvfs(files.folder.c_str(), &disk) == 0 &&
        static_cast<uint64_t>(disk.f_bavail) * disk.f_frsize < kLeastFreeBytes)
        throw StorageDown{kDiskFull, "less than " + std::to_string(kLeastFreeBytes >> 20) +
                                         " MiB free in " + files.folder};
}

} // namespace

std::string OpenSqliteDatabase(const std::string& folder, Database* database)
{
    const std::string fault = MakeDataFolder(folder);
    if (!fault.empty())
        return fault;
    try {
        auto files = std::make_shared<Files>(folder);
        database->dialect = kSqliteDialect;
        database->write = [files](const std::function<void(SqlSession&)>& work) {
            Write(*files, work);
        };
        database->read = [files](const std::function<void(SqlSession&)>& work) {
            Read(*files, work);
        };
        database->ping = [files] { Ping(*files); };
        return "";
    } catch (const StorageDown& down) {
        return "cannot open the database in \"" + folder + "\": " + down.why;
    }
}
