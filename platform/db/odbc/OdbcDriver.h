// The ODBC driver (unixODBC, or the system's driver manager on Windows): wide (UTF-16) calls
// throughout. Its sources see no platform (Windows) types, as the driver manager's headers
// define their own; only its row (OdbcRow.cpp) converts from the code page. Declared here: what the
// driver's module offers (OdbcModule.cpp).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/db/Driver.h"

namespace orlekin::db {

// Connects by `odbcUtf8`, an ODBC connection string in UTF-8.
std::unique_ptr<DriverConnection> OpenOdbc(const std::string& odbcUtf8, const OpenOptions& options);
// The drivers that the driver manager lists, and the driver of a data source ("" for none).
std::vector<std::string> InstalledOdbcDriverNames();
std::string DataSourceDriverName(const std::string& dataSource);

}  // namespace orlekin::db
