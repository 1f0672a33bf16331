#ifndef ROCKJAW_HALL_POSTGRESSTORAGE_H
#define ROCKJAW_HALL_POSTGRESSTORAGE_H

#include <string>

#include "hall/Storage.h"

// The same tables on PostgreSQL, for any number of hall processes on any
// number of machines: `url` is libpq's (postgresql://user@host/db?…). The
// schema is made or migrated here, one process at a time, and the secret made
// by the first. Returns "" or why the database cannot be used; a database
// lost later is met by StorageDown, and a connection is opened again at the
// next request.
std::string OpenPostgresStorage(const std::string& url, Storage* storage);

#endif
