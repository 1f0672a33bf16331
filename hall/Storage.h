#ifndef ROCKJAW_HALL_STORAGE_H
#define ROCKJAW_HALL_STORAGE_H

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Where the hall keeps its runs: one narrow interface, the same handlers over
// SQLite (SqliteStorage.h) or PostgreSQL (PostgresStorage.h).
//
// Every run is kept whole. A table ("board") is "all", or a day "YYYY-MM-DD"
// for that day's challenge; it holds each name's best run in it, the higher
// score first and, of equal scores, the earlier run.

const char kAllTime[] = "all";

// A run proved and about to be kept.
struct RunToStore {
    std::string name;
    int score = 0;
    int64_t frames = 0;
    int64_t seed = 0;
    int64_t created = 0;    // seconds since 1970
    std::string day;        // the challenge's day, or "" for the all-time table alone
    std::string replay;     // the file's bytes
    std::string deleteHash; // what is kept of its delete key
};

// A run as the tables and the API show it.
struct StoredRun {
    int64_t id = 0;
    std::string name;
    int score = 0;
    int64_t frames = 0;
    int64_t created = 0;
    std::string day;
    int64_t rank = 0; // in a table's rows
};

// Where a run just kept stands in its table: 0 when the name holds a run as
// good or better there.
struct Placed {
    int64_t id = 0;
    int64_t rank = 0;
};

enum DeleteResult { kDeleted, kNoSuchRun, kWrongKey };

// Thrown by every function of a storage that cannot reach or write its
// database; the request is answered 503 with `said` and the hall goes on.
// `why` is the database's own words, for the log alone: they may name hosts,
// ports and internals that are no client's business.
struct StorageDown {
    std::string said;
    std::string why;
};

// What a client is told of the database's faults.
const char kDatabaseOutOfReach[] = "the hall's database is out of reach";
const char kDatabaseBusy[] = "the hall's database is busy";
const char kDiskFull[] = "the hall cannot store runs now: its disk is full";

struct Storage {
    std::string secret; // the hall's, made at the database's first start
    // Keeps the run in the all-time table and, with a day, in that day's,
    // durably before it returns; where it stands in the day's table, or in
    // the all-time one.
    std::function<Placed(const RunToStore& run)> add;
    std::function<bool(int64_t id, StoredRun* run)> find;
    std::function<bool(int64_t id, std::string* replay)> replay;
    // Deletes the run when the hash is its key's; the name's next best takes
    // its place in its tables.
    std::function<DeleteResult(int64_t id, const std::string& keyHash)> remove;
    std::function<std::vector<StoredRun>(const std::string& board, int64_t offset, int64_t limit)>
        table;
    // Throws StorageDown unless the database answers and, where the hall
    // keeps it on its own disk, has room for a run.
    std::function<void()> ping;
};

#endif
