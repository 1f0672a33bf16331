#ifndef ROCKJAW_HALL_SQLITEDATABASE_H
#define ROCKJAW_HALL_SQLITEDATABASE_H

#include <string>

#include "hall/Sql.h"

// The embedded database: hall.sqlite3 in the folder (made, with its parents,
// when missing, and kept to the hall alone), write-ahead log, every commit
// on disk before it returns; one writer in the process, a few readers.
// Returns "" or why it cannot be opened.
std::string OpenSqliteDatabase(const std::string& folder, Database* database);

#endif
