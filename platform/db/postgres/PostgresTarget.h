// What the native PostgreSQL driver opens: libpq's connection keywords and their values, taken
// from the connection facts. Never a conninfo text, so that no value can add a keyword.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/db/ConnectionString.h"

namespace orlekin::db::postgres {

using Keywords = std::vector<std::pair<std::string, std::string>>;

// The attributes of `Additional` ("Port=5432;SSLmode=require", braced values as in ODBC:
// "{a;b}", "}}" for '}'), names in lower case, in order.
Keywords AdditionalAttributes(const std::string& additional);

// Whether `Additional` names an ODBC driver (a Driver= attribute): the caller asks for ODBC.
bool NamesOdbcDriver(const std::string& additional);

// host, user, password, dbname from the pieces, then the attributes of Additional under libpq's
// names (psqlODBC's Server, Database, UID, PWD mapped; ByteaAsLongVarBinary, BoolsAsChar and
// UseServerSidePrepare, which ask for what this driver does anyway, dropped).
Keywords KeywordsOf(const ConnectionFacts& facts);

// The keywords as one string (NUL-separated name and value) and back: a DriverRow's target.
std::string PackKeywords(const Keywords& keywords);
Keywords UnpackKeywords(const std::string& target);

}  // namespace orlekin::db::postgres
