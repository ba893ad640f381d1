// The connection string the library writes ("Provider=...;Data Source=...;User ID=...;
// Password=...;Initial Catalog=...;Additional=...", pieces left out when empty) taken apart, and
// the driver it selects.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "orlekin/Export.h"

namespace orlekin::db {

struct DriverRow;

struct ConnectionFacts {
  std::string provider, dataSource, userId, password, catalog, additional;  // as written (ANSI)
  const DriverRow* driver = nullptr;  // the driver the provider selects (Driver.h)
  std::string target;                 // what it opens (DriverRow::target)
};

// Splits by the known labels in their fixed order, so that ';' inside a value does not split it,
// and finds the driver. Throws DbError for a string that is empty or not of that form (the
// message never quotes it), or one that no driver takes. installedDrivers is asked only when an
// ODBC driver has to be chosen.
ConnectionFacts ParseConnectionString(
    const std::string& text, const std::string& baseDirectory,
    const std::function<std::vector<std::string>()>& installedDrivers);

// The text without the blanks and control characters at either end.
ORLRT_API std::string TrimBlanks(std::string_view text);

// The attributes of an attribute list ("Port=5432;SSLmode=require", as ODBC writes them: braced
// values "{a;b}" with "}}" for '}'), names trimmed and in lower case, in order; a piece without
// '=' names nothing.
using Attributes = std::vector<std::pair<std::string, std::string>>;
ORLRT_API Attributes AttributeList(const std::string& text);

// "SQLOLEDB.1" -> "sqloledb": the provider without its version suffix, lower case.
std::string ProviderKey(const std::string& provider);

// The ODBC connection string (ANSI) of the facts: a DSN for MSDASQL, else the driver that the
// provider names or selects, with the values written as that driver reads them and the
// attributes its dialect adds. A DSN's driver is `dataSourceDriver` (the data source's, "" when
// the driver manager knows none); its own entries give way to those attributes, as the driver's
// defaults do.
std::string OdbcConnectionString(const ConnectionFacts& facts,
                                 const std::vector<std::string>& installedDrivers,
                                 const std::string& dataSourceDriver = {});

// The installed ODBC driver that a provider name selects: the provider itself when a driver of
// that name is installed, else the first installed driver of the well-known provider's family,
// else the family's usual driver name. `installed` lists the installed drivers.
std::string OdbcDriverFor(const std::string& provider, const std::vector<std::string>& installed);
std::vector<std::string> InstalledOdbcDrivers();

// "{value}" with '}' doubled when the value could end or extend an attribute; else the value.
std::string OdbcValue(const std::string& value);

// The message with every whole occurrence of `texts` (the connection strings) and the value of
// every password attribute ("PWD=", "Password=", "passwd=", any case, braced or not; at least a
// password written there) replaced by "***". A line in which a password still occurs is
// replaced as a whole (but for a leading "SQLSTATE: "): masking the password in place would
// tell which parts of the message match it.
std::string Scrub(std::string message, const std::vector<std::string>& texts,
                  const std::vector<std::string>& passwords);

}  // namespace orlekin::db
