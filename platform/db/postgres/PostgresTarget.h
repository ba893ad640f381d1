// What the native PostgreSQL driver opens: libpq's connection keywords and their values, taken
// from the connection facts. Never a conninfo text, so that no value can add a keyword.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/db/ConnectionString.h"

namespace orlekin::db::postgres {

using Keywords = Attributes;

// Whether `Additional` names an ODBC driver (a Driver= attribute): the caller asks for ODBC.
bool NamesOdbcDriver(const std::string& additional);

// host, user, password, dbname from the pieces, then the attributes of Additional under libpq's
// names (psqlODBC's Server, Database, UID, PWD mapped; ByteaAsLongVarBinary, BoolsAsChar and
// UseServerSidePrepare, which ask for what this driver does anyway, dropped).
Keywords KeywordsOf(const ConnectionFacts& facts);

// The keywords as one string (NUL-separated name and value) and back: a DriverRow's target,
// packed by the row in the runtime and unpacked by the driver's module.
std::string PackKeywords(const Keywords& keywords);
inline Keywords UnpackKeywords(const std::string& target) {
  Keywords out;
  size_t i = 0;
  while (i < target.size()) {
    const size_t nameEnd = target.find('\0', i);
    const size_t valueEnd = target.find('\0', nameEnd + 1);
    out.emplace_back(target.substr(i, nameEnd - i),
                     target.substr(nameEnd + 1, valueEnd - nameEnd - 1));
    i = valueEnd + 1;
  }
  return out;
}

}  // namespace orlekin::db::postgres
