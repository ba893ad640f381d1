// SQLite database files on Windows go through the SQLite3 ODBC driver: the system has no SQLite
// library of its own, and Orlekin.dll links only system DLLs.
#include <windows.h>

#include "orlekin/TextApi.h"
#include "platform/db/ConnectionString.h"
#include "platform/db/Driver.h"

namespace orlekin::db {

std::unique_ptr<DriverConnection> OpenSqlite(const std::string& osPath, const OpenOptions& options) {
  return OpenOdbc("DRIVER={SQLite3};Database=" + OdbcValue(ToAnsi(FromAnsi(osPath), CP_UTF8)),
                  options);
}

}  // namespace orlekin::db
