#ifndef ROCKJAW_HALL_STORAGE_H
#define ROCKJAW_HALL_STORAGE_H

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "hall/Metrics.h"
#include "hall/Sql.h"

// Where the hall keeps its runs: one narrow interface, written once over
// either database (hall/Sql.h): SQLite in the hall's own process, or
// PostgreSQL shared by any number of hall processes.
//
// A table ("board") is "all", or a day "YYYY-MM-DD" for that day's
// challenge; it holds each name's best run in it, the higher score first
// and, of equal scores, the earlier run. A run is held once, by whoever
// brought it first (its fingerprint: its seed and its best game's keys); a
// name is held by whoever used it first (its name key); a start token is
// spent by one run. Only a run that stands somewhere is kept.

const char kAllTime[] = "all";

// A run proved and about to be kept.
struct RunToStore {
    std::string name;           // as its player wrote it, trimmed
    std::string nameKey;        // the name as people read it: names are told apart by it
    std::string nameKeyHash;    // of the name key the submission carries, "" for none
    std::string newNameKeyHash; // of a new key, given to the name if nobody holds it yet
    int score = 0;
    int64_t frames = 0;
    int64_t bestFrames = 0; // its best game's
    int64_t seed = 0;
    int64_t created = 0;     // seconds since 1970
    std::string day;         // the challenge's day, or "" for the all-time table alone
    std::string replay;      // the file's bytes
    std::string deleteHash;  // what is kept of its delete key
    std::string fingerprint; // RunFingerprint
    std::string token;       // the start token it spends, or ""
    bool live = false;       // it arrived as it was played
};

// A run as the tables and the API show it.
struct StoredRun {
    int64_t id = 0;
    std::string name;
    int score = 0;
    int64_t frames = 0;
    int64_t bestFrames = 0;
    int64_t created = 0;
    std::string day;
    bool live = false;
    int64_t rank = 0; // in a table's rows
};

// What came of keeping a run.
enum KeepResult {
    kKept,          // kept: it stands in its table, or in the all-time one
    kStandsNowhere, // proved, and no better than its name's best anywhere: not kept
    kRunHeld,       // another run, of any name, is the same run
    kNameHeld,      // the name is held, and the submission did not carry its key
    kTokenSpent,    // its start token was spent by another run
};

struct Kept {
    KeepResult result = kKept;
    int64_t id = 0;       // kept: the run's; run held: the one that holds it
    int64_t rank = 0;     // kept: in the day's table, else the all-time one; 0 when
                          // its name's run there is better
    bool newName = false; // the name is held from now on by the new key
};

enum DeleteResult { kDeleted, kNoSuchRun, kWrongKey, kWrongNameKey };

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
    // Keeps each run that stands somewhere, in one transaction for all of
    // them (one sync to disk), durably before it returns; what came of each.
    std::function<std::vector<Kept>(const std::vector<RunToStore>& runs)> keep;
    std::function<bool(int64_t id, StoredRun* run)> find;
    std::function<bool(int64_t id, std::string* replay)> replay;
    // Deletes the run when the hashes are its key's and, where its name is
    // held, its name key's; the name's next best takes its place.
    std::function<DeleteResult(int64_t id, const std::string& keyHash,
                               const std::string& nameKeyHash)>
        remove;
    std::function<std::vector<StoredRun>(const std::string& board, int64_t offset, int64_t limit)>
        table;
    // Throws StorageDown unless the database answers and, where the hall
    // keeps it on its own disk, has room for a run.
    std::function<void()> ping;
};

// The storage over a database, its tables made or brought to this hall's
// version (one process at a time) and its secret made at the first start.
// Returns "" or why it cannot be used.
std::string OpenStorage(const Database& database, Storage* storage);

// The same over hall.sqlite3 in the folder, or over PostgreSQL at libpq's
// address.
// address; with `metrics`, each use of the database is timed there.
std::string OpenSqliteStorage(const std::string& folder, Storage* storage,
                              Metrics* metrics = nullptr);
std::string OpenPostgresStorage(const std::string& url, Storage* storage,
                                Metrics* metrics = nullptr);

#endif
