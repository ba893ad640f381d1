// How a row of a table is named again for an update, on the databases whose catalogs the drivers
// read through their own statements (the same SQL on the embedded SQLite driver and over ODBC),
// exported for the driver modules.
#pragma once

#include <string>
#include <vector>

#include "platform/db/Driver.h"

namespace orlekin::db {

// PostgreSQL: the physical table and the row's place in it (tableoid and ctid), so that a
// partitioned table or an inheritance parent writes only the row that was read; a view throws.
ORLRT_API std::vector<DriverConnection::Identity> PostgresRowIdentity(
    DriverConnection& connection, const std::string& table);

// SQLite: the rowid (by a name that no column hides), the primary key of a WITHOUT ROWID table;
// a view throws.
ORLRT_API std::vector<DriverConnection::Identity> SqliteRowIdentity(
    DriverConnection& connection, const std::string& table);

}  // namespace orlekin::db
