// SQLite database files on Windows go through the SQLite3 ODBC driver: the system has no SQLite
// library of its own, and Orlekin.dll links only system DLLs. Under Wine that driver is a Linux
// one, which opens Linux paths: there the file's name is the one Wine maps it to.
#include <windows.h>

#include "orlekin/TextApi.h"
#include "platform/db/ConnectionString.h"
#include "platform/db/Driver.h"

namespace orlekin::db {
namespace {

// The name the driver opens the file by, in UTF-8.
std::string DriverPath(const std::string& osPath) {
  const std::u16string wide = FromAnsi(osPath);
  using UnixName = char*(CDECL*)(const WCHAR*);
  const auto unixName = reinterpret_cast<UnixName>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name")));
  if (!unixName) return ToAnsi(wide, CP_UTF8);
  char* name = unixName(reinterpret_cast<const WCHAR*>(wide.c_str()));
  if (!name) throw DbError("the database file \"" + osPath + "\" has no name outside Wine");
  std::string result(name);
  HeapFree(GetProcessHeap(), 0, name);
  return result;
}

}  // namespace

std::unique_ptr<DriverConnection> OpenSqlite(const std::string& osPath, const OpenOptions& options) {
  return OpenOdbc("DRIVER={SQLite3};Database=" + OdbcValue(DriverPath(osPath)), options);
}

}  // namespace orlekin::db
