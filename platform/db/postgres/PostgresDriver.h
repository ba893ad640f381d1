// The native PostgreSQL driver's entry, in its module: the only part of the driver the row
// reaches that needs libpq.
#pragma once

#include <memory>
#include <string>

#include "platform/db/Driver.h"

namespace orlekin::db {

// Opens a connection from a packed keyword list (PostgresTarget.h) in UTF-8.
std::unique_ptr<DriverConnection> OpenPostgres(const std::string& keywords,
                                               const OpenOptions& options);

}  // namespace orlekin::db
