#include "orlekin/TextApi.h"
#include "platform/db/Driver.h"

namespace orlekin::db {

std::unique_ptr<DriverConnection> OpenDriver(const ConnectionFacts& facts, const OpenOptions& options) {
  switch (facts.kind) {
    case DriverKind::Sqlite: return OpenSqlite(facts.sqlitePath, options);
    case DriverKind::Odbc: return OpenOdbc(ToAnsi(FromAnsi(facts.odbc), CP_UTF8), options);
    case DriverKind::Recording:
      if (auto c = OpenRecording(options)) return c;
      break;
  }
  throw DbError("no database driver for the provider " + facts.provider);
}

}  // namespace orlekin::db
