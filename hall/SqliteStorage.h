#ifndef ROCKJAW_HALL_SQLITESTORAGE_H
#define ROCKJAW_HALL_SQLITESTORAGE_H

#include <string>

#include "hall/Storage.h"

// The embedded database: hall.sqlite3 in the folder (made when missing),
// write-ahead log, every write on disk before it is answered. Made or
// migrated here, its secret made at the first start. Returns "" or why it
// cannot be opened.
std::string OpenSqliteStorage(const std::string& folder, Storage* storage);

#endif
