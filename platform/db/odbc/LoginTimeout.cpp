// Drivers that ignore SQL_ATTR_LOGIN_TIMEOUT wait without limit for a server that accepts the
// connection and never answers (or is stopped); each gets its own attribute here.
#include "platform/db/odbc/LoginTimeout.h"

#include "platform/db/ConnectionString.h"
#include "platform/text/AsciiCase.h"

#include <optional>

namespace orlekin::db {
namespace {

struct DriverLoginTimeout {
  const char* marker;     // in the driver's name or library file name, lower case
  const char* attribute;  // seconds to connect and log in
};

constexpr DriverLoginTimeout kDriverLoginTimeouts[] = {
    {"mariadb", "CONN_TIMEOUT"},
    {"maodbc", "CONN_TIMEOUT"},
};

// The value of the attribute `key` of an ODBC connection string.
std::optional<std::string> FindAttribute(const std::string& odbc, const std::string& key) {
  const std::string wanted = LowerAscii(key);
  for (auto& [name, value] : AttributeList(odbc))
    if (name == wanted) return std::move(value);
  return std::nullopt;
}

}  // namespace

std::string OdbcAttribute(const std::string& odbc, const std::string& key) {
  return FindAttribute(odbc, key).value_or("");
}

std::string WithDriverLoginTimeout(const std::string& odbc, const std::string& driver,
                                   int seconds) {
  if (seconds <= 0) return odbc;
  const std::string name = LowerAscii(driver);
  for (const DriverLoginTimeout& d : kDriverLoginTimeouts) {
    if (name.find(d.marker) == std::string::npos) continue;
    if (FindAttribute(odbc, d.attribute)) return odbc;
    const char* separator = !odbc.empty() && odbc.back() == ';' ? "" : ";";
    return odbc + separator + d.attribute + "=" + std::to_string(seconds);
  }
  return odbc;
}

}  // namespace orlekin::db
