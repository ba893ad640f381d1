// The native PostgreSQL driver's row: the well-known PostgreSQL provider names, unless the
// connection string names an ODBC driver itself (a Driver= attribute). A provider that is an
// ODBC driver's name ("PostgreSQL Unicode") or MSDASQL with a DSN is ODBC's. It stays in the
// runtime, which reaches libpq only through the driver's module (Driver.h, DriverModule).
#include <algorithm>

#include "orlekin/TextApi.h"
#include "platform/db/Dialect.h"
#include "platform/db/Driver.h"
#include "platform/db/postgres/PostgresTarget.h"

namespace orlekin::db {
namespace {

bool AcceptsPostgres(std::string_view key, const ConnectionFacts& facts) {
  const auto& names = DialectNamed(std::string_view("POSTGRESQL"))->providers;
  return !key.empty() && std::find(names.begin(), names.end(), key) != names.end() &&
         !postgres::NamesOdbcDriver(facts.additional);
}

std::string PostgresTarget(const ConnectionFacts& f, const std::string&,
                           const std::function<std::vector<std::string>()>&) {
  return postgres::PackKeywords(postgres::KeywordsOf(f));
}

// The target is in the ANSI code page of the connection string; libpq takes UTF-8.
std::unique_ptr<DriverConnection> Open(const std::string& target, const OpenOptions& options) {
  return LoadDriverModule("postgres").open(ToAnsi(FromAnsi(target), CP_UTF8), options);
}

}  // namespace

extern const DriverRow kPostgresDriver;
const DriverRow kPostgresDriver = {"postgres", &AcceptsPostgres, &PostgresTarget, true, &Open};

}  // namespace orlekin::db
