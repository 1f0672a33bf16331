#ifndef ROCKJAW_HALL_POSTGRESDATABASE_H
#define ROCKJAW_HALL_POSTGRESDATABASE_H

#include <string>

#include "hall/Sql.h"

// PostgreSQL, for any number of hall processes on any number of machines:
// `url` is libpq's (postgresql://user@host/db?…). A few connections, opened
// when first needed and again after one is lost; every statement held to a
// deadline, by the server and by the hall (a server that stops answering
// has its connection cut). Returns "" or why the database cannot be used.
std::string OpenPostgresDatabase(const std::string& url, Database* database);

#endif
