#include "hall/Storage.h"

#include <atomic>

#include "hall/Check.h"
#include "hall/Log.h"
#include "hall/Names.h"
#include "hall/PostgresDatabase.h"
#include "hall/SqliteDatabase.h"
#include "hall/Tokens.h"

namespace {

// The schema, one statement a line, with words the dialects spell apart.
// Each migration brings it from its index to the next version.
const char* const kMigrations[] = {
    // 1: runs, each name's standing in each table, the secret.
    "CREATE TABLE runs (id @ID@, name TEXT NOT NULL, score INTEGER NOT NULL, "
    "frames BIGINT NOT NULL, seed BIGINT NOT NULL, created BIGINT NOT NULL, day TEXT NOT NULL, "
    "replay @BYTES@ NOT NULL, delete_hash @BYTES@ NOT NULL)\n"
    "CREATE INDEX runs_by_name ON runs (name, day, score DESC, id)\n"
    "CREATE TABLE standings (board TEXT NOT NULL, name TEXT NOT NULL, score INTEGER NOT NULL, "
    "run_id BIGINT NOT NULL, PRIMARY KEY (board, name))\n"
    "CREATE INDEX standings_by_rank ON standings (board, score DESC, run_id)\n"
    "CREATE INDEX standings_by_run ON standings (run_id)\n"
    "CREATE TABLE hall_secret (id INTEGER PRIMARY KEY CHECK (id = 1), secret @BYTES@ NOT NULL)",
    // 2: a run held once, a name held by its key, tokens spent once, live
    // runs marked; the standings by the name as people read it.
    "ALTER TABLE runs ADD COLUMN name_key TEXT NOT NULL DEFAULT ''\n"
    "ALTER TABLE runs ADD COLUMN best_frames BIGINT NOT NULL DEFAULT 0\n"
    "ALTER TABLE runs ADD COLUMN fingerprint TEXT\n"
    "ALTER TABLE runs ADD COLUMN live INTEGER NOT NULL DEFAULT 0\n"
    "CREATE TABLE names (name_key TEXT PRIMARY KEY, name TEXT NOT NULL, key_hash @BYTES@, "
    "created BIGINT NOT NULL)\n"
    "CREATE TABLE spent_tokens (token TEXT PRIMARY KEY, spent BIGINT NOT NULL)\n"
    "DROP INDEX runs_by_name\n"
    "DROP TABLE standings\n"
    "CREATE TABLE standings (board TEXT NOT NULL, name_key TEXT NOT NULL, "
    "score INTEGER NOT NULL, run_id BIGINT NOT NULL, PRIMARY KEY (board, name_key))\n"
    "CREATE INDEX standings_by_rank ON standings (board, score DESC, run_id)\n"
    "CREATE INDEX standings_by_run ON standings (run_id)\n"
    "CREATE INDEX runs_by_name ON runs (name_key, day, score DESC, id)\n"
    "CREATE INDEX spent_tokens_by_age ON spent_tokens (spent)",
    // 3: runs played live in one hall process, for the others sharing the
    // database (PostgreSQL's; SQLite's one process keeps its own in memory).
    "CREATE TABLE live_processes (id @ID@, started BIGINT NOT NULL)\n"
    "CREATE TABLE live_runs (id BIGINT PRIMARY KEY, name TEXT NOT NULL, header @BYTES@ NOT NULL, "
    "room TEXT NOT NULL, started_at BIGINT NOT NULL, state INTEGER NOT NULL, "
    "run_id BIGINT NOT NULL, updated BIGINT NOT NULL)\n"
    "CREATE TABLE live_keys (run_id BIGINT NOT NULL, first INTEGER NOT NULL, "
    "keys @BYTES@ NOT NULL, PRIMARY KEY (run_id, first))",
};
const int kSchemaVersion = sizeof kMigrations / sizeof kMigrations[0];
// The runs of a first version get their fingerprints once this version's
// tables are there, and their unique index after them.
const int kFingerprintsVersion = 2;
const char kFingerprintsUnique[] = "CREATE UNIQUE INDEX runs_by_fingerprint ON runs (fingerprint)";

// Every hall process migrating takes this lock first, so one migrates and the
// others find it done (SQLite's writer lock does the same).
const char kMigrationLock[] = "SELECT pg_advisory_xact_lock(7726518)";

const char kReadSchemaVersion[] = "SELECT version FROM hall_schema";
const char kAddSecret[] =
    "INSERT INTO hall_secret (id, secret) VALUES (1, $1) ON CONFLICT (id) DO NOTHING";
const char kReadSecret[] = "SELECT secret FROM hall_secret WHERE id = 1";

// A name's standing in a table: a run replaces it when it scores more, or as
// much and came first. Whatever order concurrent writers take, the best stays.
#define ROCKJAW_HALL_BETTER_STANDS                                                                 \
    " ON CONFLICT (board, name_key) DO UPDATE SET score = excluded.score, "                        \
    "run_id = excluded.run_id WHERE excluded.score > standings.score OR "                          \
    "(excluded.score = standings.score AND excluded.run_id < standings.run_id)"
const char kStand[] = "INSERT INTO standings (board, name_key, score, run_id) "
                      "VALUES ($1, $2, $3, $4)" ROCKJAW_HALL_BETTER_STANDS;
const char kStanding[] = "SELECT score, run_id FROM standings WHERE board = $1 AND name_key = $2";
const char kRank[] = "SELECT COUNT(*) + 1 FROM standings WHERE board = $1 AND "
                     "(score > $2 OR (score = $2 AND run_id < $3))";

const char kSpendToken[] = "INSERT INTO spent_tokens (token, spent) VALUES ($1, $2) "
                           "ON CONFLICT (token) DO NOTHING RETURNING token";
const char kForgetSpentTokens[] = "DELETE FROM spent_tokens WHERE spent < $1";
const char kNewName[] = "INSERT INTO names (name_key, name, key_hash, created) "
                        "VALUES ($1, $2, $3, $4) ON CONFLICT (name_key) DO NOTHING "
                        "RETURNING name_key";
const char kNameKeyHash[] = "SELECT key_hash FROM names WHERE name_key = $1";
const char kClaimName[] = "UPDATE names SET key_hash = $1 WHERE name_key = $2";
const char kRunHolding[] = "SELECT id FROM runs WHERE fingerprint = $1";
const char kAddRun[] =
    "INSERT INTO runs (name, name_key, score, frames, best_frames, seed, created, day, replay, "
    "delete_hash, fingerprint, live) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12) "
    "ON CONFLICT (fingerprint) DO NOTHING RETURNING id";

#define ROCKJAW_HALL_RUN_COLUMNS "id, name, score, frames, best_frames, created, day, live"
const char kFindRun[] = "SELECT " ROCKJAW_HALL_RUN_COLUMNS " FROM runs WHERE id = $1";
const char kReadReplay[] = "SELECT replay FROM runs WHERE id = $1";
const char kTable[] = "SELECT r.id, r.name, r.score, r.frames, r.best_frames, r.created, r.day, "
                      "r.live FROM standings s JOIN runs r ON r.id = s.run_id WHERE s.board = $1 "
                      "ORDER BY s.score DESC, s.run_id LIMIT $2 OFFSET $3";
const char kReadDeleting[] = "SELECT delete_hash, name_key, day FROM runs WHERE id = $1";
const char kUnstand[] = "DELETE FROM standings WHERE run_id = $1";
const char kDeleteRun[] = "DELETE FROM runs WHERE id = $1";
// The name's best left in a table, after its standing run went.
const char kRestandAllTime[] = "INSERT INTO standings (board, name_key, score, run_id) "
                               "SELECT $1, name_key, score, id FROM runs WHERE name_key = $2 "
                               "ORDER BY score DESC, id LIMIT 1" ROCKJAW_HALL_BETTER_STANDS;
const char kRestandDay[] = "INSERT INTO standings (board, name_key, score, run_id) "
                           "SELECT day, name_key, score, id FROM runs WHERE name_key = $1 AND "
                           "day = $2 ORDER BY score DESC, id LIMIT 1" ROCKJAW_HALL_BETTER_STANDS;

// Spent tokens are kept as long as a token can be good (a day and an hour's
// run), then forgotten, at most once an hour.
const int64_t kSpentTokensKept = 2 * 86400;
const int64_t kSweepEvery = 3600;

std::string InDialect(std::string sql, SqlDialect dialect)
{
    const struct {
        const char* word;
        const char* sqlite;
        const char* postgres;
    } kWords[] = {{"@ID@", "INTEGER PRIMARY KEY AUTOINCREMENT", "BIGSERIAL PRIMARY KEY"},
                  {"@BYTES@", "BLOB", "BYTEA"}};
    for (const auto& word : kWords)
        for (size_t at; (at = sql.find(word.word)) != std::string::npos;)
            sql.replace(at, std::string(word.word).size(),
                        dialect == kSqliteDialect ? word.sqlite : word.postgres);
    return sql;
}

void RunEach(SqlSession& sql, const std::string& lines, SqlDialect dialect)
{
    size_t at = 0;
    while (at < lines.size()) {
        const size_t end = std::min(lines.find('\n', at), lines.size());
        sql.run(InDialect(lines.substr(at, end - at), dialect), {});
        at = end + 1;
    }
}

StoredRun ReadRun(const SqlRow& row)
{
    StoredRun run;
    run.id = row[0].number;
    run.name = row[1].text;
    run.score = static_cast<int>(row[2].number);
    run.frames = row[3].number;
    run.bestFrames = row[4].number;
    run.created = row[5].number;
    run.day = row[6].text;
    run.live = row[7].number != 0;
    return run;
}

// The runs of a first version, proved again for what they lacked: their
// fingerprints (a copy of an earlier run keeps none), their best games'
// lengths, their names' keys; each name then held by nobody until the next
// run under it, and the standings made anew by the names' keys.
void FillFirstVersionRuns(SqlSession& sql)
{
    const auto runs = sql.run("SELECT id, name, replay, day, score FROM runs ORDER BY id", {});
    if (!runs.empty())
        Log("proving the " + std::to_string(runs.size()) + " runs of an earlier hall once more");
    for (const SqlRow& row : runs) {
        const int64_t id = row[0].number;
        const std::string key = NameKey(row[1].text);
        ProvedRun proved;
        std::string fingerprint;
        int64_t bestFrames = 0;
        if (ProveRun(row[2].text, &proved).empty()) {
            fingerprint = RunFingerprint(proved.replay, proved.tally);
            bestFrames =
                static_cast<int64_t>(proved.tally.bestGameEnd - proved.tally.bestGameFirst);
            if (!sql.run(kRunHolding, {SqlText(fingerprint)}).empty())
                fingerprint.clear();
        }
        sql.run("UPDATE runs SET name_key = $1, best_frames = $2, fingerprint = $3 WHERE id = $4",
                {SqlText(key), SqlInt(bestFrames),
                 fingerprint.empty() ? SqlValue() : SqlText(fingerprint), SqlInt(id)});
        sql.run(kNewName, {SqlText(key), SqlText(row[1].text), SqlValue(), SqlInt(0)});
        sql.run(kStand, {SqlText(kAllTime), SqlText(key), SqlInt(row[4].number), SqlInt(id)});
        if (!row[3].text.empty())
            sql.run(kStand,
                    {SqlText(row[3].text), SqlText(key), SqlInt(row[4].number), SqlInt(id)});
    }
}

int64_t SchemaVersion(SqlSession& sql)
{
    sql.run("CREATE TABLE IF NOT EXISTS hall_schema (version INTEGER NOT NULL)", {});
    const auto found = sql.run(kReadSchemaVersion, {});
    if (!found.empty())
        return found[0][0].number;
    sql.run("INSERT INTO hall_schema (version) VALUES (0)", {});
    return 0;
}

// Brings the schema to this hall's version and makes the secret once.
std::string Migrate(const Database& database)
{
    std::string secret;
    database.write([&](SqlSession& sql) {
        if (database.dialect == kPostgresDialect)
            sql.run(kMigrationLock, {});
        const int64_t version = SchemaVersion(sql);
        if (version > kSchemaVersion)
            throw StorageDown{kDatabaseOutOfReach, "the database is of a newer hall (schema " +
                                                       std::to_string(version) +
                                                       "; this hall knows up to " +
                                                       std::to_string(kSchemaVersion) + ")"};
        for (int64_t next = version; next < kSchemaVersion; ++next) {
            RunEach(sql, kMigrations[next], database.dialect);
            if (next + 1 == kFingerprintsVersion) {
                FillFirstVersionRuns(sql);
                sql.run(kFingerprintsUnique, {});
            }
        }
        sql.run("UPDATE hall_schema SET version = $1", {SqlInt(kSchemaVersion)});
        sql.run(kAddSecret, {SqlBytes(RandomBytes(kSecretBytes))});
        secret = sql.run(kReadSecret, {})[0][0].text;
    });
    return secret;
}

// Whether the run would stand in the table: its name has no run there, or
// a worse one.
bool Betters(SqlSession& sql, const std::string& board, const RunToStore& run)
{
    const auto standing = sql.run(kStanding, {SqlText(board), SqlText(run.nameKey)});
    return standing.empty() || standing[0][0].number < run.score;
}

// The name held by the submission's key, or taken now by its new one.
bool HoldsName(SqlSession& sql, const RunToStore& run, bool* newName)
{
    if (!sql.run(kNewName, {SqlText(run.nameKey), SqlText(run.name), SqlBytes(run.newNameKeyHash),
                            SqlInt(run.created)})
             .empty())
        return *newName = true;
    const SqlValue held = sql.run(kNameKeyHash, {SqlText(run.nameKey)})[0][0];
    if (held.kind == SqlValue::kNull) {
        sql.run(kClaimName, {SqlBytes(run.newNameKeyHash), SqlText(run.nameKey)});
        return *newName = true;
    }
    return SameBytes(held.text, run.nameKeyHash);
}

int64_t RankIn(SqlSession& sql, const std::string& board, const RunToStore& run, int64_t id)
{
    const auto standing = sql.run(kStanding, {SqlText(board), SqlText(run.nameKey)});
    if (standing.empty() || standing[0][1].number != id)
        return 0;
    return sql.run(kRank, {SqlText(board), SqlInt(run.score), SqlInt(id)})[0][0].number;
}

// One run's keeping, inside the batch's transaction; the caller undoes all
// of it unless it is kept, or stands nowhere (its token is then spent).
Kept KeepOne(SqlSession& sql, const RunToStore& run)
{
    Kept kept;
    if (!run.token.empty() &&
        sql.run(kSpendToken, {SqlText(run.token), SqlInt(run.created)}).empty())
        return {kTokenSpent, 0, 0, false};
    if (!HoldsName(sql, run, &kept.newName))
        return {kNameHeld, 0, 0, false};
    const auto holder = sql.run(kRunHolding, {SqlText(run.fingerprint)});
    if (!holder.empty())
        return {kRunHeld, holder[0][0].number, 0, false};
    const bool allTime = Betters(sql, kAllTime, run);
    const bool ofDay = !run.day.empty() && Betters(sql, run.day, run);
    if (!allTime && !ofDay) {
        kept.result = kStandsNowhere;
        return kept;
    }
    const auto added = sql.run(kAddRun, {SqlText(run.name), SqlText(run.nameKey), SqlInt(run.score),
                                         SqlInt(run.frames), SqlInt(run.bestFrames),
                                         SqlInt(run.seed), SqlInt(run.created), SqlText(run.day),
                                         SqlBytes(run.replay), SqlBytes(run.deleteHash),
                                         SqlText(run.fingerprint), SqlInt(run.live ? 1 : 0)});
    if (added.empty()) // kept by another process since the look above
        return {kRunHeld, sql.run(kRunHolding, {SqlText(run.fingerprint)})[0][0].number, 0, false};
    kept.id = added[0][0].number;
    sql.run(kStand, {SqlText(kAllTime), SqlText(run.nameKey), SqlInt(run.score), SqlInt(kept.id)});
    if (!run.day.empty())
        sql.run(kStand,
                {SqlText(run.day), SqlText(run.nameKey), SqlInt(run.score), SqlInt(kept.id)});
    kept.rank = RankIn(sql, run.day.empty() ? kAllTime : run.day, run, kept.id);
    return kept;
}

std::vector<Kept> KeepAll(const Database& database, const std::vector<RunToStore>& runs)
{
    static std::atomic<int64_t> sweptHour{0};
    std::vector<Kept> results;
    database.write([&](SqlSession& sql) {
        results.clear();
        for (const RunToStore& run : runs) {
            sql.run("SAVEPOINT keeping", {});
            const Kept kept = KeepOne(sql, run);
            if (kept.result != kKept && kept.result != kStandsNowhere)
                sql.run("ROLLBACK TO SAVEPOINT keeping", {});
            sql.run("RELEASE SAVEPOINT keeping", {});
            results.push_back(kept);
        }
        const int64_t now = runs.empty() ? 0 : runs.front().created;
        if (now / kSweepEvery != sweptHour.exchange(now / kSweepEvery))
            sql.run(kForgetSpentTokens, {SqlInt(now - kSpentTokensKept)});
    });
    return results;
}

DeleteResult Remove(const Database& database, int64_t id, const std::string& keyHash,
                    const std::string& nameKeyHash)
{
    DeleteResult result = kNoSuchRun;
    database.write([&](SqlSession& sql) {
        const auto found = sql.run(kReadDeleting, {SqlInt(id)});
        if (found.empty())
            return;
        const std::string key = found[0][1].text, day = found[0][2].text;
        const auto name = sql.run(kNameKeyHash, {SqlText(key)});
        if (!SameBytes(found[0][0].text, keyHash)) {
            result = kWrongKey;
            return;
        }
        if (!name.empty() && name[0][0].kind != SqlValue::kNull &&
            !SameBytes(name[0][0].text, nameKeyHash)) {
            result = kWrongNameKey;
            return;
        }
        sql.run(kUnstand, {SqlInt(id)});
        sql.run(kDeleteRun, {SqlInt(id)});
        sql.run(kRestandAllTime, {SqlText(kAllTime), SqlText(key)});
        if (!day.empty())
            sql.run(kRestandDay, {SqlText(key), SqlText(day)});
        result = kDeleted;
    });
    return result;
}

std::vector<StoredRun> Table(const Database& database, const std::string& board, int64_t offset,
                             int64_t limit)
{
    std::vector<StoredRun> table;
    database.read([&](SqlSession& sql) {
        for (const SqlRow& row : sql.run(kTable, {SqlText(board), SqlInt(limit), SqlInt(offset)})) {
            table.push_back(ReadRun(row));
            table.back().rank = offset + static_cast<int64_t>(table.size());
        }
    });
    return table;
}

// The first column of the row with this id, where there is one.
bool ReadById(const Database& database, const char* sql, int64_t id, SqlRow* row)
{
    bool found = false;
    database.read([&](SqlSession& session) {
        const auto rows = session.run(sql, {SqlInt(id)});
        if ((found = !rows.empty()))
            *row = rows[0];
    });
    return found;
}

} // namespace

std::string OpenStorage(const Database& database, Storage* storage)
{
    try {
        storage->secret = Migrate(database);
    } catch (const StorageDown& down) {
        return down.why;
    }
    storage->keep = [database](const std::vector<RunToStore>& runs) {
        return KeepAll(database, runs);
    };
    storage->find = [database](int64_t id, StoredRun* run) {
        SqlRow row;
        if (!ReadById(database, kFindRun, id, &row))
            return false;
        *run = ReadRun(row);
        return true;
    };
    storage->replay = [database](int64_t id, std::string* replay) {
        SqlRow row;
        if (!ReadById(database, kReadReplay, id, &row))
            return false;
        *replay = row[0].text;
        return true;
    };
    storage->remove = [database](int64_t id, const std::string& keyHash,
                                 const std::string& nameKeyHash) {
        return Remove(database, id, keyHash, nameKeyHash);
    };
    storage->table = [database](const std::string& board, int64_t offset, int64_t limit) {
        return Table(database, board, offset, limit);
    };
    storage->ping = database.ping;
    return "";
}

// The storage over the database `open` gives, each use timed in `metrics`
// when given; `which` names the database in what goes wrong.
static std::string OpenOver(const std::function<std::string(Database*)>& open,
                            const std::string& which, Metrics* metrics, Storage* storage)
{
    Database database;
    const std::string fault = open(&database);
    if (!fault.empty())
        return fault;
    const std::string unusable =
        OpenStorage(metrics ? Timed(database, *metrics) : database, storage);
    return unusable.empty() ? "" : "cannot use the database" + which + ": " + unusable;
}

std::string OpenSqliteStorage(const std::string& folder, Storage* storage, Metrics* metrics)
{
    return OpenOver([&folder](Database* database) { return OpenSqliteDatabase(folder, database); },
                    " in \"" + folder + "\"", metrics, storage);
}

std::string OpenPostgresStorage(const std::string& url, Storage* storage, Metrics* metrics)
{
    return OpenOver([&url](Database* database) { return OpenPostgresDatabase(url, database); }, "",
                    metrics, storage);
}
