#ifndef ROCKJAW_HALL_QUERIES_H
#define ROCKJAW_HALL_QUERIES_H

// The statements both databases run, word for word. Parameters are $1, $2,
// … numbered in the order they first appear: PostgreSQL reads them so, and
// SQLite numbers named parameters the same way. Only the schema differs.

// The version of the schema this hall makes and reads; kept in hall_schema.
const int kSchemaVersion = 1;

const char kReadSchemaVersion[] = "SELECT version FROM hall_schema";
const char kFirstSchemaVersion[] = "INSERT INTO hall_schema (version) VALUES (0)";
const char kWriteSchemaVersion[] = "UPDATE hall_schema SET version = $1";
const char kAddSecret[] = "INSERT INTO hall_secret (id, secret) VALUES (1, $1) "
                          "ON CONFLICT (id) DO NOTHING";
const char kReadSecret[] = "SELECT secret FROM hall_secret WHERE id = 1";

const char kAddRun[] =
    "INSERT INTO runs (name, score, frames, seed, created, day, replay, delete_hash) "
    "VALUES ($1, $2, $3, $4, $5, $6, $7, $8) RETURNING id";

// A name's standing in a table: a run replaces it when it scores more, or as
// much and came first. Whatever order concurrent writers take, the best stays.
#define ROCKJAW_HALL_BETTER_STANDS                                                                 \
    " ON CONFLICT (board, name) DO UPDATE SET score = excluded.score, run_id = excluded.run_id "   \
    "WHERE excluded.score > standings.score OR "                                                   \
    "(excluded.score = standings.score AND excluded.run_id < standings.run_id)"
const char kStand[] = "INSERT INTO standings (board, name, score, run_id) "
                      "VALUES ($1, $2, $3, $4)" ROCKJAW_HALL_BETTER_STANDS;
const char kStandingRun[] = "SELECT run_id FROM standings WHERE board = $1 AND name = $2";
const char kRank[] = "SELECT COUNT(*) + 1 FROM standings WHERE board = $1 AND "
                     "(score > $2 OR (score = $2 AND run_id < $3))";

const char kFindRun[] = "SELECT id, name, score, frames, created, day FROM runs WHERE id = $1";
const char kReadReplay[] = "SELECT replay FROM runs WHERE id = $1";
const char kReadDeleteHash[] = "SELECT delete_hash, name, day FROM runs WHERE id = $1";
const char kUnstand[] = "DELETE FROM standings WHERE run_id = $1";
const char kDeleteRun[] = "DELETE FROM runs WHERE id = $1";
// The name's best left in a table, after its standing run went.
const char kRestandAllTime[] = "INSERT INTO standings (board, name, score, run_id) "
                               "SELECT $1, name, score, id FROM runs WHERE name = $2 ORDER BY "
                               "score DESC, id LIMIT 1" ROCKJAW_HALL_BETTER_STANDS;
const char kRestandDay[] = "INSERT INTO standings (board, name, score, run_id) "
                           "SELECT day, name, score, id FROM runs WHERE name = $1 AND day = $2 "
                           "ORDER BY score DESC, id LIMIT 1" ROCKJAW_HALL_BETTER_STANDS;

const char kTable[] = "SELECT r.id, r.name, r.score, r.frames, r.created, r.day "
                      "FROM standings s JOIN runs r ON r.id = s.run_id WHERE s.board = $1 "
                      "ORDER BY s.score DESC, s.run_id LIMIT $2 OFFSET $3";

#endif
