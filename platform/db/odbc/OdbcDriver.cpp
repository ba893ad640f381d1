// The ODBC driver (unixODBC).
#include "platform/db/Driver.h"

namespace orlekin::db {

std::unique_ptr<DriverConnection> OpenOdbc(const std::string&, const OpenOptions&) {
  throw DbError("the ODBC driver: not implemented");
}

std::vector<std::string> InstalledOdbcDrivers() { return {}; }

}  // namespace orlekin::db
