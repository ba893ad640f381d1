// Every SQL dialect the layer knows, one row each: the names it goes by, how a procedure is
// called, how a search limits its rows, how its sessions read literals, how a row is found again
// for an update, and what its connections open with. The library finds a row by the
// DataBaseType of Setup.ini; a driver finds its row once, when the connection opens, by the
// database name the server reports.
#pragma once

#include <array>
#include <string_view>

#include "platform/text/AsciiCase.h"

namespace orlekin::db {

// How ExecProc calls a procedure (the statement builders are in database/ProcedureStatements).
enum class ProcForm {
  None,            // ExecProc runs nothing
  Exec,            // "Exec " + the call
  ExecPositional,  // Exec with named arguments made positional, the output declared and selected
  Block,           // an anonymous block around the call
  CallRow,         // "CALL " + the call; the INOUT arguments come back as one row
  CallParam,       // "CALL " + the call; the first parameter is the output
};

// How the search statement limits its rows: "select top N", "rownum <= N" in the condition,
// or " limit N" at the very end.
enum class RowLimit { None, Top, Rownum, Limit };

// How a row is named again for an update: by the driver's best row identifier, or by the
// server's own row address (platform/db/RowIdentity).
enum class RowIdentityRule { DriverBestRowId, Postgres, Sqlite };

// How an ODBC driver of the dialect reads the attribute values the layer writes.
enum class AttributeSyntax {
  Standard,  // the ODBC rule: a braced value ends at a single '}', "}}" stands for '}'
  // psqlODBC: only the password is unbraced ("}}" -> '}'; unbraced, '+' and %XX are decoded);
  // every other value is taken as written up to the next ';', braces included.
  Postgres,
  // MariaDB Connector/ODBC: the standard rule, but blanks at either end are trimmed, braced or not.
  Mariadb,
};

struct OdbcAttribute {
  std::string_view name, value;
};

struct Dialect {
  std::array<std::string_view, 2> dataBaseTypes;  // the DataBaseType names (any case)
  std::array<std::string_view, 2> serverNames;    // what the server reports, by prefix
  ProcForm proc;
  RowLimit rowLimit;
  RowIdentityRule rowIdentity;
  // An update's row count is of the rows it changed, not of those it matched.
  bool countsChangedRows;
  // Output parameters are bound as UTF-8 text: the driver writes 8-bit text into wide buffers.
  bool utf8OutputParams;
  // The library's literals double their quotes, as standard SQL reads them; a server that reads
  // a backslash in a literal as an escape would let "\'" end one. Its sessions run this at open
  // (the opening fails when it fails), or its driver gets an attribute (odbcDefaults) for it.
  std::u16string_view standardLiterals;
  // Well-known provider names (lower case, version suffix removed) and the ODBC drivers they
  // look for, by name prefix, in order; the first is used when none is installed.
  std::array<std::string_view, 7> providers;
  std::array<std::string_view, 3> odbcDrivers;
  // An installed driver whose name starts with this is the dialect's own driver: its values
  // are written in `syntax`, and `odbcDefaults` are added unless the caller's attributes name them.
  std::string_view ownDriverPrefix;
  AttributeSyntax syntax;
  std::array<OdbcAttribute, 4> odbcDefaults;
  // Its text holds the character 0x00. Where it does not, a client library may end a text at
  // one and store the rest cut off: such a text parameter is refused (CheckTextParameter).
  bool textHoldsNul = true;
  // Asked when an ODBC connection opens: the session's character set for the text it hands
  // over, however the connection came to it (its CHARSET attribute, a data source's, the
  // driver's default). The driver's 8-bit text is read in that set where the platform converts
  // it (OdbcConnection::TextCodePage).
  std::u16string_view textCharacterSet = {};
};

// In the order ExecProc tests a DataBaseType against them.
inline constexpr Dialect kDialects[] = {
    {{"SQLSERVER"},
     {"Microsoft SQL Server"},
     ProcForm::Exec,
     RowLimit::Top,
     RowIdentityRule::DriverBestRowId,
     false,
     false,
     {},
     {"sqloledb", "sqlncli", "sqlncli10", "sqlncli11", "msoledbsql", "msoledbsql19", "sql server"},
     {"ODBC Driver 18 for SQL Server", "ODBC Driver 17 for SQL Server", "FreeTDS"},
     {},
     AttributeSyntax::Standard,
     {}},
    {{"SQLANYWHERE"},
     {"SQL Anywhere"},
     ProcForm::ExecPositional,
     RowLimit::Top,
     RowIdentityRule::DriverBestRowId,
     false,
     false,
     {},
     {"saoledb", "asaprov", "sql anywhere"},
     {"SQL Anywhere"},
     {},
     AttributeSyntax::Standard,
     {}},
    {{"ORACLE"},
     {"Oracle"},
     ProcForm::Block,
     RowLimit::Rownum,
     RowIdentityRule::DriverBestRowId,
     false,
     false,
     {},
     {"oraoledb.oracle", "msdaora", "oracle"},
     {"Oracle"},
     {},
     AttributeSyntax::Standard,
     {}},
    {{"SQLITE"},
     {"SQLite"},
     ProcForm::None,
     RowLimit::Limit,
     RowIdentityRule::Sqlite,
     false,
     false,
     {},
     {},
     {},
     {},
     AttributeSyntax::Standard,
     {}},
    // Blobs as binary, Booleans as bits, parameters described by the server, and literals read as
    // standard SQL reads them, whatever the server's or the role's default.
    {{"POSTGRESQL"},
     {"PostgreSQL"},
     ProcForm::CallRow,
     RowLimit::Limit,
     RowIdentityRule::Postgres,
     false,
     false,
     {},
     {"postgresql", "postgresql ole db provider", "pgnp", "postgres"},
     {"PostgreSQL Unicode", "PostgreSQL ANSI"},
     "PostgreSQL",
     AttributeSyntax::Postgres,
     {{{"ByteaAsLongVarBinary", "1"},
       {"BoolsAsChar", "0"},
       {"UseServerSidePrepare", "1"},
       {"pqopt", "{options=-cstandard_conforming_strings=on}"}}},
     false},
    {{"MYSQL", "MARIADB"},
     {"MariaDB", "MySQL"},
     ProcForm::CallParam,
     RowLimit::Limit,
     RowIdentityRule::DriverBestRowId,
     true,
     true,
     u"SET SESSION sql_mode = CONCAT_WS(',', NULLIF(@@SESSION.sql_mode, ''), "
     u"'NO_BACKSLASH_ESCAPES')",
     {"mysqlprov", "mysql", "mariadb"},
     {"MariaDB", "MySQL ODBC"},
     "MariaDB",
     AttributeSyntax::Mariadb,
     // 8-bit text in UTF-8: its driver ends a text at a NUL when it converts one to UTF-16.
     {{{"CHARSET", "utf8mb4"}}},
     true,
     u"select @@character_set_results"},
};

// The dialect that a DataBaseType (8-bit or wide text) names in any case, or nullptr.
template <class Text>
constexpr const Dialect* DialectNamed(const Text& dataBaseType) {
  for (const Dialect& d : kDialects)
    for (std::string_view name : d.dataBaseTypes)
      if (!name.empty() && EqualsIgnoreCase(dataBaseType, name)) return &d;
  return nullptr;
}

// The dialect of a server by the database name it reports (SQL_DBMS_NAME), or nullptr.
constexpr const Dialect* DialectOfServer(std::string_view serverName) {
  for (const Dialect& d : kDialects)
    for (std::string_view name : d.serverNames)
      if (!name.empty() && serverName.starts_with(name)) return &d;
  return nullptr;
}

}  // namespace orlekin::db
