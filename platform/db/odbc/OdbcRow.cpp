// The ODBC driver's row: every provider that no driver before it takes, as a DSN (MSDASQL) or
// an ODBC driver. It stays in the runtime, which reaches the driver manager only through the
// driver's module (Driver.h, DriverModule); apart from the driver's sources, which see no
// platform types.
#include "orlekin/TextApi.h"
#include "platform/db/Driver.h"

namespace orlekin::db {
namespace {

constexpr std::string_view kModule = "odbc";

// A data source's values are written as its driver reads them, which the driver manager knows.
std::string OdbcTarget(const ConnectionFacts& f, const std::string&,
                       const std::function<std::vector<std::string>()>& installedDrivers) {
  if (ProviderKey(f.provider) != "msdasql") return OdbcConnectionString(f, installedDrivers());
  const std::string dataSource = ToAnsi(FromAnsi(f.dataSource), CP_UTF8);
  return OdbcConnectionString(f, {}, LoadDriverModule(kModule).dataSourceDriver(dataSource));
}

// The target is in the ANSI code page of the connection string; the driver takes UTF-8.
std::unique_ptr<DriverConnection> Open(const std::string& odbc, const OpenOptions& options) {
  return LoadDriverModule(kModule).open(ToAnsi(FromAnsi(odbc), CP_UTF8), options);
}

}  // namespace

std::vector<std::string> InstalledOdbcDrivers() {
  return LoadDriverModule(kModule).installedOdbcDrivers();
}

extern const DriverRow kOdbcDriver;
const DriverRow kOdbcDriver = {"odbc", [](std::string_view, const ConnectionFacts&) { return true; }, &OdbcTarget, true,
                               &Open};

}  // namespace orlekin::db
