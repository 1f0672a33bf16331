#ifndef ROCKJAW_HALL_SQL_H
#define ROCKJAW_HALL_SQL_H

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// What the hall's storage asks of a database, the same of SQLite and of
// PostgreSQL: statements with their parameters bound in order ($1, $2, … as
// both read them), and their rows. The storage's tables and statements are
// written once, over this (hall/Storage.cpp).

// A parameter, or a column of a row.
struct SqlValue {
    enum Kind { kNull, kInt, kText, kBytes };
    Kind kind = kNull;
    int64_t number = 0;
    std::string text; // the text, or the bytes
};

inline SqlValue SqlInt(int64_t number)
{
    return {SqlValue::kInt, number, ""};
}
inline SqlValue SqlText(std::string text)
{
    return {SqlValue::kText, 0, std::move(text)};
}
inline SqlValue SqlBytes(std::string bytes)
{
    return {SqlValue::kBytes, 0, std::move(bytes)};
}

using SqlRow = std::vector<SqlValue>;
using SqlParameters = std::vector<SqlValue>;

// One connection, in a transaction or not, for the length of a call.
struct SqlSession {
    std::function<std::vector<SqlRow>(const std::string& sql, const SqlParameters& parameters)> run;
};

// The two dialects differ in a few words of their tables' types only.
enum SqlDialect { kSqliteDialect, kPostgresDialect };

// A database of the hall's. Each function lends a connection for the call
// and throws StorageDown (hall/Storage.h) when it cannot.
struct Database {
    SqlDialect dialect = kSqliteDialect;
    // In one transaction that writes, committed (durably) when the call
    // returns, rolled back when it throws.
    std::function<void(const std::function<void(SqlSession&)>& work)> write;
    // Reads, outside any transaction.
    std::function<void(const std::function<void(SqlSession&)>& work)> read;
    // Throws StorageDown unless the database answers and, where the hall
    // keeps it on its own disk, has room for a run.
    std::function<void()> ping;
};

#endif
