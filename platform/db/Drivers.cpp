// The driver table: one row per driver folder, each defined in its folder.
#include "platform/db/Driver.h"

namespace orlekin::db {

extern const DriverRow kSqliteDriver, kRecordingDriver, kPostgresDriver, kOdbcDriver;

std::span<const DriverRow* const> Drivers() {
  // ODBC takes every provider, so it is asked last. The native PostgreSQL driver is built where
  // libpq is (platform/db/CMakeLists.txt); elsewhere its providers are ODBC's.
  static const DriverRow* const rows[] = {&kSqliteDriver, &kRecordingDriver,
#ifdef ORLEKIN_DB_POSTGRES
                                          &kPostgresDriver,
#endif
                                          &kOdbcDriver};
  return rows;
}

}  // namespace orlekin::db
